#pragma once
// Transitions: fade, wipe and the scene change. Fade and wipe reveal an object over the first
// seconds of its span and hide it over the last ones.
#include "effect/BuiltinEffect.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"

namespace Effect {

// Seconds since the object's first frame and seconds left to its last frame at the context's time.
struct TransitionPhase {
    float elapsed = 0;
    float remaining = 0;
    static TransitionPhase of(const Render::RenderObject& context);
};

class FadeFilter : public BuiltinEffect<FadeFilter> {
public:
    static constexpr wchar_t kName[] = L"フェード";
    FadeFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"切り替え効果") {}
    // Scales the placement's opacity by the smaller of the in and out factors.
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    EffectItemNumber fadeIn{items, L"イン", 0.5, 0, 10, 0.01};
    EffectItemNumber fadeOut{items, L"アウト", 0.5, 0, 10, 0.01};
};

class WipeFilter : public BuiltinEffect<WipeFilter> {
public:
    static constexpr wchar_t kName[] = L"ワイプ";
    WipeFilter();
    // The pattern's mask at the progress of the phase in force cuts the picture.
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    struct Progress {
        float value = 1;  // 1: fully shown, no mask
        bool inverted = false;
    };
    // The progress of the phase with the smaller value, inverted by that phase's check.
    Progress getProgress(const Render::RenderObject& context) const;

    EffectItemNumber wipeIn{items, L"イン", 0.5, 0, 10, 0.01};
    EffectItemNumber wipeOut{items, L"アウト", 0.5, 0, 10, 0.01};
    EffectItemNumber blur{items, L"ぼかし", 2, 0, 100, 1};
    EffectItemSelect pattern;
    EffectItemCheck keepAspect{items, L"縦横比固定", true};
    EffectItemCheck invertIn{items, L"反転(イン)", false};
    EffectItemCheck invertOut{items, L"反転(アウト)", false};
};

class SceneChange : public BuiltinEffect<SceneChange> {
public:
    static constexpr wchar_t kName[] = L"シーンチェンジ";
    SceneChange() : BuiltinEffect(kKindControl, kMediaVideo, L"シーンチェンジ") { objectMedia = kMediaNone; filterObject = 1; partialFilter = 1; }
};

}  // namespace Effect
