/*
 * Checks the program from start to end, first inside the test process and then as a separate one.
 * The in-process runs hook the service stack to note each acquisition and release, and use the
 * same hook to make a chosen service fail or to end the message loop. Boxes go to a record file,
 * so a run needs nobody to answer them. The last test launches a private installation, closes its
 * window and reads the log and settings it leaves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "app/Application.h"
#include "core/ServiceStack.h"
#include "core/Exception.h"
#include "core/File.h"
#include "core/FileName.h"
#include "core/IniFile.h"
#include "core/Text.h"
#include "TestFiles.h"
#include "core/Dialog.h"

using namespace System;

namespace {

struct Trace {
    std::vector<std::string> acquired, released;
};

// A missing file reads as an empty text, so a run that showed no box needs no special case.
std::string readText(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the whole program in this process; failAt names the service whose construction throws,
// quitAt the service at whose acquisition the message loop is told to end at once.
int runProgram(Trace& trace, const std::string& failAt, const std::string& quitAt, const std::wstring& modalFile) {
    _wputenv_s(L"KELVRA2_UNATTENDED", modalFile.c_str());
    // Removes the record of an earlier run, whose lines would otherwise count as boxes of this
    // one.
    DeleteFileW(modalFile.c_str());
    ServiceStack::observer = [&](const char* name, bool acquiring) {
        (acquiring ? trace.acquired : trace.released).push_back(name);
        // The name is noted before the throw, so a failing service appears in acquired but not in
        // released. An empty failAt or quitAt matches no service.
        if (acquiring && name == failAt) throw makeException("Test::fail", "service failed.");
        if (acquiring && name == quitAt) PostQuitMessage(0);
    };
    int code = Application::run();
    // The observer refers to this call's parameters, so it must not outlive the call.
    ServiceStack::observer = nullptr;
    return code;
}

}  // namespace

TEST(Startup, NormalRunReleasesEverythingInReverse) {
    Trace trace;
    std::wstring modal = FileName::expanded(L"%AppData%\\modal-normal.txt");
    EXPECT_EQ(runProgram(trace, "", "Menu::MainMenu", modal), 0);
    ASSERT_EQ(trace.acquired.front(), "Setting::SettingService");
    ASSERT_EQ(trace.acquired.back(), "Menu::MainMenu");
    // Equality with the full reversed list catches a missing or repeated release as well as a
    // wrong order.
    std::vector<std::string> reversed(trace.acquired.rbegin(), trace.acquired.rend());
    EXPECT_EQ(trace.released, reversed);
    // No box was shown but the warning of a device without rasterizer-ordered views (Wine's).
    std::string boxes = readText(modal);
    EXPECT_TRUE(boxes.empty() || boxes.rfind("Kelvra Tobrin2\tD3D ROVs not supported.", 0) == 0) << boxes;
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), '\n'), boxes.empty() ? 0 : 1) << boxes;
}

TEST(Startup, ThrowFromNthServiceReleasesTheOnesBeforeNewestFirst) {
    // This first run supplies the order of the services, so the failing ones can be picked by
    // position and no list has to be kept here. It needs at least 15 names.
    Trace all;
    runProgram(all, "", "Menu::MainMenu", FileName::expanded(L"%AppData%\\modal-all.txt"));
    for (size_t n : {size_t(1), size_t(3), size_t(15), all.acquired.size()}) {
        const std::string failing = all.acquired[n - 1];
        Trace trace;
        std::wstring modal = FileName::expanded(L"%AppData%\\modal-fail.txt");
        EXPECT_NE(runProgram(trace, failing, "", modal), 0) << failing;
        EXPECT_EQ(trace.acquired.size(), n) << failing;  // nothing after the failing service
        // Takes the n - 1 services acquired before the failing one, newest first. For n = 3 these
        // are the second and then the first; for n = 1 the list is empty.
        std::vector<std::string> expected(all.acquired.rend() - long(n - 1), all.acquired.rend());
        EXPECT_EQ(trace.released, expected) << failing;
        std::string boxes = readText(modal);
        // Drops the device warning, if there is one, so the comparison below demands exactly one
        // box.
        if (boxes.rfind("Kelvra Tobrin2\tD3D ROVs not supported.", 0) == 0) boxes.erase(0, boxes.find('\n') + 1);
        EXPECT_EQ(boxes, std::string(Dialog::kExceptionCaption) +
                             "\tservice failed.\\n\\n[Place]\\nTest::fail()\n")
            << failing;
    }
}

TEST(Startup, ProgramStartsLogsAndClosesCleanly) {
    // A private installation: the program, its data folder and a settings file that lets
    // INFO lines reach the log file.
    std::wstring install = makePrivateInstall(L"install-run", {L"system.conf", L"style.conf", L"effect.conf"});
    ASSERT_FALSE(install.empty());
    InstallPrograms programs(install);
    // Logs of earlier runs have to go, since exactly one file is expected afterwards.
    for (const auto& e : File::findFiles(install + L"\\data\\Log\\*.log", install + L"\\data\\Log")) DeleteFileW(e.path.c_str());
    {
        // The block closes the stream, so the text is on disk before the program starts.
        std::ofstream ini((install + L"\\data\\kelvra2.ini").c_str(), std::ios::binary);
        ini << "[Logger]\r\nFileLogLevel=2\r\n";
    }

    STARTUPINFOW si{sizeof si};
    PROCESS_INFORMATION pi{};
    std::wstring command = L"\"" + install + L"\\kelvra2.exe\"";
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, install.c_str(), &si, &pi));
    // Naming the process keeps windows of other editors and test programs out.
    HWND window = findEditorWindow(pi.dwProcessId, 0);
    ASSERT_NE(window, nullptr) << "the main window never appeared";
    wchar_t title[64];
    GetWindowTextW(window, title, 64);
    EXPECT_STREQ(title, L"Kelvra Tobrin2");
    // Asks for an ordinary close, as a user would. The wait below has to come before reading the
    // files, because menu settings are stored during shut-down.
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(waitForExit(pi), 0u);

    auto logs = File::findFiles(install + L"\\data\\Log\\*.log", install + L"\\data\\Log");
    ASSERT_EQ(logs.size(), 1u);
    std::string log = readText(logs[0].path);
    EXPECT_NE(log.find("[INFO] [wWinMain] Application Start: Kelvra Tobrin2 2.0beta32 (2003200)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[INFO] [wWinMain] Memory: "), std::string::npos) << log;
    // Every key of the menus has a name (built in or from the shipped system.conf).
    EXPECT_EQ(log.find("invalid shortcut key code"), std::string::npos) << log;

    // The registry filed the whole catalogue; its definitions stored their menu settings at the end.
    auto count = [&](const std::string& part) {
        // Counts occurrences by searching on from one character past each hit.
        size_t n = 0;
        for (size_t p = log.find(part); p != std::string::npos; p = log.find(part, p + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("[Effect::EffectService::registerMovement] register movement ["), 9u);
    EXPECT_EQ(count("[Effect::EffectService::registerEffect] register effect ["), 85u);
    IniFile settings;
    settings.loadFile(install + L"\\data\\kelvra2.ini");
    auto hidden = settings.getSection("Effect.フィルタオブジェクト");
    EXPECT_EQ(hidden.findValue("order").text, "93");
    EXPECT_EQ(hidden.findValue("hide").text, "0");
    // Only the presence of these two keys is checked; their texts are left open.
    EXPECT_TRUE(hidden.values().count("label") && hidden.values().count("PresetExclude"));
    EXPECT_EQ(settings.getSection("Movement.移動無し").findValue("order").text, "0");
}
