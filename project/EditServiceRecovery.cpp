// The edit service at start and end of the program: the command line, the project shown at
// start, the crash backup with its recovery file, the resume file and the restart.
#include <windows.h>
// needs the types of windows.h
#include <shellapi.h>

#include <algorithm>
#include <atomic>

#include "core/Exception.h"
#include "core/FileName.h"
#include "core/IniFile.h"
#include "core/Log.h"
#include "core/Dialog.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "project/EditService.h"
#include "project/EditServiceRecovery.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"

namespace Edit {
namespace {

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

EditService::CommandLine EditService::parseCommandLine() { return parseCommandLine(GetCommandLineW()); }

EditService::CommandLine EditService::parseCommandLine(const wchar_t* commandLine) {
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(commandLine, &count);
    if (!args) throw System::makeLastErrorException("CommandLineToArgvW", "Edit::EditService::parseCommandLine");
    CommandLine options;
    for (int i = 1; i < count; ++i) {
        std::wstring arg = args[i];
        if (arg.empty()) continue;
        if (arg[0] != L'-') {
            if (System::FileName::getExtension(System::FileName::expanded(arg)) != L"kvp2") continue;
            options[kCommandProject] = arg;
            System::Log::infoW("Edit::EditService::parseCommandLine", L"project : %s", arg.c_str());
        } else if (arg == L"-restart") {
            options[kCommandRestart] = L"";
            System::Log::info("Edit::EditService::parseCommandLine", "option : restart");
        }
    }
    LocalFree(args);
    return options;
}

void EditService::restoreStartupProject(StartupTarget& target, CommandLine& options, int32_t editResume,
                                        const std::wstring& unclosedRunBackup) {
    std::wstring recover = System::FileName::expanded(kRecoverFile);
    if (exists(recover)) {
        if (target.askRecover()) {
            options[kCommandRestored] = L"";
            if (target.loadProject(recover, false)) {
                target.markModified();
                target.keepRecoverable(recover);
            }
        }
        DeleteFileW(recover.c_str());
    } else if (!unclosedRunBackup.empty() && target.askRecover()) {
        // Like the recovery file, the backup keeps the project's own path: saving writes the project.
        options[kCommandRestored] = L"";
        if (target.loadProject(unclosedRunBackup, false)) {
            target.markModified();
            target.keepRecoverable(unclosedRunBackup);
        }
    }
    if (options.count(kCommandRestored)) return;
    if (options.count(kCommandRestart)) {
        std::wstring restart = System::FileName::expanded(kRestartFile);
        if (exists(restart)) {
            if (target.loadProject(restart, false)) target.markModified();
            DeleteFileW(restart.c_str());
        }
        return;
    }
    if (auto it = options.find(kCommandProject); it != options.end()) {
        target.loadProject(it->second, true);
        return;
    }
    if (editResume != 0) {
        std::wstring resume = System::FileName::expanded(kResumeFile);
        if (exists(resume)) target.loadProject(resume, false);
    } else {
        target.clearProject();
    }
}

namespace {

HANDLE runningMark = INVALID_HANDLE_VALUE;
FILETIME runningMarkTime{};

// The backup a run restored and has not saved since, as its running mark names it.
std::wstring markedBackup(HANDLE mark) {
    char buffer[4096];
    DWORD read = 0;
    if (!ReadFile(mark, buffer, sizeof buffer, &read, nullptr)) return {};
    return System::fromUtf8(std::string_view(buffer, read));
}

FILETIME lastWriteTime(const std::wstring& path, bool& found) {
    WIN32_FILE_ATTRIBUTE_DATA info{};
    found = GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info) != FALSE;
    return info.ftLastWriteTime;
}

bool sameWrite(const std::wstring& a, const std::wstring& b) {
    WIN32_FILE_ATTRIBUTE_DATA first{}, second{};
    return GetFileAttributesExW(a.c_str(), GetFileExInfoStandard, &first) &&
           GetFileAttributesExW(b.c_str(), GetFileExInfoStandard, &second) &&
           CompareFileTime(&first.ftLastWriteTime, &second.ftLastWriteTime) == 0 &&
           first.nFileSizeLow == second.nFileSizeLow && first.nFileSizeHigh == second.nFileSizeHigh;
}

}  // namespace

void holdRunningMark() {
    if (runningMark != INVALID_HANDLE_VALUE) return;
    const std::wstring mark = System::FileName::expanded(EditService::kRunningFile);
    DeleteFileW(mark.c_str());  // a new file: its time is this run's start
    HANDLE held = CreateFileW(mark.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) return;
    runningMark = held;
    GetFileTime(held, nullptr, nullptr, &runningMarkTime);
}

void setRecoverableBackup(const std::wstring& path) {
    if (runningMark == INVALID_HANDLE_VALUE) return;
    const std::string text = System::toUtf8(path);
    DWORD written = 0;
    SetFilePointer(runningMark, 0, nullptr, FILE_BEGIN);
    if (!text.empty()) WriteFile(runningMark, text.data(), DWORD(text.size()), &written, nullptr);
    SetEndOfFile(runningMark);
    FlushFileBuffers(runningMark);
    // The mark's time stays this run's start: backups are compared with it.
    SetFileTime(runningMark, nullptr, nullptr, &runningMarkTime);
}

void releaseRunningMark() {
    if (runningMark == INVALID_HANDLE_VALUE) return;
    CloseHandle(runningMark);
    runningMarkTime = {};
    runningMark = INVALID_HANDLE_VALUE;
    DeleteFileW(System::FileName::expanded(EditService::kRunningFile).c_str());
}

std::wstring EditService::backupOfUnclosedRun() const {
    const std::wstring mark = System::FileName::expanded(kRunningFile);
    bool found = false;
    const FILETIME runStart = lastWriteTime(mark, found);
    if (!found) return {};
    HANDLE probe = CreateFileW(mark.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return {};  // held: that run still goes
    const std::wstring restored = markedBackup(probe);
    CloseHandle(probe);
    // Exception backups come back through the recovery file; the automatic ones of that run here.
    std::wstring newest;
    FILETIME newestTime = runStart;
    for (const std::wstring& path : backupHistory.files) {
        if (path.substr(path.rfind(L'\\') + 1).rfind(L"AutoBackup_", 0) != 0) continue;
        const FILETIME written = lastWriteTime(path, found);
        if (found && CompareFileTime(&written, &newestTime) > 0) newest = path, newestTime = written;
    }
    // Without a backup of its own, a run that restored a project and never saved it leaves the
    // backup it restored.
    if (newest.empty() && !restored.empty() &&
        std::find(backupHistory.files.begin(), backupHistory.files.end(), restored) != backupHistory.files.end()) {
        newestTime = lastWriteTime(restored, found);
        if (found) newest = restored;
    }
    if (newest.empty()) return {};
    System::IniFile backup;
    if (!backup.loadFile(newest, false, false)) return {};
    const std::wstring project =
        System::FileName::expanded(backup.getSection("project").findValue("file").toStringOr(L""));
    const FILETIME saved = lastWriteTime(project, found);
    if (found && !project.empty() && project.back() != L'\\' && CompareFileTime(&saved, &newestTime) >= 0) return {};
    System::Log::infoW("Edit::EditService::backupOfUnclosedRun", L"unclosed run backup : %s", newest.c_str());
    return newest;
}

namespace {

// The start-up restore acting on the service itself.
class ServiceTarget : public EditService::StartupTarget {
public:
    explicit ServiceTarget(EditService& service) : service_(service) {}
    bool askRecover() override {
        return Dialog::askQuestion(L"前回アプリケーションが正常に終了しませんでした\n\nプロジェクトを復元しますか？",
                                   MB_OKCANCEL | MB_DEFBUTTON1) == IDOK;
    }
    bool loadProject(const std::wstring& path, bool adoptPath) override {
        return service_.loadProject(path, false, adoptPath, false);
    }
    void clearProject() override { service_.clearProject(); }
    void markModified() override { EditService::markModified(); }
    // The recovery file is a copy of an exception backup (the copy keeps its time and size),
    // which stays after the recovery file goes.
    void keepRecoverable(const std::wstring& path) override {
        const std::wstring recover = System::FileName::expanded(EditService::kRecoverFile);
        if (path != recover) return setRecoverableBackup(path);
        for (const std::wstring& backup : service_.backupHistory.files)
            if (backup.substr(backup.rfind(L'\\') + 1).rfind(L"ExceptionBackup_", 0) == 0 && sameWrite(backup, recover))
                return setRecoverableBackup(backup);
    }

private:
    EditService& service_;
};

// Both the system's error reporting and the program's own fault handling may reach the
// recovery of one dying process; the first one writes the files.
std::atomic<bool> recovered{false};

void recoverOnce() {
    if (recovered.exchange(true)) return;
    auto* service = System::Singleton<EditService>::instance();
    if (!service) return;
    try {
        service->applicationRecovery();
    } catch (...) {
        // the process is ending; nothing more can be done
    }
}

LPTOP_LEVEL_EXCEPTION_FILTER previousFaultFilter = nullptr;

// A fault no frame handles (an access violation on the user-interface thread, say) ends the
// process; the system's recovery callback may never run then, so the backup is written here,
// on the faulting thread, before the system's own handling goes on.
LONG WINAPI unhandledFault(EXCEPTION_POINTERS* pointers) {
    recoverOnce();
    return previousFaultFilter ? previousFaultFilter(pointers) : EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

// Runs on a thread of the system's error reporting while the user-interface thread is stopped
// or dead: it touches neither the backup timer (a timer of that thread) nor any lock.
DWORD WINAPI recoveryCallback(PVOID) {
    recoverOnce();
    ApplicationRecoveryFinished(TRUE);
    return 0;
}

void EditService::applicationBegin() {
    CommandLine options = parseCommandLine();
    ServiceTarget target(*this);
    const std::wstring unclosed = backupOfUnclosedRun();
    holdRunningMark();
    restoreStartupProject(target, options, settings_.editResume, unclosed);

    projectHistory.max = std::clamp(settings_.historyFileMax, 0, 100);
    backupHistory.max = std::clamp(settings_.autoBackupFileMax, 0, 100);
    projectHistory.trim();
    backupHistory.trim();
    startBackupTimer();

    HRESULT hr = RegisterApplicationRecoveryCallback(&recoveryCallback, nullptr, 5000, 0);
    if (FAILED(hr))
        throw System::makeHResultException("RegisterApplicationRecoveryCallback", "Edit::EditService::applicationBegin", hr);
    LPTOP_LEVEL_EXCEPTION_FILTER previous = SetUnhandledExceptionFilter(&unhandledFault);
    if (previous != &unhandledFault) previousFaultFilter = previous;
}

void EditService::applicationEnd() {
    // The recovery callback stays registered: unregistering it aborts the process under Wine,
    // and the process ends right after this anyway.
    clearBackupTimer();
    if (settings_.editResume != 0 && !recovering) saveProject(System::FileName::expanded(kResumeFile), true);
    if (!recovering) releaseRunningMark();
}

namespace {

// A fault inside an edit leaves its section open with the edit half done (an object without its
// effect, say): what the edit changed so far is put back, so the backup holds the project as it
// was before the edit. An exception has already done this on its way out of the section.
void putBackOpenEdit(EditService& service) {
    auto* undo = System::Singleton<Undo::UndoService>::instance();
    if (!undo || !undo->isStepOpen() || !service.currentScene) return;
    try {
        UpdateSection section(service, UpdateSection::Recovery{});
        undo->rollback(section);
        service.currentScene->refreshObjectList();
    } catch (...) {
        // the backup is still written with what the model holds
    }
}

}  // namespace

void EditService::applicationRecovery() {
    recovering = true;
    putBackOpenEdit(*this);
    const std::wstring recover = System::FileName::expanded(kRecoverFile);
    bool written = false;
    try {
        std::wstring name = System::FileName::makeTimeStampName(L"%Backup%\\", L"ExceptionBackup", L"kvp2");
        System::Log::infoW("Edit::EditService::applicationRecovery", L"exception backup : %s", name.c_str());
        written = saveProject(name, true) && CopyFileW(name.c_str(), recover.c_str(), FALSE);
    } catch (...) {
        // the recovery file below is what the next start offers
    }
    // Without a backup to copy, the recovery file is written directly.
    try {
        if (!written) saveProject(recover, true);
    } catch (...) {
    }
    DeleteFileW(System::FileName::expanded(kResumeFile).c_str());
}

void EditService::restartApplication() {
    // Without the restart file the new process would open an empty project: stay instead.
    if (!saveProject(System::FileName::expanded(kRestartFile), true)) return;
    restarting = true;
    PostQuitMessage(0);
}

}  // namespace Edit
