// The real program asked to restart: it saves the restart file, starts itself again with
// "-restart", and the new run reopens the project and deletes the file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/EventService.h"
#include "core/File.h"
#include "core/IniFile.h"
#include "core/ModalRecord.h"
#include "core/TestFiles.h"
#include "core/Text.h"

namespace {

std::string logsOf(const std::wstring& install) {
    std::string all;
    for (const auto& e : System::File::findFiles(install + L"\\data\\Log\\*.log", install + L"\\data\\Log"))
        all += readBytes(e.path);
    return all;
}

// The question a close asks about a project that differs from its file.
const std::string kSaveQuestion = System::toUtf8(L"プロジェクトを保存しますか？");

// The caption of another process's main window once it marks a modified project (the start-up
// may still be loading it), or as it stands after 30 s.
std::wstring shownTitle(HWND window) {
    wchar_t text[256] = {};
    for (int waited = 0; waited < 30000; waited += 50) {
        InternalGetWindowText(window, text, 256);
        if (std::wstring_view(text).ends_with(L'*')) break;
        Sleep(50);
    }
    return text;
}

}  // namespace

TEST(RestartProgram, RestartReopensTheProjectOfTheCommandLine) {
    std::wstring install = makePrivateInstall(L"install-restart", {L"system.conf", L"style.conf", L"effect.conf"});
    ASSERT_FALSE(install.empty());
    InstallPrograms programs(install);
    std::wstring data = install + L"\\data";
    for (const auto& e : System::File::findFiles(data + L"\\Log\\*.log", data + L"\\Log")) DeleteFileW(e.path.c_str());
    writeBytes(data + L"\\kelvra2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    std::wstring project = data + L"\\start.kvp2";
    writeBytes(project, "[project]\r\nfile=" + System::toUtf8(project) + "\r\n[scene.0]\r\nscene=0\r\nname=起動\r\n"
               "video.width=640\r\nvideo.height=360\r\nvideo.rate=24\r\nvideo.scale=1\r\n");
    std::wstring restartFile = data + L"\\restart.kvp2";
    DeleteFileW(restartFile.c_str());

    // The restarted project lives only in the restart file until it is saved: closing it asks,
    // and "No" lets it go. Each start first warns that this device lacks rasterizer-ordered
    // views (OK); the answers left reach the second run through the first's environment.
    ModalRecord boxes(L"restart_boxes.txt");
    _putenv_s("KELVRA2_MODAL_ANSWERS", "1,1,7");
    STARTUPINFOW si{sizeof si};
    PROCESS_INFORMATION pi{};
    std::wstring command = L"\"" + install + L"\\kelvra2.exe\" \"" + project + L"\" -Restart";
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, install.c_str(), &si, &pi));
    const DWORD first = pi.dwProcessId;
    HWND window = findEditorWindow(first, 0);
    ASSERT_NE(window, nullptr) << "the main window never appeared";
    PostMessageW(window, WM_USER, Event::EventService::kCommandRestart, 0);
    EXPECT_EQ(waitForExit(pi), 0u);

    HWND second = findEditorWindow(0, first);
    ASSERT_NE(second, nullptr) << "the program did not start again";
    DWORD secondId = 0;
    GetWindowThreadProcessId(second, &secondId);
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, secondId);
    ASSERT_NE(process, nullptr);
    // The title marks the restarted project as differing from its file.
    EXPECT_EQ(shownTitle(second), L"start.kvp2*");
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
    _putenv_s("KELVRA2_MODAL_ANSWERS", "");  // the record stays set: the next test's first start may warn
    EXPECT_NE(boxes.boxes().find(kSaveQuestion), std::string::npos) << boxes.boxes();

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

namespace {

// Makes the user-interface thread of another process fault where it stands: its next
// instruction is taken from an address nothing is mapped at, as a wild call would.
bool faultUserInterfaceThread(HWND window) {
    const DWORD threadId = GetWindowThreadProcessId(window, nullptr);
    HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_SET_CONTEXT, FALSE, threadId);
    if (!thread) return false;
    bool set = false;
    if (SuspendThread(thread) != DWORD(-1)) {
        CONTEXT context{};
        context.ContextFlags = CONTEXT_CONTROL;
        if (GetThreadContext(thread, &context)) {
            context.Rip = 0x10;
            set = SetThreadContext(thread, &context) != FALSE;
        }
        ResumeThread(thread);
    }
    CloseHandle(thread);
    PostMessageW(window, WM_NULL, 0, 0);  // wakes the thread if it waits for messages
    return set;
}

