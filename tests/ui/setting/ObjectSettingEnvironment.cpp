// The services the object setting window runs with, started once in the program's order, and
// the test effects filed beside the built-ins.
#include "ObjectSettingFixture.h"
#include "common/UiTestStack.h"
#include "project/EditService.h"
#include "project/UndoService.h"
#include "script/ScriptService.h"
#include "ui/setting/SettingComponent.h"

namespace {

// Brings up the services the setting window tests reach through singletons, then registers the
// test effects under the names that addObject and showInput later look up. Registration sits
// between acquiring the effect service and the undo, edit and setting services, so the effects are
// known before the window component exists.
class ObjectSettingEnvironment : public Test::UiTestStack {
    void acquireProgramServices(System::ServiceStack& services) override {
        acquireInputService(services);
        services.acquire<Plugin::ScriptService>("Plugin::ScriptService");
        services.acquire<Effect::EffectService>("Effect::EffectService");
        auto& registry = Effect::EffectService::current();
        registry.registerEffect<SettingTestEffect>(kSettingInput, Effect::kKindInput, Effect::kMediaVideo);
        registry.registerEffect<SettingTestEffect>(kSettingOutput, Effect::kKindOutput, Effect::kMediaVideo);
        registry.registerEffect<SettingTestEffect>(kSettingFilter, Effect::kKindFilter, Effect::kMediaVideo);
        // Same class as kSettingFilter under a second name, so a test can show that an edit
        // reaches selected objects with the same effect but not those whose effect differs only by
        // name.
        registry.registerEffect<SettingTestEffect>(kSettingFilter2, Effect::kKindFilter, Effect::kMediaVideo);
        // Audio only: pasted onto a video object it is left out, while the filter for both media
        // is kept.
        registry.registerEffect<SettingTestEffect>(kSettingAudioFilter, Effect::kKindFilter, Effect::kMediaAudio);
        registry.registerEffect<SettingTestEffect>(kSettingBothFilter, Effect::kKindFilter, Effect::kMediaBoth);
        registry.registerEffect<SettingTestEffect>(kSettingEscape, Effect::kKindFilter, Effect::kMediaVideo);
        registry.registerEffect<RowTestEffect>(kSettingRows, Effect::kKindFilter, Effect::kMediaVideo);
        registry.registerEffect<GroupedTestEffect>(kSettingGrouped, Effect::kKindFilter, Effect::kMediaVideo);
        registry.registerEffect<FolderTestEffect>(kSettingFolder, Effect::kKindFilter, Effect::kMediaVideo);
        registry.registerEffect<SettingTestEffect>(kSettingCamera, Effect::kKindControl, Effect::kMediaCamera);
        registry.registerEffect<SettingTestEffect>(kSettingCameraFilter, Effect::kKindFilter, Effect::kMediaCamera);
        services.acquire<Undo::UndoService>("Undo::UndoService");
        services.acquire<Edit::EditService>("Edit::EditService");
        services.acquire<Component::SettingComponent>("Component::SettingComponent");
    }
};

// The initializer runs before main, which registers the environment ahead of RUN_ALL_TESTS;
// GoogleTest owns the object and deletes it, so nothing here may.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new ObjectSettingEnvironment);

}  // namespace
