#pragma once
// Control effects (group, camera and time control, the filter object) and offscreen drawing.
// Identity and parameter items of each class; the rendering comes with each effect's own work.
#include "effect/BuiltinEffect.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "effect/OutputView.h"
#include "effects/object/CameraControl.h"

namespace Effect {

class GroupControl : public BuiltinEffect<GroupControl>, public GroupMatrixSource {
public:
    static constexpr wchar_t kName[] = L"グループ制御";
    GroupControl() : BuiltinEffect(kKindControl, kMediaVideo, L"オブジェクト制御") {}

    // The layer of the group control enclosing this one at the frame being walked, or -1; the
    // render walk writes it before the group's control task is queued.
    int32_t parentLayer = -1;
};

class GroupAudioControl : public BuiltinEffect<GroupAudioControl> {
public:
    static constexpr wchar_t kName[] = L"グループ制御(音声)";
    GroupAudioControl() : BuiltinEffect(kKindControl, kMediaAudio, L"オブジェクト制御") {}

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

    EffectItemNumber position{items, L"位置", 0.0, 0.0, 100.0, 0.001};
    EffectItemInteger repeat{items, L"繰り返し", 1, 1, 100};
    EffectItemInteger frameSkip{items, L"コマ落ち", 1, 1, 100};
    EffectItemLayerRange layerRange{items, L"対象レイヤー数", 0};
};

class TempDraw : public BuiltinEffect<TempDraw> {
public:
    static constexpr wchar_t kName[] = L"オフスクリーン描画";
    TempDraw() : BuiltinEffect(kKindFilter, kMediaVideo) {}
};

class FilterObject : public BuiltinEffect<FilterObject> {
public:
    static constexpr wchar_t kName[] = L"フィルタオブジェクト";
    FilterObject() : BuiltinEffect(kKindControl, kMediaBoth) { filterObject = 1; }
    // Kept out of every effect menu.
    void onRegister(EffectDefine& define) override;
};

}  // namespace Effect
