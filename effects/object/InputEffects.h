#pragma once
// The input effects: media files, text, figures, scenes, buffers and the waveform display.
// Identity and parameter items of each class; the rendering comes with each effect's own work.
#include "effect/BuiltinEffect.h"
#include "effect/EffectItemFile.h"

namespace Effect {

class MovieLoad : public BuiltinEffect<MovieLoad> {
public:
    static constexpr wchar_t kName[] = L"動画ファイル";
    MovieLoad() : BuiltinEffect(kKindInput, kMediaBoth) {}
};

// This form: one still image file through the VRAM cache; numbered sequences come with their
// own work.
class ImageLoad : public BuiltinEffect<ImageLoad> {
public:
    static constexpr wchar_t kName[] = L"画像ファイル";
    ImageLoad() : BuiltinEffect(kKindInput, kMediaVideo) {}
    Buffer inputVideo(Render::RenderObject& context) override;
    void preInputVideo(Render::RenderObject& context) override;

    EffectItemFile file{items, L"ファイル", imageFilter()};

private:
    // The input service's image file filter (empty without the service).
    static const wchar_t* imageFilter();
};

class AudioLoad : public BuiltinEffect<AudioLoad> {
public:
    static constexpr wchar_t kName[] = L"音声ファイル";
    AudioLoad() : BuiltinEffect(kKindInput, kMediaAudio) {}
};

class ModelLoad : public BuiltinEffect<ModelLoad> {
public:
    static constexpr wchar_t kName[] = L"モデルファイル";
    ModelLoad() : BuiltinEffect(kKindInput, kMediaVideo) {}
};

class TextInput : public BuiltinEffect<TextInput> {
public:
    static constexpr wchar_t kName[] = L"テキスト";
    TextInput() : BuiltinEffect(kKindInput, kMediaVideo) {}
};

class FigureLoad : public BuiltinEffect<FigureLoad> {
public:
    static constexpr wchar_t kName[] = L"図形";
    FigureLoad() : BuiltinEffect(kKindInput, kMediaVideo) {}
};

class SceneLoad : public BuiltinEffect<SceneLoad> {
public:
    static constexpr wchar_t kName[] = L"シーン";
    SceneLoad() : BuiltinEffect(kKindInput, kMediaBoth) {}
};

class FrameLoad : public BuiltinEffect<FrameLoad> {
public:
    static constexpr wchar_t kName[] = L"フレームバッファ";
    FrameLoad() : BuiltinEffect(kKindInput, kMediaVideo) {}
};

class AudioBufferLoad : public BuiltinEffect<AudioBufferLoad> {
public:
    static constexpr wchar_t kName[] = L"オーディオバッファ";
    AudioBufferLoad() : BuiltinEffect(kKindInput, kMediaAudio) {}
};

class BeforeObjectLoad : public BuiltinEffect<BeforeObjectLoad> {
public:
    static constexpr wchar_t kName[] = L"直前オブジェクト";
    BeforeObjectLoad() : BuiltinEffect(kKindInput, kMediaVideo) {}
};

class WaveImageInput : public BuiltinEffect<WaveImageInput> {
public:
    static constexpr wchar_t kName[] = L"音声波形表示";
    WaveImageInput() : BuiltinEffect(kKindInput, kMediaVideo, L"カスタムオブジェクト") {}
};

}  // namespace Effect
