// The services the colour, time-control and text setting windows run with, started once in the
// program's order, and the test effect filed beside the built-ins.
#include <gtest/gtest.h>
#include <ole2.h>

#include "WindowsFixture.h"
#include "core/EventService.h"
#include "core/FileName.h"
#include "core/ServiceStack.h"
#include "core/SettingService.h"
#include "core/WindowMouseService.h"
#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/ImageService.h"
#include "media/ResourceService.h"
#include "script/ScriptService.h"
#include "ui/setting/EffectColorSettingComponent.h"
#include "ui/setting/EffectTextSettingComponent.h"
#include "ui/setting/EffectTimeSettingComponent.h"
#include "ui/setting/SettingComponent.h"
#include "window/Shortcut.h"

namespace {

class WindowsEnvironment : public ::testing::Environment {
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
        services_.acquire<Plugin::ScriptService>("Plugin::ScriptService");
        services_.acquire<Effect::EffectService>("Effect::EffectService");
        auto& registry = Effect::EffectService::current();
        registry.registerEffect<WindowsTestEffect>(kWindowsInput, Effect::kKindInput, Effect::kMediaVideo);
        registry.registerEffect<WindowsTestEffect>(kWindowsOutput, Effect::kKindOutput, Effect::kMediaVideo);
        services_.acquire<Undo::UndoService>("Undo::UndoService");
        services_.acquire<Edit::EditService>("Edit::EditService");
        services_.acquire<Component::SettingComponent>("Component::SettingComponent");
        services_.acquire<Component::EffectColorSettingComponent>("Component::EffectColorSettingComponent");
        services_.acquire<Component::EffectTimeSettingComponent>("Component::EffectTimeSettingComponent");
        services_.acquire<Component::EffectTextSettingComponent>("Component::EffectTextSettingComponent");
    }
    void TearDown() override {
        services_.releaseAll();
        OleUninitialize();
    }

private:
    System::ServiceStack services_;  // released newest first
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new WindowsEnvironment);

}  // namespace
