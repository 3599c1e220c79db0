// An installed package uninstalled in the real program as a user does it: the Etc menu's
// "パッケージ情報", a right-click on the package's row, "アンインストール" and the confirmation
// dialog's buttons, all by real input to the started editor; then its shut-down removes the
// package's files and record and the restarted editor no longer lists it.
#include <gtest/gtest.h>
#include <commctrl.h>

#include <functional>
#include <string>

#include "common/MessagePump.h"
#include "core/File.h"
#include "core/TestFiles.h"
#include "core/Text.h"
#include "window/DialogDriver.h"

namespace {

using TestSupport::centreOf;
using TestSupport::click;
using TestSupport::key;
using TestSupport::pump;

// Answers this thread's messages (the test program's own editor windows) while it waits for
// `found` to give a window; null after `timeoutMs`.
HWND waitFor(const std::function<HWND()>& found, DWORD timeoutMs = 60000) {
    for (ULONGLONG end = GetTickCount64() + timeoutMs;;) {
        pump();
        if (HWND window = found()) return window;
        if (GetTickCount64() >= end) return nullptr;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);  // polls until the deadline
    }
}

bool waitUntil(const std::function<bool()>& done, DWORD timeoutMs = 60000) {
    return waitFor([&] { return done() ? HWND(1) : nullptr; }, timeoutMs) != nullptr;
}

// The shown top-level window of the process with the class and, when given, the caption.
HWND shownWindow(DWORD process, const wchar_t* className, const wchar_t* caption = nullptr) {
    for (HWND window : TestSupport::windowsOf(className, caption)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == process && IsWindowVisible(window)) return window;
    }
    return nullptr;
}

// The child of a window with the class and, when given, the text.
HWND childOf(HWND parent, const wchar_t* className, const wchar_t* text = nullptr) {
    struct Search {
        const wchar_t* className;
        const wchar_t* text;
        HWND found = nullptr;
    } search{className, text};
    EnumChildWindows(
        parent,
        [](HWND window, LPARAM param) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(param);
            wchar_t name[64] = {}, caption[256] = {};
            GetClassNameW(window, name, 64);
            InternalGetWindowText(window, caption, 256);
            if (wcscmp(name, s.className) != 0 || (s.text && wcscmp(caption, s.text) != 0)) return TRUE;
            s.found = window;
            return FALSE;
        },
        LPARAM(&search));
    return search.found;
}

// Starts the editor of a private install with its boxes shown as a user sees them.
bool startAttended(const std::wstring& install, PROCESS_INFORMATION& pi) {
    std::wstring saved;
    if (const wchar_t* v = _wgetenv(L"KELVRA2_UNATTENDED")) saved = v;
    _wputenv_s(L"KELVRA2_UNATTENDED", L"");
    STARTUPINFOW si{sizeof si};
    std::wstring command = L"\"" + install + L"\\kelvra2.exe\"";
    const bool started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, install.c_str(), &si, &pi);
    _wputenv_s(L"KELVRA2_UNATTENDED", saved.c_str());
    return started;
}

// The main window of the editor process once it is shown and answers messages, the boxes the
// start-up shows on the way (a device without rasterizer-ordered views warns) answered with
// their OK button.
HWND startedMainWindow(DWORD process) {
    return waitFor([process]() -> HWND {
        if (HWND box = shownWindow(process, L"#32770", L"Kelvra Tobrin2"))
            if (HWND ok = childOf(box, L"Button")) {
                click(centreOf(ok));
                waitUntil([box] { return !IsWindow(box); }, 10000);
            }
        HWND main = shownWindow(process, L"kelvra2Manager");
        DWORD_PTR answer = 0;
        return main && SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, 100, &answer) ? main : nullptr;
    }, 120000);
}

// Opens "その他" > "パッケージ情報" of the main window's menu bar as a user does: a click on the
// bar's first menu (again while the program still ignores it, as a user clicks again), the arrow
// keys to the fifth menu and its third item, Enter. Returns the list dialog, null when it did not
// come up.
HWND openPackageList(HWND main, DWORD process) {
    POINT client{0, 0};
    ClientToScreen(main, &client);
    const POINT firstMenu{client.x + 12, client.y - GetSystemMetrics(SM_CYMENU) / 2};
    bool open = false;
    for (int attempt = 0; attempt < 20 && !open; ++attempt) {
        click(firstMenu);
        open = waitFor([process] { return shownWindow(process, L"#32768"); }, 3000) != nullptr;
    }
    if (!open) return nullptr;
    for (WORD vk : {VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_DOWN, VK_DOWN, VK_RETURN}) key(vk);
    return waitFor([process] { return shownWindow(process, L"#32770", L"パッケージ情報"); }, 20000);
}

int rowCount(HWND list) { return int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }

// Right-clicks the list's first row and chooses "アンインストール", the one item of the row menu;
// returns the confirmation dialog.
HWND chooseUninstall(HWND list, DWORD process) {
    RECT header{}, view{};
    GetWindowRect(childOf(list, L"SysHeader32"), &header);
    GetWindowRect(list, &view);
    click({view.left + 40, header.bottom + 6}, true);
    HWND menu = waitFor([process] { return shownWindow(process, L"#32768"); }, 10000);
    if (!menu) return nullptr;
    click(centreOf(menu));
    return waitFor([process] { return shownWindow(process, L"#32770", L"プラグイン・スクリプトのアンインストール"); },
                   10000);
}

