// The services the window framework needs, started once in the program's start-up order.
#include "common/UiTestStack.h"

namespace {

const auto* const environment = ::testing::AddGlobalTestEnvironment(new Test::UiTestStack);

}  // namespace
