// The services the edit preview runs with, started once in the program's order: the window
// framework's, the effect registry, undo, the edit service and the render workers.
#include <gtest/gtest.h>
#include <ole2.h>

#include "core/EventService.h"
#include "core/FileName.h"
#include "core/ServiceStack.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "effect/EffectService.h"
#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/ImageService.h"
#include "media/ResourceService.h"
#include "plugin/InputService.h"
#include "project/EditService.h"
#include "project/UndoService.h"
#include "render/CacheInstance.h"
#include "render/RenderService.h"
#include "window/Shortcut.h"
#include "window/WindowService.h"

namespace {

class PreviewEnvironment : public ::testing::Environment {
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
        services_.acquire<Cache::CacheSet>("Cache::CacheSet");
        services_.acquire<Effect::EffectService>("Effect::EffectService");
        services_.acquire<Undo::UndoService>("Undo::UndoService");
        services_.acquire<Edit::EditService>("Edit::EditService");
        services_.acquire<Render::RenderService>("Render::RenderService");
    }
    void TearDown() override {
        if (auto* render = System::Singleton<Render::RenderService>::instance()) render->stopWorkers();
        services_.releaseAll();
        OleUninitialize();
    }

private:
    System::ServiceStack services_;  // released newest first
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new PreviewEnvironment);

}  // namespace
