#pragma once
// The services a frame render needs, started once for a whole test program in their start-up order.
#include <objbase.h>

#include "core/SettingService.h"
#include "effect/EffectService.h"
#include "media/GpuFixture.h"

namespace Test {

class RenderEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        System::FileName::initializeVariableList();
        System::Singleton<Setting::SettingService>::acquire();
        System::Singleton<Media::ImageService>::acquire();
        System::Singleton<Media::Direct2DService>::acquire();
        System::Singleton<Media::Direct3DService>::acquire();
        System::Singleton<Resource::ResourceService>::acquire();
        System::Singleton<Effect::EffectService>::acquire();  // the movements of number items
    }
    void TearDown() override {
        System::Singleton<Effect::EffectService>::release();
        System::Singleton<Resource::ResourceService>::release();
        System::Singleton<Media::Direct3DService>::release();
        System::Singleton<Media::Direct2DService>::release();
        System::Singleton<Media::ImageService>::release();
        System::Singleton<Setting::SettingService>::release();
        CoUninitialize();
    }
};

}  // namespace Test
