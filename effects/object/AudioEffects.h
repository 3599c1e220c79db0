#pragma once
// Audio filters: volume fade, mono mix and volume. The volume filter changes only the gains the
// output applies; the fade and the mono mix change the samples in place.
#include "effect/BuiltinEffect.h"
#include "effect/EffectItemNumber.h"

namespace Effect {

class AudioFadeFilter : public BuiltinEffect<AudioFadeFilter> {
public:
    static constexpr wchar_t kName[] = L"音量フェード";
    AudioFadeFilter() : BuiltinEffect(kKindFilter, kMediaAudio, L"音声効果") { filterObject = 1; }
    Audio filterAudio(Render::RenderObject& context, Audio input) override;

    EffectItemNumber fadeIn{items, L"イン", 0.5, 0, 10, 0.01};
    EffectItemNumber fadeOut{items, L"アウト", 0.5, 0, 10, 0.01};
};

class AudioMonoFilter : public BuiltinEffect<AudioMonoFilter> {
public:
    static constexpr wchar_t kName[] = L"モノラル化";
    AudioMonoFilter() : BuiltinEffect(kKindFilter, kMediaAudio, L"音声効果") { filterObject = 1; }
    Audio filterAudio(Render::RenderObject& context, Audio input) override;

    EffectItemNumber ratio{items, L"比率", 0, -100, 100, 0.01};
};

class AudioVolume : public BuiltinEffect<AudioVolume> {
public:
    static constexpr wchar_t kName[] = L"音量調整";
    AudioVolume() : BuiltinEffect(kKindFilter, kMediaAudio, L"音声効果") { filterObject = 1; }
    Audio filterAudio(Render::RenderObject& context, Audio input) override;

    EffectItemNumber volume{items, L"音量", 100, 0, 1000, 0.01};
    EffectItemNumber balance{items, L"左右", 0, -100, 100, 0.01};
};

// Volume (percent) and balance (-100 .. 100) applied to the context's gains.
void applyVolume(Render::RenderObject& context, float volume, float balance);

}  // namespace Effect
