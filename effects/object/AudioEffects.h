#pragma once
// Audio filters: volume fade, mono mix and volume.
// Identity and parameter items of each class; the rendering comes with each effect's own work.
#include "effect/BuiltinEffect.h"

namespace Effect {

class AudioFadeFilter : public BuiltinEffect<AudioFadeFilter> {
public:
    static constexpr wchar_t kName[] = L"音量フェード";
    AudioFadeFilter() : BuiltinEffect(kKindFilter, kMediaAudio, L"音声効果") { filterObject = 1; }
};

class AudioMonoFilter : public BuiltinEffect<AudioMonoFilter> {
public:
    static constexpr wchar_t kName[] = L"モノラル化";
    AudioMonoFilter() : BuiltinEffect(kKindFilter, kMediaAudio, L"音声効果") { filterObject = 1; }
};

class AudioVolume : public BuiltinEffect<AudioVolume> {
public:
    static constexpr wchar_t kName[] = L"音量調整";
    AudioVolume() : BuiltinEffect(kKindFilter, kMediaAudio, L"音声効果") { filterObject = 1; }
};

}  // namespace Effect