// Whether the editor's message loop runs (start-up, with its project and restore, is over).
bool messageLoopRuns(HWND window) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &result) != 0;
}

// Starts the editor of `install` again, takes what it offers to recover (OK to the start's device
// warning, OK to the recovery question) and kills it once it shows the recovered project,
// marked modified, without a backup of its own. Returns the boxes it showed.
std::string restartRecoverAndKill(const std::wstring& install, const wchar_t* record) {
    ModalRecord boxes(record);
    _putenv_s("KELVRA2_MODAL_ANSWERS", "1,1");
    STARTUPINFOW si{sizeof si};
    PROCESS_INFORMATION pi{};
    std::wstring command = L"\"" + install + L"\\kelvra2.exe\"";
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, install.c_str(), &si, &pi)) {
        ADD_FAILURE() << "the program could not be started again";
        return {};
    }
    HWND window = findEditorWindow(pi.dwProcessId, 0);
    EXPECT_NE(window, nullptr) << "the program did not start again";
    if (window) {
        EXPECT_TRUE(shownTitle(window).ends_with(L'*'));
        EXPECT_TRUE(messageLoopRuns(window));  // the start-up that restored it is over
    }
    TerminateProcess(pi.hProcess, 9);
    EXPECT_EQ(waitForExit(pi), 9u);
    _putenv_s("KELVRA2_UNATTENDED", "");
    _putenv_s("KELVRA2_MODAL_ANSWERS", "");
    const std::string shown = boxes.boxes();
    EXPECT_NE(shown.find(System::toUtf8(L"前回アプリケーションが正常に終了しませんでした")), std::string::npos) << shown;
    return shown;
}

// Starts the editor of `install` again, takes what it offers to recover (OK to the start's device
// warning, OK to the recovery question), closes it without saving and returns the boxes it
// showed. The recovered project is marked modified, so the close asked first.
std::string restartRecoverAndClose(const std::wstring& install, const wchar_t* record) {
    ModalRecord boxes(record);
    _putenv_s("KELVRA2_MODAL_ANSWERS", "1,1,7");
    STARTUPINFOW si{sizeof si};
    PROCESS_INFORMATION pi{};
    std::wstring command = L"\"" + install + L"\\kelvra2.exe\"";
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, install.c_str(), &si, &pi)) {
        ADD_FAILURE() << "the program could not be started again";
        return {};
    }
    HWND window = findEditorWindow(pi.dwProcessId, 0);
    EXPECT_NE(window, nullptr) << "the program did not start again";
    DWORD waited = WAIT_TIMEOUT;
    if (window) {
        EXPECT_TRUE(messageLoopRuns(window));
        for (int i = 0; i < 40 && waited != WAIT_OBJECT_0; ++i) {
            PostMessageW(window, WM_CLOSE, 0, 0);
            waited = WaitForSingleObject(pi.hProcess, 500);
        }
    }
    if (waited != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    EXPECT_EQ(waitForExit(pi), 0u);
    _putenv_s("KELVRA2_UNATTENDED", "");
    _putenv_s("KELVRA2_MODAL_ANSWERS", "");
    const std::string shown = boxes.boxes();
    EXPECT_NE(shown.find(System::toUtf8(L"前回アプリケーションが正常に終了しませんでした")), std::string::npos) << shown;
    EXPECT_NE(shown.find(kSaveQuestion), std::string::npos) << shown;
    return shown;
}

}  // namespace

