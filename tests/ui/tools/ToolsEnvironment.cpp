// The services the tool windows run with, started once in the program's start-up order.
#include "common/UiTestStack.h"
#include "core/Log.h"
#include "effect/EffectService.h"
#include "project/EditService.h"
#include "project/UndoService.h"

namespace {

// Adds to the shared UI test stack the services the tool windows use: the log in the step after
// the settings, then input, effects, undo and editing, acquired in that order.
class ToolsEnvironment : public Test::UiTestStack {
    void acquireAfterSettings(System::ServiceStack& services) override {
        services.acquire<System::Log>("System::Log");
    }
    void acquireProgramServices(System::ServiceStack& services) override {
        acquireInputService(services);
        services.acquire<Effect::EffectService>("Effect::EffectService");
        services.acquire<Undo::UndoService>("Undo::UndoService");
        services.acquire<Edit::EditService>("Edit::EditService");
    }
};

// Registered during static initialization, before the tests run; GoogleTest takes ownership of the
// object.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new ToolsEnvironment);

}  // namespace
