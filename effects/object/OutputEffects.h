#pragma once
// The output effects that draw or play an object's result.
// Identity and parameter items of each class; the rendering comes with each effect's own work.
#include "effect/BuiltinEffect.h"

namespace Effect {

class VideoOutput : public BuiltinEffect<VideoOutput> {
public:
    static constexpr wchar_t kName[] = L"標準描画";
    VideoOutput() : BuiltinEffect(kKindOutput, kMediaVideo) {}
};

class AudioOutput : public BuiltinEffect<AudioOutput> {
public:
    static constexpr wchar_t kName[] = L"音声再生";
    AudioOutput() : BuiltinEffect(kKindOutput, kMediaAudio) {}
};

class MovieOutput : public BuiltinEffect<MovieOutput> {
public:
    static constexpr wchar_t kName[] = L"映像再生";
    MovieOutput() : BuiltinEffect(kKindOutput, kMediaBoth) {}
};

class SimpleOutput : public BuiltinEffect<SimpleOutput> {
public:
    static constexpr wchar_t kName[] = L"基本出力";
    SimpleOutput() : BuiltinEffect(kKindOutput, kMediaVideo) {}
};

class ParticleOutput : public BuiltinEffect<ParticleOutput> {
public:
    static constexpr wchar_t kName[] = L"パーティクル出力";
    ParticleOutput() : BuiltinEffect(kKindOutput, kMediaVideo) {}
    // Particles are drawn from a figure.
    const EffectDefine* getDefaultInputEffect() const override;
};

}  // namespace Effect
