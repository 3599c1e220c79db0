// The services the colour, time-control and text setting windows run with, started once in the
// program's order, and the test effect filed beside the built-ins.
#include "WindowsFixture.h"
#include "common/UiTestStack.h"
#include "script/ScriptService.h"
#include "ui/setting/EffectColorSettingComponent.h"
#include "ui/setting/EffectTextSettingComponent.h"
#include "ui/setting/EffectTimeSettingComponent.h"
#include "ui/setting/SettingComponent.h"

namespace {

// Starts the services in a fixed sequence: scripts and effects first, then undo and edit, then the
// setting components. The test effects are registered in between through EffectService::current(),
// so that step has to follow the acquire of the effect service. They are filed under the names in
// WindowsFixture.h, and addObject there asks for its effect by one of them.
class WindowsEnvironment : public Test::UiTestStack {
    void acquireProgramServices(System::ServiceStack& services) override {
        services.acquire<Plugin::ScriptService>("Plugin::ScriptService");
        services.acquire<Effect::EffectService>("Effect::EffectService");
        auto& registry = Effect::EffectService::current();
        registry.registerEffect<WindowsTestEffect>(kWindowsInput, Effect::kKindInput, Effect::kMediaVideo);
        registry.registerEffect<WindowsTestEffect>(kWindowsOutput, Effect::kKindOutput, Effect::kMediaVideo);
        registry.registerEffect<TextItemTestEffect>(kWindowsTextItemInput, Effect::kKindInput, Effect::kMediaVideo);
        services.acquire<Undo::UndoService>("Undo::UndoService");
        services.acquire<Edit::EditService>("Edit::EditService");
        services.acquire<Component::SettingComponent>("Component::SettingComponent");
        services.acquire<Component::EffectColorSettingComponent>("Component::EffectColorSettingComponent");
        services.acquire<Component::EffectTimeSettingComponent>("Component::EffectTimeSettingComponent");
        services.acquire<Component::EffectTextSettingComponent>("Component::EffectTextSettingComponent");
    }
};

// Initialising this constant files the environment before main reaches RUN_ALL_TESTS. GoogleTest
// takes ownership of the object, so nothing here may delete it.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new WindowsEnvironment);

}  // namespace