// The id of a running program of the install other than `except`, 0 when there is none.
DWORD otherProgram(const std::wstring& install, DWORD except) {
    for (DWORD id : programsIn(install))
        if (id != except) return id;
    return 0;
}

std::string logsOf(const std::wstring& data) {
    std::string all;
    for (const auto& e : System::File::findFiles(data + L"\\Log\\*.log", data + L"\\Log")) all += readBytes(e.path);
    return all;
}

}  // namespace

// The first answer declines and leaves everything as it was; the second uninstalls: the program
// ends, its shut-down deletes the package's files and record, and it starts again without it.
TEST(PackageUninstall, RowMenuUninstallsThePackageAcrossTheRestart) {
    const std::wstring install = makePrivateInstall(L"install-uninstall", {L"system.conf", L"style.conf", L"effect.conf"});
    ASSERT_FALSE(install.empty());
    InstallPrograms programs(install);
    const std::wstring data = install + L"\\data";
    for (const auto& e : System::File::findFiles(data + L"\\Log\\*.log", data + L"\\Log")) DeleteFileW(e.path.c_str());
    // What a run stopped half-way left would be offered back at the start.
    for (const wchar_t* left : {L"\\restart.kvp2", L"\\recover.kvp2", L"\\running.lock"}) DeleteFileW((data + left).c_str());
    writeBytes(data + L"\\kelvra2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    // The package: a filter plug-in the program loads (trusted when it was installed) and a figure.
    System::File::createDirectory(data + L"\\Plugin");
    System::File::createDirectory(data + L"\\Figure");
    System::File::createDirectory(data + L"\\Package");
    const std::wstring plugin = data + L"\\Plugin\\pkgtest.kvf2", figure = data + L"\\Figure\\pkgtest.svg";
    const std::wstring record = data + L"\\Package\\pkgtest.kv2pkg.ini";
    ASSERT_TRUE(CopyFileW((testBinFolder() + L"\\plugin-dlls\\invert.kvf2").c_str(), plugin.c_str(), FALSE));
    writeBytes(figure, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"/>");
    writeBytes(record, "[files]\r\n0=Plugin\\pkgtest.kvf2\r\n1=Figure\\pkgtest.svg\r\n");
    writeBytes(data + L"\\module.ini", "[pkgtest.kvf2]\r\ntrust=1\r\n");

    PROCESS_INFORMATION first{};
    ASSERT_TRUE(startAttended(install, first));
    HWND main = startedMainWindow(first.dwProcessId);
    ASSERT_NE(main, nullptr) << "the main window never appeared";
    HWND dialog = openPackageList(main, first.dwProcessId);
    ASSERT_NE(dialog, nullptr) << "no package list";
    HWND list = childOf(dialog, L"SysListView32");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(rowCount(list), 1);

    // "アンインストールしない" closes the question; the list and the program stay, the files too.
    HWND confirm = chooseUninstall(list, first.dwProcessId);
    ASSERT_NE(confirm, nullptr) << "no uninstall question";
    HWND decline = childOf(confirm, L"Button", L"アンインストールしない");
    ASSERT_NE(decline, nullptr);
    click(centreOf(decline));
    EXPECT_TRUE(waitUntil([confirm] { return !IsWindow(confirm); }, 10000));
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(WaitForSingleObject(first.hProcess, 0), DWORD(WAIT_TIMEOUT));
    EXPECT_TRUE(fileExists(plugin) && fileExists(figure) && fileExists(record));

    // Confirmed: the program ends and starts again.
    confirm = chooseUninstall(list, first.dwProcessId);
    ASSERT_NE(confirm, nullptr) << "no uninstall question";
    HWND accept = childOf(confirm, L"Button", L"このプラグイン・スクリプトをアンインストールする");
    ASSERT_NE(accept, nullptr);
    click(centreOf(accept));
    const DWORD firstId = first.dwProcessId;
    waitUntil([&first] { return WaitForSingleObject(first.hProcess, 0) == WAIT_OBJECT_0; });
    EXPECT_EQ(waitForExit(first), 0u);
    DWORD secondId = 0;
    ASSERT_TRUE(waitUntil([&] { return (secondId = otherProgram(install, firstId)) != 0; }))
        << "the program did not start again";

    EXPECT_FALSE(fileExists(plugin));
    EXPECT_FALSE(fileExists(figure));
    EXPECT_FALSE(fileExists(record));
    // The restarted program lists no package.
    main = startedMainWindow(secondId);
    ASSERT_NE(main, nullptr);
    const std::string log = logsOf(data);
    EXPECT_NE(log.find("[Plugin::ModuleService::executeUninstallPackage] uninstall : pkgtest.kv2pkg.zip"), std::string::npos)
        << log;
    EXPECT_NE(log.find("remove : " + System::toUtf8(plugin)), std::string::npos) << log;
    // The second run was started with "-restart" and reopened the project the first left in its
    // restart file.
    EXPECT_NE(log.find("[Edit::EditService::parseCommandLine] option : restart"), std::string::npos) << log;
    EXPECT_NE(log.find("load project file : " + System::toUtf8(data + L"\\restart.kvp2")), std::string::npos) << log;

    dialog = openPackageList(main, secondId);
    ASSERT_NE(dialog, nullptr) << "no package list after the restart";
    list = childOf(dialog, L"SysListView32");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(rowCount(list), 0);
}
