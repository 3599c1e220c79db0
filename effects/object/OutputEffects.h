#pragma once
// The output effects that draw or play an object's result: the standard drawing with the full
// 3-D placement, the same for objects with sound, the flat basic output and the audio output
// (the particle output has its own header).
#include <cstdint>
#include <memory>

#include "effect/BuiltinEffect.h"
#include "effect/EffectItemData.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effect/MoveEffect.h"
#include "effects/object/OutputShaderEffect.h"

namespace Effect {

// The choice list of every "合成モード" item: 0 "通常" to 12 "差分", the blend ids of drawing.
const std::shared_ptr<EffectItemSelect::SharedList>& blendModeList();

// The picture side shared by "標準描画" and "映像再生": position, centre, rotations, scale,
// aspect, opacity and blend mode in 3-D.
template <class Self>
class BasicOutput : public BuiltinEffect<Self>, public OutputShaderEffect, public MoveEffect {
public:
    BasicOutput(uint8_t media) : BuiltinEffect<Self>(kKindOutput, media) {
        positionGroup = &position;
        zoomItem = &zoom;
        rotationZItem = &rotationZ;
    }

    void getOutputView(OutputView& view, Render::RenderObject& context) override;
    void outputVideo(Render::RenderObject& context, Media::RenderBuffer& target, EffectBase::Buffer& image) override;
    // The object's frame on the edit preview, and its drags and media keys.
    void drawAnchor(Render::RenderObject& context, int32_t width, int32_t height) override;
    bool anchorEvent(Anchor::AnchorEvent& event) override;

    EffectItemGroupLabel drawLabel{this->items, L"描画"};
    EffectItemNumber x{this->items, L"X", 0, -100000, 100000, 0.01};
    EffectItemNumber y{this->items, L"Y", 0, -100000, 100000, 0.01};
    EffectItemNumber z{this->items, L"Z", 0, -100000, 100000, 0.01};
    EffectItemNumberGroup position{this->items, L"Group", {&x, &y, &z}};
    EffectItemNumber centerX{this->items, L"中心X", 0, -5000, 5000, 0.01};
    EffectItemNumber centerY{this->items, L"中心Y", 0, -5000, 5000, 0.01};
    EffectItemNumber centerZ{this->items, L"中心Z", 0, -5000, 5000, 0.01};
    EffectItemNumber rotationX{this->items, L"X軸回転", 0, -3600, 3600, 0.01};
    EffectItemNumber rotationY{this->items, L"Y軸回転", 0, -3600, 3600, 0.01};
    EffectItemNumber rotationZ{this->items, L"Z軸回転", 0, -3600, 3600, 0.01};
    EffectItemNumber zoom{this->items, L"拡大率", 100, 0, 10000, 0.001};
    EffectItemNumber aspect{this->items, L"縦横比", 0, -100, 100, 0.001};
    EffectItemNumber transparency{this->items, L"透明度", 0, 0, 100, 0.01};
    EffectItemSelect blendMode{this->items, L"合成モード", 0, blendModeList()};
};

class VideoOutput : public BasicOutput<VideoOutput> {
public:
    static constexpr wchar_t kName[] = L"標準描画";
    VideoOutput() : BasicOutput(kMediaVideo) {}
};

// The sound side of the outputs: mixes an object's audio into the frame's samples with the
// context's gains, the group audio control's and the layer's.
class OutputAudioEffect {
public:
    static void mixAudio(Render::RenderObject& context, Media::AudioBuffer& output, const Media::AudioBuffer& audio);
    // Volume and balance into the gains, then the mix.
    static void outputVolumeAudio(Render::RenderObject& context, Media::AudioBuffer& output,
                                  EffectBase::Audio& audio, float volume, float balance);
};

class MovieOutput : public BasicOutput<MovieOutput>, public OutputAudioEffect {
public:
    static constexpr wchar_t kName[] = L"映像再生";
    MovieOutput() : BasicOutput(kMediaBoth) {}
    void outputAudio(Render::RenderObject& context, Media::AudioBuffer& output, Audio& audio) override;

    EffectItemGroupLabel audioLabel{items, L"音声"};
    EffectItemNumber volume{items, L"音量", 100, 0, 1000, 0.01};
    EffectItemNumber balance{items, L"左右", 0, -100, 100, 0.01};
};

class AudioOutput : public BuiltinEffect<AudioOutput>, public OutputAudioEffect {
public:
    static constexpr wchar_t kName[] = L"音声再生";
    AudioOutput() : BuiltinEffect(kKindOutput, kMediaAudio) {}
    void outputAudio(Render::RenderObject& context, Media::AudioBuffer& output, Audio& audio) override;

    EffectItemGroupLabel audioLabel{items, L"音声"};
    EffectItemNumber volume{items, L"音量", 100, 0, 1000, 0.01};
    EffectItemNumber balance{items, L"左右", 0, -100, 100, 0.01};
};

// A flat placement: whole-pixel position, scale, opacity and blend mode; never through a camera
// or a group control.
class SimpleOutput : public BuiltinEffect<SimpleOutput>, public OutputShaderEffect {
public:
    static constexpr wchar_t kName[] = L"基本出力";
    SimpleOutput() : BuiltinEffect(kKindOutput, kMediaVideo) {}

    void getOutputView(OutputView& view, Render::RenderObject& context) override;
    void outputVideo(Render::RenderObject& context, Media::RenderBuffer& target, Buffer& image) override;

    EffectItemGroupLabel drawLabel{items, L"描画"};
    EffectItemNumber x{items, L"X", 0, -10000, 10000, 1};
    EffectItemNumber y{items, L"Y", 0, -10000, 10000, 1};
    EffectItemNumberGroup position{items, L"Group", {&x, &y}};
    EffectItemNumber zoom{items, L"拡大率", 100, 0, 10000, 0.001};
    EffectItemNumber transparency{items, L"透明度", 0, 0, 100, 0.01};
    EffectItemSelect blendMode{items, L"合成モード", 0, blendModeList()};
};

}  // namespace Effect
