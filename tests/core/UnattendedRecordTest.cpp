// The record file of an unattended run, written by several programs at once.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ModalRecord.h"
#include "TestFiles.h"
#include "core/Dialog.h"

namespace {

constexpr int kBoxesEach = 1000;

// Run only in the copies of this program that the test below starts.
TEST(UnattendedRecord, DISABLED_RecordBoxes) {
    for (int i = 0; i < kBoxesEach; ++i) Dialog::record(L"box", std::to_wstring(i));
}

// Test programs and exports running side by side may share one record file: every box that any
// of them records reaches it.
TEST(UnattendedRecord, BoxesOfProgramsRecordingAtOnceAllReachTheFile) {
    ModalRecord modal(L"modal-at-once.txt");  // the copies inherit the record file's name
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) +
                           L"\" --gtest_also_run_disabled_tests --gtest_filter=UnattendedRecord.DISABLED_RecordBoxes";
    std::vector<PROCESS_INFORMATION> programs;
    for (int p = 0; p < 4; ++p) {
        STARTUPINFOW si{sizeof si};
        si.dwFlags = STARTF_USESTDHANDLES;  // the copies' own test report stays out of this one's
        PROCESS_INFORMATION pi{};
        std::wstring line = command;
        if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            programs.push_back(pi);
    }
    ASSERT_EQ(programs.size(), 4u);
    for (auto& pi : programs) EXPECT_EQ(waitForExit(pi), 0u);
    std::string all = modal.boxes();
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 4 * kBoxesEach);
}

}  // namespace
