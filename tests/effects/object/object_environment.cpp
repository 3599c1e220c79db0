// Starts the services a frame render needs once for the whole test program.
#include "common/RenderEnvironment.h"

namespace {

const auto* const environment = ::testing::AddGlobalTestEnvironment(new Test::RenderEnvironment);

}  // namespace
