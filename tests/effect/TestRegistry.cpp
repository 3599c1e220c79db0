/*
 * Ties the effect registry's lifetime to the googletest run.
 */
#include "TestRegistry.h"

#include <gtest/gtest.h>

namespace {

class RegistryEnvironment : public ::testing::Environment {
public:
    void SetUp() override { System::Singleton<Effect::EffectService>::acquire(); }
    void TearDown() override { System::Singleton<Effect::EffectService>::release(); }
};

// Static initialisation registers this before the tests start; googletest owns and deletes the
// object.
const auto* environment = ::testing::AddGlobalTestEnvironment(new RegistryEnvironment);

}  // namespace
