// The editor's services started as the program starts them (the windows and the five menus of
// the menu bar included), once for the whole test program.
#include <gtest/gtest.h>
#include <ole2.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/ServiceLists.h"
#include "core/ServiceStack.h"
#include "ui/tools/ExplorerComponent.h"

namespace {

class MenuEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        OleInitialize(nullptr);
        storeUserSettings();
        System::acquireEditorServices(services_, explorers_);
    }
    void TearDown() override {
        services_.releaseAll();
        OleUninitialize();
    }

private:
    // A fresh data folder gets the user settings the tests expect from start-up: Alt + left drags
    // acting as right drags.
    static void storeUserSettings() {
        wchar_t module[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, module, MAX_PATH);
        std::wstring path = module;
        path = path.substr(0, path.find_last_of(L'\\')) + L"\\data\\kelvra2.ini";
        if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return;
        std::ofstream(path.c_str(), std::ios::binary) << "[Edit]\r\nAltLeftClickToRightClick=1\r\n";
    }

    System::ServiceStack services_;  // released newest first
    std::vector<std::unique_ptr<Component::ExplorerComponent>> explorers_;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new MenuEnvironment);

}  // namespace
