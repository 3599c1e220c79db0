#pragma once
// The services a user-interface test program runs with, started once for the whole program in the
// editor's start-up order and released newest first: the settings, the graphics, events and the
// window framework, then what the program adds (input, scripts, registry, undo, edit, windows).
#include <gtest/gtest.h>
#include <ole2.h>

#include "core/EventService.h"
#include "core/FileName.h"
#include "core/ServiceStack.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/ImageService.h"
#include "media/ResourceService.h"
#include "plugin/InputService.h"
#include "window/Shortcut.h"
#include "window/WindowService.h"

namespace Test {

class UiTestStack : public ::testing::Environment {
public:
    void SetUp() override {
        OleInitialize(nullptr);
        System::FileName::initializeVariableList();
        services_.acquire<Setting::SettingService>("Setting::SettingService");
        acquireAfterSettings(services_);
        services_.acquire<Media::ImageService>("Media::ImageService");
        services_.acquire<Media::Direct2DService>("Media::Direct2DService");
        services_.acquire<Media::Direct3DService>("Media::Direct3DService");
        services_.acquire<Resource::ResourceService>("Resource::ResourceService");
        services_.acquire<Event::EventService>("Event::EventService");
        services_.acquire<Window::Shortcut>("Window::Shortcut");
        services_.acquire<Window::WindowMouseService>("Window::WindowMouseService");
        services_.acquire<Window::WindowService>("Window::WindowService");
        acquireProgramServices(services_);
    }
    void TearDown() override {
        beforeRelease();
        services_.releaseAll();
        OleUninitialize();
    }

protected:
    // What the editor starts right after the settings (the log, the translations).
    virtual void acquireAfterSettings(System::ServiceStack&) {}
    // The program's own services after the window framework's, in the editor's order.
    virtual void acquireProgramServices(System::ServiceStack&) {}
    // Stops what runs on threads of its own before any service goes.
    virtual void beforeRelease() {}

    // The input service with the file kinds it reads, as the editor fills them at start-up.
    static void acquireInputService(System::ServiceStack& services) {
        services.acquire<Plugin::InputService>("Plugin::InputService");
        System::Singleton<Plugin::InputService>::instance()->updateExtTypeList();
    }

private:
    System::ServiceStack services_;  // released newest first
};

}  // namespace Test
