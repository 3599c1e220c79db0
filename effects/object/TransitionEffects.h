#pragma once
// Transitions: fade, wipe and the scene change. Fade and wipe reveal an object over the first
// seconds of its span and hide it over the last ones.
#include "effect/BuiltinEffect.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effects/object/OutputShaderEffect.h"
#include "media/TransitionPattern.h"

#include <memory>
#include <mutex>
#include <vector>

namespace Media {
class PixelShader;
}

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

class WipeFilter : public BuiltinEffect<WipeFilter>, public Resource::TransitionResource {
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

// Blends from the picture just before the object's start into what the layers above show now,
// over the object's length: the before picture is rendered ahead on the object thread, and the
// chosen transition overwrites the frame composed so far.
class SceneChange : public BuiltinEffect<SceneChange>, public OutputShaderEffect {
public:
    static constexpr wchar_t kName[] = L"シーンチェンジ";
    SceneChange();

    struct SceneChangeParams {
        SceneChange* effect = nullptr;
        Media::ResourceBuffer* before = nullptr;  // the before picture, free to overwrite
        Media::RenderBuffer* after = nullptr;     // the frame, overwritten with the transition
        float progress = 0;
        int32_t angle = 0, divisions = 0, blur = 0;
        uint8_t vertical = 0, invert = 0, keepAspect = 0;
    };
    struct SceneChangeDefine {
        const wchar_t* name;
        void (*function)(SceneChangeParams& params, const SceneChangeDefine& define);
        uint32_t itemFlags;  // bits: 0 反転, 1 角度, 2 分割数, 3 ぼかし, 4 縦横比固定, 5 縦方向
    };
    // The built-in transitions, indexed by the "種類" value.
    static const std::vector<SceneChangeDefine>& transitions();

    // Queues the render of the before picture: the layers above at the frame before the start.
    void preInputVideo(Render::RenderObject& context) override { renderBeforeFrame(context); }
    // The before picture of the context's scene-change object into its pre-input buffer; the
    // scene-change scripts take theirs the same way.
    static void renderBeforeFrame(Render::RenderObject& context);
    void controlVideo(Render::RenderObject& context) override;
    bool onItemEvent(ItemEvent& event) override;
    void updateItemState() override;
    // The pattern transition of pattern index `index`.
    static void wipe(SceneChangeParams& params, int32_t index);

    EffectItemSelect kind;
    EffectItemNumber angle{items, L"角度", 0, 0, 360, 1};
    EffectItemNumber divisions{items, L"分割数", 5, 2, 1000, 1};
    EffectItemNumber blur{items, L"ぼかし", 2, 0, 100, 1};
    EffectItemCheck vertical{items, L"縦方向", false};
    EffectItemCheck invert{items, L"反転", false};
    EffectItemCheck keepAspect{items, L"縦横比固定", true};

    // The class's own passes, shared from the registry's template.
    struct CommonResource {
        std::unique_ptr<Media::PixelShader> slice, randomLine;
        std::once_flag loaded;
        void load();
    };
    void createResource() override;
    void shareResource(const EffectBase& templ) override;
    std::shared_ptr<CommonResource> resource;

private:
    std::unique_ptr<Media::ResourceBuffer> beforeCopy_;  // object thread
};

}  // namespace Effect
