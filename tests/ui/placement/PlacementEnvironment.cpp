// The editor's services started as the program starts them, every tool window and a plug-in's
// window among them, once for the test program; a test may end and start them again as the
// program's shut-down and next start do.
#include <gtest/gtest.h>
#include <ole2.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "../../plugin/host/PluginTestFiles.h"
#include "PlacementFixture.h"
#include "app/ServiceLists.h"
#include "core/EventService.h"
#include "core/FileName.h"
#include "core/ServiceStack.h"
#include "plugin/ModuleService.h"
#include "render/RenderService.h"
#include "ui/tools/ExplorerComponent.h"
#include "window/WindowService.h"

namespace {

System::ServiceStack* services = nullptr;
std::vector<std::unique_ptr<Component::ExplorerComponent>>* explorers = nullptr;

void startEditor() {
    services = new System::ServiceStack;
    explorers = new std::vector<std::unique_ptr<Component::ExplorerComponent>>;
    _putenv_s("KELVRA2_MODAL_TEXTS", "*");  // the trust dialog of the test plug-in confirmed
    System::acquireEditorServices(*services, *explorers);
    _putenv_s("KELVRA2_MODAL_TEXTS", "");
    System::Singleton<Plugin::ModuleService>::instance()->saveTrustList();
    System::Singleton<Window::WindowService>::instance()->updateLayout();
    System::Singleton<Event::EventService>::instance()->applicationBegin.notify();
    TestSupport::pump();
}

void stopEditor() {
    System::Singleton<Event::EventService>::instance()->applicationEnd.notify();
    System::Singleton<Render::RenderService>::instance()->stopPlayer();
    System::Singleton<Render::RenderService>::instance()->stopWorkers();
    services->releaseAll();
    delete std::exchange(services, nullptr);
    delete std::exchange(explorers, nullptr);
}

class PlacementEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        OleInitialize(nullptr);
        System::FileName::initializeVariableList();
        plugins_ = std::make_unique<PluginHostTest::PluginFolder>();
        plugins_->add(L"window.kvx2");
        startEditor();
    }
    void TearDown() override {
        stopEditor();
        plugins_.reset();
        OleUninitialize();
    }

private:
    std::unique_ptr<PluginHostTest::PluginFolder> plugins_;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new PlacementEnvironment);

}  // namespace

namespace PlacementTest {

void restartEditor() {
    stopEditor();
    startEditor();
}

}  // namespace PlacementTest
