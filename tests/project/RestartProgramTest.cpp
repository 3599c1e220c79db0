// The real program asked to restart: it saves the restart file, starts itself again with
// "-restart", and the new run reopens the project and deletes the file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/EventService.h"
#include "core/File.h"
#include "core/TestFiles.h"
#include "core/Text.h"

namespace {

// Whether the process is the editor (other test programs open main windows of the same class).
bool isEditor(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return false;
    wchar_t path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    bool editor = QueryFullProcessImageNameW(process, 0, path, &size) && std::wstring(path).ends_with(L"\\kelvra2.exe");
    CloseHandle(process);
    return editor;
}

// The visible main window of an editor process other than `except`, or of `only`; null after 15 s.
HWND findMainWindow(DWORD only, DWORD except) {
    for (int i = 0; i < 300; ++i) {
        for (HWND w = FindWindowExW(nullptr, nullptr, L"kelvra2Manager", nullptr); w;
             w = FindWindowExW(nullptr, w, L"kelvra2Manager", nullptr)) {
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            if ((only ? pid == only : pid != except && isEditor(pid)) && IsWindowVisible(w)) return w;
        }
        Sleep(50);
    }
    return nullptr;
}

std::string logsOf(const std::wstring& install) {
    std::string all;
    for (const auto& e : System::File::findFiles(install + L"\\data\\Log\\*.log", install + L"\\data\\Log"))
        all += readBytes(e.path);
    return all;
}

}  // namespace

TEST(RestartProgram, RestartReopensTheProjectOfTheCommandLine) {
    std::wstring install = makePrivateInstall(L"install-restart", {L"system.conf", L"style.conf", L"effect.conf"});
    ASSERT_FALSE(install.empty());
    std::wstring data = install + L"\\data";
    for (const auto& e : System::File::findFiles(data + L"\\Log\\*.log", data + L"\\Log")) DeleteFileW(e.path.c_str());
    writeBytes(data + L"\\kelvra2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    std::wstring project = data + L"\\start.kvp2";
    writeBytes(project, "[project]\r\nfile=" + System::toUtf8(project) + "\r\n[scene.0]\r\nscene=0\r\nname=起動\r\n"
               "video.width=640\r\nvideo.height=360\r\nvideo.rate=24\r\nvideo.scale=1\r\n");
    std::wstring restartFile = data + L"\\restart.kvp2";
    DeleteFileW(restartFile.c_str());

    STARTUPINFOW si{sizeof si};
    PROCESS_INFORMATION pi{};
    std::wstring command = L"\"" + install + L"\\kelvra2.exe\" \"" + project + L"\" -Restart";
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, install.c_str(), &si, &pi));
    const DWORD first = pi.dwProcessId;
    HWND window = findMainWindow(first, 0);
    ASSERT_NE(window, nullptr) << "the main window never appeared";
    PostMessageW(window, WM_USER, Event::EventService::kCommandRestart, 0);
    EXPECT_EQ(waitForExit(pi), 0u);

    HWND second = findMainWindow(0, first);
    ASSERT_NE(second, nullptr) << "the program did not start again";
    DWORD secondId = 0;
    GetWindowThreadProcessId(second, &secondId);
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, secondId);
    ASSERT_NE(process, nullptr);
    // A close while the restart file still loads is ignored like any input, so it is asked again,
    // as a user would click again.
    DWORD waited = WAIT_TIMEOUT;
    for (int i = 0; i < 40 && waited != WAIT_OBJECT_0; ++i) {
        PostMessageW(second, WM_CLOSE, 0, 0);
        waited = WaitForSingleObject(process, 500);
    }
    EXPECT_EQ(waited, WAIT_OBJECT_0) << "the restarted program did not close";
    if (waited != WAIT_OBJECT_0) TerminateProcess(process, 1);
    CloseHandle(process);

    std::string log = logsOf(install);
    // "-Restart" is no option: the first run opened the project of its command line.
    EXPECT_NE(log.find("[Edit::EditService::parseCommandLine] project : "), std::string::npos) << log;
    EXPECT_NE(log.find("[Edit::EditService::parseCommandLine] option : restart"), std::string::npos) << log;
    EXPECT_NE(log.find("save project file : " + System::toUtf8(restartFile)), std::string::npos) << log;
    EXPECT_NE(log.find("load project file : " + System::toUtf8(restartFile)), std::string::npos) << log;
    // Both runs show the project's scene: the first from the command line, the second from the
    // restart file.
    std::string shown = "[Edit::EditService::loadProject] set current scnene [" + System::toUtf8(L"起動") + "](0)";
    size_t at = log.find(shown);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_NE(log.find(shown, at + 1), std::string::npos) << log;
    EXPECT_FALSE(fileExists(restartFile));
    DeleteFileW(project.c_str());
}
