// The services the timeline window needs, started once in the program's start-up order: the
// window framework's, then the input service and the effect registry.
#include "common/UiTestStack.h"
#include "effect/EffectService.h"

namespace {

class UiEnvironment : public Test::UiTestStack {
    void acquireProgramServices(System::ServiceStack& services) override {
        acquireInputService(services);
        services.acquire<Effect::EffectService>("Effect::EffectService");
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new UiEnvironment);

}  // namespace
