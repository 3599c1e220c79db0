// The services the object setting window runs with, started once in the program's order, and
// the test effects filed beside the built-ins.
#include <gtest/gtest.h>
#include <ole2.h>

#include "ObjectSettingFixture.h"
#include "core/EventService.h"
#include "core/FileName.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/ImageService.h"
#include "media/ResourceService.h"
#include "project/EditService.h"
#include "project/UndoService.h"
#include "script/ScriptService.h"
#include "ui/setting/SettingComponent.h"
#include "window/Shortcut.h"
#include "window/WindowService.h"

namespace {

class ObjectSettingEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        OleInitialize(nullptr);
        System::FileName::initializeVariableList();
        System::Singleton<Setting::SettingService>::acquire();
        System::Singleton<Media::ImageService>::acquire();
        System::Singleton<Media::Direct2DService>::acquire();
        System::Singleton<Media::Direct3DService>::acquire();
        System::Singleton<Resource::ResourceService>::acquire();
        System::Singleton<Event::EventService>::acquire();
        System::Singleton<Window::Shortcut>::acquire();
        System::Singleton<Window::WindowMouseService>::acquire();
        System::Singleton<Window::WindowService>::acquire();
        System::Singleton<Plugin::ScriptService>::acquire();
        System::Singleton<Effect::EffectService>::acquire();
        auto& registry = Effect::EffectService::current();
        registry.registerEffect<SettingTestEffect>(kSettingInput, Effect::kKindInput, Effect::kMediaVideo);
        registry.registerEffect<SettingTestEffect>(kSettingOutput, Effect::kKindOutput, Effect::kMediaVideo);
        registry.registerEffect<SettingTestEffect>(kSettingFilter, Effect::kKindFilter, Effect::kMediaVideo);
        registry.registerEffect<SettingTestEffect>(kSettingFilter2, Effect::kKindFilter, Effect::kMediaVideo);
        registry.registerEffect<SettingTestEffect>(kSettingAudioFilter, Effect::kKindFilter, Effect::kMediaAudio);
        registry.registerEffect<SettingTestEffect>(kSettingBothFilter, Effect::kKindFilter, Effect::kMediaBoth);
        registry.registerEffect<SettingTestEffect>(kSettingEscape, Effect::kKindFilter, Effect::kMediaVideo);
        System::Singleton<Undo::UndoService>::acquire();
        System::Singleton<Edit::EditService>::acquire();
        System::Singleton<Component::SettingComponent>::acquire();
    }
    void TearDown() override {
        System::Singleton<Component::SettingComponent>::release();
        System::Singleton<Edit::EditService>::release();
        System::Singleton<Undo::UndoService>::release();
        System::Singleton<Effect::EffectService>::release();
        System::Singleton<Plugin::ScriptService>::release();
        System::Singleton<Window::WindowService>::release();
        System::Singleton<Window::WindowMouseService>::release();
        System::Singleton<Window::Shortcut>::release();
        System::Singleton<Event::EventService>::release();
        System::Singleton<Resource::ResourceService>::release();
        System::Singleton<Media::Direct3DService>::release();
        System::Singleton<Media::Direct2DService>::release();
        System::Singleton<Media::ImageService>::release();
        System::Singleton<Setting::SettingService>::release();
        OleUninitialize();
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new ObjectSettingEnvironment);

}  // namespace
