#pragma once
// COM on the test thread, as the program's entry point sets it up (include once per test program).
#include <gtest/gtest.h>
#include <objbase.h>

namespace TestSupport {

class ComEnvironment : public ::testing::Environment {
public:
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE); }
    void TearDown() override { CoUninitialize(); }
};

inline ::testing::Environment* const comEnvironment = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

}  // namespace TestSupport
