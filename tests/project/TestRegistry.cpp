// The effect registry of the test run, with the test effects filed beside the built-ins.
#include <gtest/gtest.h>

#include "ProjectFixtures.h"
#include "core/Singleton.h"

namespace {

class RegistryEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Has to come before current(), and is paired with the release in TearDown.
        System::Singleton<Effect::EffectService>::acquire();
        auto& registry = Effect::EffectService::current();
        // One class stands for three effects, told apart by the name and kind given here.
        registry.registerEffect<TestEffect>(kTestInput, Effect::kKindInput, Effect::kMediaVideo);
        registry.registerEffect<TestEffect>(kTestOutput, Effect::kKindOutput, Effect::kMediaVideo);
        registry.registerEffect<TestEffect>(kTestFilter, Effect::kKindFilter, Effect::kMediaVideo);
        registry.registerEffect<AllItemsEffect>();
        registry.registerEffect<TestMovieInput>();
        registry.registerEffect<TestPosition>();
    }
    void TearDown() override { System::Singleton<Effect::EffectService>::release(); }
};

// The initializer runs before main, so the environment is known when the tests start. GoogleTest
// owns the object and deletes it.
const auto* environment = ::testing::AddGlobalTestEnvironment(new RegistryEnvironment);

}  // namespace
