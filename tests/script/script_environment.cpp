// Starts the services script runs need once for the whole test program, in their start-up order:
// the script runtimes come before the registry, which reads the built-in script files.
#include <objbase.h>

#include "core/SettingService.h"
#include "effect/EffectService.h"
#include "media/GpuFixture.h"
#include "script/ScriptService.h"

namespace {

class ScriptEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        System::FileName::initializeVariableList();
        System::Singleton<Setting::SettingService>::acquire();
        System::Singleton<Media::ImageService>::acquire();
        System::Singleton<Media::Direct2DService>::acquire();
        System::Singleton<Media::Direct3DService>::acquire();
        System::Singleton<Resource::ResourceService>::acquire();
        System::Singleton<Plugin::ScriptService>::acquire();
        System::Singleton<Effect::EffectService>::acquire();
    }
    void TearDown() override {
        System::Singleton<Effect::EffectService>::release();
        System::Singleton<Plugin::ScriptService>::release();
        System::Singleton<Resource::ResourceService>::release();
        System::Singleton<Media::Direct3DService>::release();
        System::Singleton<Media::Direct2DService>::release();
        System::Singleton<Media::ImageService>::release();
        System::Singleton<Setting::SettingService>::release();
        CoUninitialize();
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new ScriptEnvironment);

}  // namespace