// The editor's user-interface thread dies by a fault: the open project is kept as an exception
// backup and a recovery file, and the next start offers it and shows it again.
TEST(RestartProgram, FaultOnTheUserInterfaceThreadLeavesABackupTheNextStartRestores) {
    std::wstring install = makePrivateInstall(L"install-fault", {L"system.conf", L"style.conf", L"effect.conf"});
    ASSERT_FALSE(install.empty());
    InstallPrograms programs(install);
    std::wstring data = install + L"\\data";
    // What an earlier run stopped half-way left (a backup above all) would count as this run's.
    for (auto [folder, files] : {std::pair{L"\\Log", L"\\*.log"}, std::pair{L"\\Backup", L"\\*.kvp2"}})
        for (const auto& e : System::File::findFiles(data + folder + files, data + folder)) DeleteFileW(e.path.c_str());
    const std::wstring recover = data + L"\\recover.kvp2";
    DeleteFileW(recover.c_str());
    writeBytes(data + L"\\kelvra2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    std::wstring project = data + L"\\work.kvp2";
    writeBytes(project, "[project]\r\nfile=" + System::toUtf8(project) + "\r\n[scene.0]\r\nscene=0\r\nname=作業中\r\n"
               "video.width=640\r\nvideo.height=360\r\nvideo.rate=24\r\nvideo.scale=1\r\n");

    STARTUPINFOW si{sizeof si};
    PROCESS_INFORMATION pi{};
    std::wstring command = L"\"" + install + L"\\kelvra2.exe\" \"" + project + L"\"";
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, install.c_str(), &si, &pi));
    HWND window = findEditorWindow(pi.dwProcessId, 0);
    ASSERT_NE(window, nullptr) << "the main window never appeared";
    ASSERT_TRUE(messageLoopRuns(window));
    // The fault is made while the thread waits for input: stopped inside a drawing call of the
    // system's graphics driver it would not come back to take the faulting address.
    // On a loaded machine the thread can still be stopped where the changed context is never
    // taken up; while its message loop still answers after a while, the fault is made again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        ASSERT_EQ(WaitForInputIdle(pi.hProcess, 30000), 0u);
        ASSERT_TRUE(faultUserInterfaceThread(window));
        if (WaitForSingleObject(pi.hProcess, 15000) == WAIT_OBJECT_0) break;
        if (!messageLoopRuns(window)) break;  // in its fault handler
    }
    EXPECT_EQ(waitForExit(pi), DWORD(EXCEPTION_ACCESS_VIOLATION));

    auto backups = System::File::findFiles(data + L"\\Backup\\ExceptionBackup_*.kvp2", data + L"\\Backup");
    ASSERT_EQ(backups.size(), 1u);
    const std::string saved = readBytes(backups[0].path);
    EXPECT_NE(saved.find("name=" + System::toUtf8(L"作業中")), std::string::npos) << saved;
    EXPECT_EQ(readBytes(recover), saved);
    DeleteFileW(project.c_str());  // only the recovery file can bring the scene back

    // The next start asks (OK is the default answer) and shows the recovered project.
    restartRecoverAndClose(install, L"fault_restart_boxes.txt");
    const std::string log = logsOf(install);
    EXPECT_NE(log.find("load project file : " + System::toUtf8(recover)), std::string::npos) << log;
    EXPECT_NE(log.find("[Edit::EditService::loadProject] set current scnene [" + System::toUtf8(L"作業中") + "](0)"),
              std::string::npos)
        << log;
    EXPECT_FALSE(fileExists(recover));
    DeleteFileW(backups[0].path.c_str());

    // That run started without layout settings (the first one never ended normally): every
    // window took its first-start placement from the program's table and stored it at the end.
    // The shown windows of an area share it out among themselves, so only the hidden ones and
    // the preview, alone in its area, keep their rectangles as the table gives them.
    System::IniFile settings;
    ASSERT_TRUE(settings.loadFile(data + L"\\kelvra2.ini"));
    struct Placement {
        const char* section;
        float left, top, right, bottom;
        int area, hide;
    } placements[] = {
        {"Window.explorer:1", 0, 0, 0.2f, 0.7f, 0, 0},      {"Window.scene.list", 0, 0.7f, 0.2f, 1, 0, 0},
        {"Window.object.list", 0.8f, 0, 1, 0.3f, 1, 0},     {"Window.setting", 0.8f, 0.3f, 1, 0.7f, 1, 0},
        {"Window.setting.color", 0.8f, 0.7f, 1, 1, 1, 1},   {"Window.preview", 0.2f, 0, 0.8f, 0.7f, 2, 0},
        {"Window.edit", 0.2f, 0.7f, 0.5f, 1, 3, 0},         {"Window.setting.time", 0.5f, 0.7f, 0.8f, 1, 3, 1},
        {"Window.setting.text", 0.5f, 0.7f, 0.8f, 1, 3, 1}, {"Window.layer.setting", 0.5f, 0.7f, 0.8f, 1, 3, 1},
        {"Window.log", 0, 0.7f, 1, 1, 4, 1},                {"Window.system.info", 0, 0.7f, 1, 1, 4, 1},
    };
    for (const Placement& p : placements) {
        System::IniFile::SectionRef in = settings.getSection(p.section);
        ASSERT_TRUE(in.exists()) << p.section;
        EXPECT_EQ(in.getValue("area").toInt(), p.area) << p.section;
        EXPECT_EQ(in.getValue("hide").toInt(), p.hide) << p.section;
        if (!p.hide && std::string(p.section) != "Window.preview") continue;
        // The preview may give the settings column beside it the few pixels its values need.
        const float slack = std::string(p.section) == "Window.preview" ? 0.01f : 1e-4f;
        EXPECT_NEAR(in.getValue("left").toFloat(), p.left, slack) << p.section;
        EXPECT_NEAR(in.getValue("top").toFloat(), p.top, slack) << p.section;
        EXPECT_NEAR(in.getValue("right").toFloat(), p.right, slack) << p.section;
        EXPECT_NEAR(in.getValue("bottom").toFloat(), p.bottom, slack) << p.section;
    }
}

