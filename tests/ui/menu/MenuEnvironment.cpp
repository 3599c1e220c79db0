// The editor's services started as the program starts them (the windows and the five menus of
// the menu bar included), once for the whole test program.
#include <gtest/gtest.h>
#include <ole2.h>

#include <memory>
#include <vector>

#include "app/ServiceLists.h"
#include "core/ServiceStack.h"
#include "ui/tools/ExplorerComponent.h"

namespace {

class MenuEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        OleInitialize(nullptr);
        System::acquireEditorServices(services_, explorers_);
    }
    void TearDown() override {
        services_.releaseAll();
        OleUninitialize();
    }

private:
    System::ServiceStack services_;  // released newest first
    std::vector<std::unique_ptr<Component::ExplorerComponent>> explorers_;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new MenuEnvironment);

}  // namespace
