#pragma once
// Control effects (group, camera and time control, the filter object) and offscreen drawing.
// Identity and parameter items of each class; the rendering comes with each effect's own work.
#include "effect/BuiltinEffect.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "effect/MoveEffect.h"
#include "effect/OutputView.h"
#include "effects/object/OutputShaderEffect.h"
#include "effects/object/CameraControl.h"

namespace Effect {

// Places, turns and scales the objects of the following layers as one, with a perspective
// centred on the group's own position. The matrices describe the frame most recently passed
// through the object thread; the members read them later on that same thread.
class GroupControl : public BuiltinEffect<GroupControl>, public GroupMatrixSource, public MoveEffect {
public:
    static constexpr wchar_t kName[] = L"グループ制御";
    GroupControl() : BuiltinEffect(kKindControl, kMediaVideo, L"オブジェクト制御") {
        positionGroup = &position;
        zoomItem = &zoom;
        rotationZItem = &rotationZ;
    }

    EffectItemLayerRange* getLayerRange() override { return &layerRange; }
    // The world matrix (own placement, then the enclosing group's), the projection and flatness.
    void controlVideo(Render::RenderObject& context) override;
    void getOutputView(OutputView& view, Render::RenderObject& context) override;
    // The group's position on the edit preview, dragged and nudged like an object's.
    void drawAnchor(Render::RenderObject& context, int32_t width, int32_t height) override;
    bool anchorEvent(Anchor::AnchorEvent& event) override;

    // Turn about Z, then Y, then X, scale, then move to the group's position.
    Matrix getLocalMatrix(const Render::RenderObject& context) const;
    // Whether this group alone keeps its members flat: scale 100, Z 0 and no rotation.
    bool isFlatGroup(const Render::RenderObject& context) const;

    EffectItemNumber x{items, L"X", 0, -100000, 100000, 0.01};
    EffectItemNumber y{items, L"Y", 0, -100000, 100000, 0.01};
    EffectItemNumber z{items, L"Z", 0, -100000, 100000, 0.01};
    EffectItemNumberGroup position{items, L"Group", {&x, &y, &z}};
    EffectItemNumber rotationX{items, L"X軸回転", 0, -3600, 3600, 0.01};
    EffectItemNumber rotationY{items, L"Y軸回転", 0, -3600, 3600, 0.01};
    EffectItemNumber rotationZ{items, L"Z軸回転", 0, -3600, 3600, 0.01};
    EffectItemNumber zoom{items, L"拡大率", 100, 0, 10000, 0.001};
    EffectItemLayerRange layerRange{items, L"対象レイヤー数", 0};

    // The layer of the group control enclosing this one at the frame being walked, or -1; the
    // render walk writes it before the group's control task is queued.
    int32_t parentLayer = -1;
    // This group and every enclosing one keep their members flat.
    bool isFlat = true;
};

// Scales the volume and balance of the sound of the following layers.
class GroupAudioControl : public BuiltinEffect<GroupAudioControl> {
public:
    static constexpr wchar_t kName[] = L"グループ制御(音声)";
    GroupAudioControl() : BuiltinEffect(kKindControl, kMediaAudio, L"オブジェクト制御") {}

    EffectItemLayerRange* getLayerRange() override { return &layerRange; }
    // The gains from the volume and balance, times those of the enclosing audio group.
    void controlAudio(Render::RenderObject& context) override;

    EffectItemNumber volume{items, L"音量", 100, 0, 1000, 0.01};
    EffectItemNumber balance{items, L"左右", 0, -100, 100, 0.01};
    EffectItemLayerRange layerRange{items, L"対象レイヤー数", 0};

    int32_t parentLayer = -1;  // the enclosing audio group's layer, or -1 (audio walk)
    // The gains the group gives the objects it governs; its control task sets them.
    float leftGain = 1.0f;
    float rightGain = 1.0f;
};

class TimeControl : public BuiltinEffect<TimeControl> {
public:
    static constexpr wchar_t kName[] = L"時間制御(オブジェクト)";
    TimeControl() : BuiltinEffect(kKindControl, kMediaBoth, L"オブジェクト制御") { objectMedia = kMediaNone; }
    // The template starts time-controlled over the whole object: 0 to 100.
    void onRegister(EffectDefine& define) override;
    EffectItemLayerRange* getLayerRange() override { return &layerRange; }
    // The video walk renders the layers below at the selected frame, frames dropped.
    void preInputVideo(Render::RenderObject& context) override;
    // The audio walk reads the layers below at the selected time and sample, no frame dropped.
    void preInputAudio(Render::RenderObject& context) override;
    // The frame (fractional) that the context's frame selects within this object's span.
    double getSourceTime(const Render::RenderObject& context, int32_t repeatCount, int32_t dropCount) const;

    EffectItemNumber position{items, L"位置", 0.0, 0.0, 100.0, 0.001};
    EffectItemInteger repeat{items, L"繰り返し", 1, 1, 100};
    EffectItemInteger frameSkip{items, L"コマ落ち", 1, 1, 100};
    EffectItemLayerRange layerRange{items, L"対象レイヤー数", 0};
};

// Draws the object with its full placement into a transparent frame-sized image, so that the
// filters after it work in frame space; the output then copies that image one-to-one.
class TempDraw : public BuiltinEffect<TempDraw>, public OutputShaderEffect {
public:
    static constexpr wchar_t kName[] = L"オフスクリーン描画";
    TempDraw() : BuiltinEffect(kKindFilter, kMediaVideo) {}
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;
};

// An object without a picture or sound of its own: its filters, and those of the filter objects
// directly below it, work on the frame and the sound composed so far.
class FilterObject : public BuiltinEffect<FilterObject>, public OutputShaderEffect {
public:
    static constexpr wchar_t kName[] = L"フィルタオブジェクト";
    FilterObject() : BuiltinEffect(kKindControl, kMediaBoth) { filterObject = 1; }
    // Kept out of every effect menu.
    void onRegister(EffectDefine& define) override;

    void preInputVideo(Render::RenderObject& context) override;
    void preInputAudio(Render::RenderObject& context) override;
    // Filters a copy of the frame and writes it back; a missing or resized result clears the frame.
    void controlVideo(Render::RenderObject& context) override;
    // Filters a copy of the sound mixed so far and puts it back with the filters' gains.
    void controlAudio(Render::RenderObject& context) override;
    void drawAnchor(Render::RenderObject& context, int32_t width, int32_t height) override;
    // A neutral placement over the whole frame.
    void getOutputView(OutputView& view, Render::RenderObject& context) override;
};

}  // namespace Effect
