// Ends a test program as soon as its results are out. Once its last thread is gone, Wine's server
// gives an exiting process about a second before it kills it; the graphics libraries' own teardown
// at exit can take longer on a loaded machine, and the killed run then reads as failed although
// every test passed. Skipping that teardown loses nothing a test checks.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

void endTestProgramNow() {
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), ::testing::UnitTest::GetInstance()->Passed() ? 0 : 1);
}

// Registered before any other exit handler, so it runs after them all.
const int quickExitRegistered = std::atexit(endTestProgramNow);

}  // namespace
