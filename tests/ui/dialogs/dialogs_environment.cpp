// The services the tool dialogs need, started once in the program's start-up order: the window
// framework's, the translation service, then the input service and the effect registry for the edit service.
#include "common/UiTestStack.h"
#include "core/TranslateService.h"
#include "effect/EffectService.h"

namespace {

class DialogsEnvironment : public Test::UiTestStack {
    void acquireAfterSettings(System::ServiceStack& services) override {
        services.acquire<Translate::TranslateService>("Translate::TranslateService");
    }
    void acquireProgramServices(System::ServiceStack& services) override {
        acquireInputService(services);
        services.acquire<Effect::EffectService>("Effect::EffectService");
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new DialogsEnvironment);

}  // namespace
