// The services the tool dialogs need, started once in the program's start-up order: the window
// framework's, the translation service, then the input service and the effect registry for the edit service.
#include <gtest/gtest.h>
#include <ole2.h>

#include "core/EventService.h"
#include "core/FileName.h"
#include "core/ServiceStack.h"
#include "core/SettingService.h"
#include "core/TranslateService.h"
#include "core/WindowMouseService.h"
#include "effect/EffectService.h"
#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/ImageService.h"
#include "media/ResourceService.h"
#include "plugin/InputService.h"
#include "window/Shortcut.h"
#include "window/WindowService.h"

namespace {

class DialogsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        OleInitialize(nullptr);
        System::FileName::initializeVariableList();
        services_.acquire<Setting::SettingService>("Setting::SettingService");
        services_.acquire<Translate::TranslateService>("Translate::TranslateService");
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
        services_.acquire<Effect::EffectService>("Effect::EffectService");
    }
    void TearDown() override {
        services_.releaseAll();
        OleUninitialize();
    }

private:
    System::ServiceStack services_;  // released newest first
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new DialogsEnvironment);

}  // namespace
