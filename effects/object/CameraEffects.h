#pragma once
// Lights, material and options under a camera control. The parallel and ambient lights add their
// records to the frame's light list while the camera sets up; the bloom glows over-bright parts
// of the lit frame in the camera's finishing passes; the material and option filters set fields
// of the object's output view that the camera drawing reads.
#include <array>
#include <memory>

#include "effect/BuiltinEffect.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effect/OutputView.h"

namespace Effect {

struct CameraLightSource;

// The direction towards a parallel light of latitude, longitude and tilt (degrees): (0, 0, -1)
// turned by Rx(-latitude) . Ry(-longitude) . Rz(tilt), normalised.
Vector4 cameraLightDirection(float latitude, float longitude, float tilt);

class CameraLight : public BuiltinEffect<CameraLight> {
public:
    static constexpr wchar_t kName[] = L"並行光源(カメラ制御)";
    CameraLight() : BuiltinEffect(kKindFilter, kMediaCamera, L"カメラ制御") { castShadow.notify = 1; }

    void preInputVideo(Render::RenderObject& context) override;
    bool onItemEvent(ItemEvent& event) override;
    void updateItemState() override { shadowRange.hide = castShadow.value ? 0 : 1; }
    // The record this light adds at the context's time.
    CameraLightSource makeRecord(const Render::RenderObject& context) const;

    EffectItemNumber latitude{items, L"緯度", 0, -3600, 3600, 0.01};
    EffectItemNumber longitude{items, L"経度", 0, -3600, 3600, 0.01};
    EffectItemNumber tilt{items, L"傾き", 0, -3600, 3600, 0.01};
    EffectItemNumber brightness{items, L"明るさ", 50, 0, 200, 0.01};
    EffectItemColor color{items, L"色", 0xffffff};
    EffectItemCheck castShadow{items, L"影を付ける", true};
    EffectItemInteger shadowRange{items, L"影の範囲", 20000, 1000, 100000};
};

class CameraLightAmbient : public BuiltinEffect<CameraLightAmbient> {
public:
    static constexpr wchar_t kName[] = L"環境光(カメラ制御)";
    CameraLightAmbient() : BuiltinEffect(kKindFilter, kMediaCamera, L"カメラ制御") {}

    void preInputVideo(Render::RenderObject& context) override;
    CameraLightSource makeRecord(const Render::RenderObject& context) const;

    EffectItemNumber brightness{items, L"明るさ", 50, 0, 200, 0.01};
    EffectItemColor color{items, L"色", 0xffffff};
};

class CameraLightBloom : public BuiltinEffect<CameraLightBloom> {
public:
    static constexpr wchar_t kName[] = L"ライトブルーム(カメラ制御)";
    CameraLightBloom() : BuiltinEffect(kKindFilter, kMediaCamera, L"カメラ制御") {}

    // After the camera's finishing passes: the parts of the lit frame brighter than 1, blurred
    // wider and wider, added four times.
    void controlVideo(Render::RenderObject& context) override;

    // The row and column box passes and their block {range, divive}, made at the first bloom (the
    // effect is registered before the device exists).
    struct CommonResource;
    std::shared_ptr<CommonResource> resource;

    EffectItemNumber strength{items, L"強さ", 100, 0, 500, 0.1};
    EffectItemNumber spread{items, L"拡散", 400, 0, 2000, 1};
};

class MaterialSetting : public BuiltinEffect<MaterialSetting> {
public:
    static constexpr wchar_t kName[] = L"材質設定(カメラ制御)";
    MaterialSetting() : BuiltinEffect(kKindFilter, kMediaVideo, L"カメラ制御") {}

    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    EffectItemNumber gloss{items, L"光沢度", 70, 0, 100, 1};
};

// The choices of "オブジェクトの向き": "標準" 0 and "カメラの方を向く" 3, the billboard modes.
const std::shared_ptr<EffectItemSelect::SharedList>& cameraFacingList();

class CameraOption : public BuiltinEffect<CameraOption> {
public:
    static constexpr wchar_t kName[] = L"カメラ制御オプション";
    CameraOption() : BuiltinEffect(kKindFilter, kMediaVideo, L"カメラ制御") {}

    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    EffectItemSelect facing{items, L"オブジェクトの向き", 0, cameraFacingList()};
    EffectItemCheck hideBack{items, L"裏面を表示しない", false};
};

}  // namespace Effect
