// The services the window framework needs, started once in the program's start-up order.
#include <gtest/gtest.h>
#include <ole2.h>

#include "core/EventService.h"
#include "core/FileName.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/ImageService.h"
#include "media/ResourceService.h"
#include "window/Shortcut.h"
#include "window/WindowService.h"

namespace {

class WindowEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        OleInitialize(nullptr);
        System::FileName::initializeVariableList();
        System::Singleton<Setting::SettingService>::acquire();
        System::Singleton<Media::ImageService>::acquire();
        System::Singleton<Media::Direct2DService>::acquire();
        System::Singleton<Media::Direct3DService>::acquire();  // the resource service's shaders
        System::Singleton<Resource::ResourceService>::acquire();
        System::Singleton<Event::EventService>::acquire();
        System::Singleton<Window::Shortcut>::acquire();
        System::Singleton<Window::WindowMouseService>::acquire();
        System::Singleton<Window::WindowService>::acquire();
    }
    void TearDown() override {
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

const auto* const environment = ::testing::AddGlobalTestEnvironment(new WindowEnvironment);

}  // namespace