// The editor is killed (no fault handling, no recovery callback) after it wrote an automatic
// backup: the next start finds the run unclosed, offers the backup, newer than the project file,
// with the recovery question, and shows it; killed again unsaved, the start after offers it again.
TEST(RestartProgram, HardKillAfterABackupOffersTheBackupAtTheNextStart) {
    std::wstring install = makePrivateInstall(L"install-kill", {L"system.conf", L"style.conf", L"effect.conf"});
    ASSERT_FALSE(install.empty());
    InstallPrograms programs(install);
    std::wstring data = install + L"\\data";
    for (auto [folder, files] : {std::pair{L"\\Log", L"\\*.log"}, std::pair{L"\\Backup", L"\\*.kvp2"}})
        for (const auto& e : System::File::findFiles(data + folder + files, data + folder)) DeleteFileW(e.path.c_str());
    DeleteFileW((data + L"\\recover.kvp2").c_str());
    // The first automatic backup falls due at the first minute's tick: the project's load counts
    // as an edit.
    writeBytes(data + L"\\kelvra2.ini", "[Logger]\r\nFileLogLevel=2\r\n[Edit]\r\nAutoBackupInterval=1\r\n");
    std::wstring project = data + L"\\killed.kvp2";
    writeBytes(project, "[project]\r\nfile=" + System::toUtf8(project) + "\r\n[scene.0]\r\nscene=0\r\nname=強制終了\r\n"
               "video.width=640\r\nvideo.height=360\r\nvideo.rate=24\r\nvideo.scale=1\r\n");

    // Neither run may wait on a box (the test before may have left no record file set).
    ModalRecord firstBoxes(L"kill_start_boxes.txt");
    STARTUPINFOW si{sizeof si};
    PROCESS_INFORMATION pi{};
    std::wstring command = L"\"" + install + L"\\kelvra2.exe\" \"" + project + L"\"";
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, install.c_str(), &si, &pi));
    ASSERT_NE(findEditorWindow(pi.dwProcessId, 0), nullptr) << "the main window never appeared";
    std::vector<System::File::Entry> backups;
    for (int i = 0; i < 360 && backups.empty(); ++i) {  // the tick comes a minute after the start
        Sleep(500);
        backups = System::File::findFiles(data + L"\\Backup\\AutoBackup_*.kvp2", data + L"\\Backup");
    }
    ASSERT_EQ(backups.size(), 1u) << "no automatic backup was written";
    // Killed once the backup is complete: its log line follows the write.
    for (int i = 0; i < 100 && logsOf(install).find("save project file : " + System::toUtf8(backups[0].path)) ==
                                   std::string::npos; ++i)
        Sleep(100);
    Sleep(500);
    TerminateProcess(pi.hProcess, 9);
    EXPECT_EQ(waitForExit(pi), 9u);
    EXPECT_FALSE(fileExists(data + L"\\recover.kvp2"));
    // A first start has nothing to recover.
    EXPECT_EQ(firstBoxes.boxes().find(System::toUtf8(L"前回アプリケーションが正常に終了しませんでした")), std::string::npos)
        << firstBoxes.boxes();

    // The recovered project, still unsaved, is killed again before a backup of its own falls due:
    // the start after it offers the same backup again.
    restartRecoverAndKill(install, L"kill_restart_boxes.txt");
    EXPECT_EQ(System::File::findFiles(data + L"\\Backup\\AutoBackup_*.kvp2", data + L"\\Backup").size(), 1u);
    restartRecoverAndClose(install, L"kill_again_boxes.txt");
    const std::string log = logsOf(install);
    const std::string restored = "load project file : " + System::toUtf8(backups[0].path);
    const size_t first = log.find(restored);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find(restored, first + 1), std::string::npos) << log;
    EXPECT_NE(log.find("[Edit::EditService::loadProject] set current scnene [" + System::toUtf8(L"強制終了") + "](0)"),
              std::string::npos)
        << log;
    // That run closed: the start after it asks nothing.
    EXPECT_FALSE(fileExists(data + L"\\running.lock"));
    for (const auto& e : System::File::findFiles(data + L"\\Backup\\*.kvp2", data + L"\\Backup")) DeleteFileW(e.path.c_str());
    DeleteFileW(project.c_str());
}
