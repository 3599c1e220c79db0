#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "LogCapture.h"
#include "core/File.h"
#include "core/FileName.h"
#include "core/Text.h"

using namespace System;

namespace {

std::vector<std::wstring> logFiles() {
    std::vector<std::wstring> names;
    auto files = File::findFiles(L"%Log%\\*.log", L"%Log%");
    for (const auto* e : File::sortFileList(files)) names.push_back(e->path);
    return names;
}

void clearLogFolder() {
    for (const auto& f : logFiles()) DeleteFileW(f.c_str());
}

std::string readAll(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(Log, LineFormat) {
    std::string line = Log::formatLine(Log::typeWarn, "Edit::EditCommand::splitObject", "split 3");
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(\[\d\d/\d\d \d\d:\d\d:\d\d\] \[WARN\] \[Edit::EditCommand::splitObject\] split 3\n)")))
        << line;
    // A message too long for a line of 1023 bytes goes on over further lines marked as continued,
    // each within the bound and ending in a line feed; nothing of it is lost.
    const std::string huge = std::string(2000, 'x') + "\n" + std::string(1500, 'y');
    const std::string lines = Log::formatLine(Log::typeInfo, "P", huge.c_str());
    std::string joined;
    int continued = 0;
    std::istringstream in(lines);
    for (std::string one; std::getline(in, one);) {
        EXPECT_LE(one.size() + 1, 1023u);
        const size_t at = one.find("] [INFO] [P] ");
        ASSERT_NE(at, std::string::npos) << one;
        std::string piece = one.substr(at + 13);
        if (piece.rfind("(continued) ", 0) == 0) piece.erase(0, 12), ++continued;
        joined += piece;
    }
    EXPECT_EQ(lines.back(), '\n');
    EXPECT_EQ(continued, 4);  // the x run takes three lines, the y run two
    EXPECT_EQ(joined, std::string(2000, 'x') + std::string(1500, 'y'));
}

TEST(Log, LevelsReachTheirOutputsAndTheFirstErrorCreatesTheFile) {
    clearLogFolder();
    LogCapture capture;
    Log::verbose("P", "quiet %d", 1);
    Log::info("P", "shown %d", 2);
    EXPECT_TRUE(logFiles().empty());
    Log::error("P", "stored %s", "3");
    Log::infoW("P", L"wide %s", L"日本語");
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("[INFO] [P] shown 2"), std::string::npos);
    EXPECT_NE(lines[1].find("[ERROR] [P] stored 3"), std::string::npos);
    EXPECT_NE(lines[2].find("[INFO] [P] wide " + toAnsi(L"日本語")), std::string::npos);

    auto files = logFiles();
    ASSERT_EQ(files.size(), 1u);
    std::wstring name = files[0].substr(files[0].rfind(L'\\') + 1);
    EXPECT_TRUE(std::regex_match(name, std::wregex(LR"(kelvra2_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d-\d{3}\.log)"))) << toAnsi(name);
    std::string content = readAll(files[0]);
    EXPECT_TRUE(std::regex_match(content, std::regex(R"(\[[^\]]+\] \[ERROR\] \[P\] stored 3\n)"))) << content;
}

TEST(Log, LineBreaksSplitViewEntries) {
    LogCapture capture;
    Log::info("P", "a\r\nb");
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("[INFO] [P] a"), std::string::npos);
    EXPECT_EQ(lines[1], "b");
    capture.clear();
    Log::info("P", "\r\n\n");
    lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[INFO] [P] "), std::string::npos);
}

TEST(Log, ViewRingLimits) {
    LogCapture capture;
    for (int i = 0; i < 201; ++i) Log::info("P", "line %d", i);
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 200u);
    EXPECT_NE(lines.front().find("line 1"), std::string::npos);
    EXPECT_NE(lines.back().find("line 200"), std::string::npos);

    capture.log->settings().maxViewLine = 0;
    uint32_t before = capture.log->viewChangeCount();
    Log::info("P", "gone");
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_EQ(capture.log->viewChangeCount(), before + 1);

    capture.log->settings().maxViewLine = 200;
    capture.log->settings().viewLogLevel = 0;
    Log::error("P", "not shown");
    EXPECT_TRUE(capture.lines().empty());
}

TEST(Log, OldFilesAreTrimmedToMaxFileNum) {
    clearLogFolder();
    for (int day = 1; day <= 6; ++day) {
        std::wstring path = FileName::expanded(L"%Log%\\kelvra2_2000-01-0" + std::to_wstring(day) + L"_00-00-00-000.log");
        File f;
        f.open(path, File::Write);
    }
    {
        LogCapture capture;
        Log::error("P", "new run");
    }
    auto files = logFiles();
    ASSERT_EQ(files.size(), 5u);
    for (int day = 1; day <= 2; ++day)
        for (const auto& f : files) EXPECT_EQ(f.find(L"2000-01-0" + std::to_wstring(day)), std::wstring::npos);
    EXPECT_NE(files.back().find(L"kelvra2_2"), std::wstring::npos);  // the new file, named by today's date
    EXPECT_EQ(files.back().find(L"2000-"), std::wstring::npos);
}

TEST(Log, MaxFileNumZeroKeepsTheOpenFile) {
    clearLogFolder();
    LogCapture capture;
    capture.log->settings().maxFileNum = 0;
    Log::error("P", "only");
    EXPECT_EQ(logFiles().size(), 1u);
}

TEST(Log, ThreadsNeverInterleaveLines) {
    clearLogFolder();
    {
        LogCapture capture;
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < 200; ++i) Log::error("Worker", "thread %d line %d", t, i);
            });
        for (auto& t : threads) t.join();
    }
    auto files = logFiles();
    ASSERT_EQ(files.size(), 1u);
    std::istringstream in(readAll(files[0]));
    std::string line;
    int count = 0;
    std::regex shape(R"(\[[^\]]+\] \[ERROR\] \[Worker\] thread \d line \d+)");
    while (std::getline(in, line)) {
        EXPECT_TRUE(std::regex_match(line, shape)) << line;
        ++count;
    }
    EXPECT_EQ(count, 800);
}

TEST(Log, NothingIsKeptWithoutTheService) {
    Log::error("P", "before");
    Singleton<Log>::Holder log;
    EXPECT_TRUE(log->viewLines().empty());
}
