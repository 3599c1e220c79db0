// The services the edit preview runs with, started once in the program's order: the window
// framework's, the script runtime, the effect registry, undo, the edit service and the render workers.
#include "common/UiTestStack.h"
#include "effect/EffectService.h"
#include "project/EditService.h"
#include "project/UndoService.h"
#include "render/CacheInstance.h"
#include "render/RenderService.h"
#include "script/ScriptService.h"

namespace {

class PreviewEnvironment : public Test::UiTestStack {
    void acquireProgramServices(System::ServiceStack& services) override {
        acquireInputService(services);
        services.acquire<Cache::CacheSet>("Cache::CacheSet");
        services.acquire<Plugin::ScriptService>("Plugin::ScriptService");
        services.acquire<Effect::EffectService>("Effect::EffectService");
        services.acquire<Undo::UndoService>("Undo::UndoService");
        services.acquire<Edit::EditService>("Edit::EditService");
        services.acquire<Render::RenderService>("Render::RenderService");
    }
    void beforeRelease() override {
        if (auto* render = System::Singleton<Render::RenderService>::instance()) render->stopWorkers();
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new PreviewEnvironment);

}  // namespace
