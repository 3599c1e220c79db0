#pragma once
// COM and OLE on the test thread, as the program's entry point sets them up (include once per
// test program); program windows register their drop targets with OLE.
#include <gtest/gtest.h>
#include <objbase.h>
#include <ole2.h>

namespace TestSupport {

class ComEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        OleInitialize(nullptr);
    }
    void TearDown() override {
        OleUninitialize();
        CoUninitialize();
    }
};

inline ::testing::Environment* const comEnvironment = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

}  // namespace TestSupport
