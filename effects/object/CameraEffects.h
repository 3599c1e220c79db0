#pragma once
// Lights, material and options under a camera control.
// Identity and parameter items of each class; the rendering comes with each effect's own work.
#include "effect/BuiltinEffect.h"

namespace Effect {

class CameraLight : public BuiltinEffect<CameraLight> {
public:
    static constexpr wchar_t kName[] = L"並行光源(カメラ制御)";
    CameraLight() : BuiltinEffect(kKindFilter, kMediaCamera, L"カメラ制御") {}
};

class CameraLightAmbient : public BuiltinEffect<CameraLightAmbient> {
public:
    static constexpr wchar_t kName[] = L"環境光(カメラ制御)";
    CameraLightAmbient() : BuiltinEffect(kKindFilter, kMediaCamera, L"カメラ制御") {}
};

class CameraLightBloom : public BuiltinEffect<CameraLightBloom> {
public:
    static constexpr wchar_t kName[] = L"ライトブルーム(カメラ制御)";
    CameraLightBloom() : BuiltinEffect(kKindFilter, kMediaCamera, L"カメラ制御") {}
};

class MaterialSetting : public BuiltinEffect<MaterialSetting> {
public:
    static constexpr wchar_t kName[] = L"材質設定(カメラ制御)";
    MaterialSetting() : BuiltinEffect(kKindFilter, kMediaVideo, L"カメラ制御") {}
};

class CameraOption : public BuiltinEffect<CameraOption> {
public:
    static constexpr wchar_t kName[] = L"カメラ制御オプション";
    CameraOption() : BuiltinEffect(kKindFilter, kMediaVideo, L"カメラ制御") {}
};

}  // namespace Effect
