// The services the object setting window runs with, started once in the program's order, and
// the test effects filed beside the built-ins.
#include <gtest/gtest.h>
#include <ole2.h>

#include "ObjectSettingFixture.h"
#include "core/ServiceStack.h"
#include "core/EventService.h"
#include "core/FileName.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/ImageService.h"
#include "media/ResourceService.h"
#include "plugin/InputService.h"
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
        services_.acquire<Setting::SettingService>("Setting::SettingService");
        services_.acquire<Media::ImageService>("Media::ImageService");
        services_.acquire<Media::Direct2DService>("Media::Direct2DService");
        services_.acquire<Media::Direct3DService>("Media::Direct3DService");
        services_.acquire<Resource::ResourceService>("Resource::ResourceService");
        services_.acquire<Event::EventService>("Event::EventService");
        services_.acquire<Window::Shortcut>("Window::Shortcut");
        services_.acquire<Window::WindowMouseService>("Window::WindowMouseService");
        services_.acquire<Window::WindowService>("Window::WindowService");
        services_.acquire<Plugin::InputService>("Plugin::InputService");
        System::Singleton<Plugin::InputService>::instance()->updateExtTypeList();
        services_.acquire<Plugin::ScriptService>("Plugin::ScriptService");
        services_.acquire<Effect::EffectService>("Effect::EffectService");
        auto& registry = Effect::EffectService::current();
        registry.registerEffect<SettingTestEffect>(kSettingInput, Effect::kKindInput, Effect::kMediaVideo);
        registry.registerEffect<SettingTestEffect>(kSettingOutput, Effect::kKindOutput, Effect::kMediaVideo);
        registry.registerEffect<SettingTestEffect>(kSettingFilter, Effect::kKindFilter, Effect::kMediaVideo);
        registry.registerEffect<SettingTestEffect>(kSettingFilter2, Effect::kKindFilter, Effect::kMediaVideo);
        registry.registerEffect<SettingTestEffect>(kSettingAudioFilter, Effect::kKindFilter, Effect::kMediaAudio);
        registry.registerEffect<SettingTestEffect>(kSettingBothFilter, Effect::kKindFilter, Effect::kMediaBoth);
        registry.registerEffect<SettingTestEffect>(kSettingEscape, Effect::kKindFilter, Effect::kMediaVideo);
        registry.registerEffect<RowTestEffect>(kSettingRows, Effect::kKindFilter, Effect::kMediaVideo);
        services_.acquire<Undo::UndoService>("Undo::UndoService");
        services_.acquire<Edit::EditService>("Edit::EditService");
        services_.acquire<Component::SettingComponent>("Component::SettingComponent");
    }
    void TearDown() override {
        services_.releaseAll();
        OleUninitialize();
    }

private:
    System::ServiceStack services_;  // released newest first
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new ObjectSettingEnvironment);

}  // namespace
