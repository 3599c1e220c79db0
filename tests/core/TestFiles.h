#pragma once
// Small files written by tests, removed again when the guard goes.
#include <windows.h>
// tlhelp32.h needs windows.h first
#include <tlhelp32.h>

#include <exception>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/File.h"
#include "core/FileName.h"

inline void writeBytes(const std::wstring& path, const std::string& bytes) {
    std::ofstream out(System::FileName::expanded(path).c_str(), std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string readBytes(const std::wstring& path) {
    std::ifstream in(System::FileName::expanded(path).c_str(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool fileExists(const std::wstring& path) {
    return GetFileAttributesW(System::FileName::expanded(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

struct TempFile {
    std::wstring path;
    TempFile(std::wstring p, const std::string& bytes) : path(System::FileName::expanded(std::move(p))) {
        writeBytes(path, bytes);
    }
    ~TempFile() { DeleteFileW(path.c_str()); }
};

// The text of the exception a call throws, empty when it does not throw.
inline std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// The folder of the test executable.
inline std::wstring testBinFolder() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return System::FileName::getDirectoryName(self);
}

// The editor built with the tests: bin\kelvra2.exe in the nearest folder above the test folder that
// has one (the build folder: two levels above tests\bin, three above a program's own run folder).
inline std::wstring builtProgram(const std::wstring& testBin) {
    for (std::wstring folder = System::FileName::getDirectoryName(testBin); !folder.empty();) {
        std::wstring program = folder + L"\\bin\\kelvra2.exe";
        if (GetFileAttributesW(program.c_str()) != INVALID_FILE_ATTRIBUTES) return program;
        folder = System::FileName::getDirectoryName(folder);
    }
    return {};
}

// A private installation beside the tests: the program and the configuration files named (taken
// from the test folder), with a data folder of its own. Returns the folder, empty on failure.
inline std::wstring makePrivateInstall(const std::wstring& name, std::initializer_list<const wchar_t*> configFiles) {
    std::wstring testBin = testBinFolder();
    std::wstring install = testBin + L"\\" + name;
    std::wstring program = builtProgram(testBin);
    System::File::createDirectory(install);
    System::File::createDirectory(install + L"\\data");
    if (!CopyFileW(program.c_str(), (install + L"\\kelvra2.exe").c_str(), FALSE)) return {};
    for (const wchar_t* conf : configFiles)
        if (!CopyFileW((testBin + L"\\" + conf).c_str(), (install + L"\\" + conf).c_str(), FALSE)) return {};
    return install;
}

// Waits for a started program to end, closes its handles and returns its exit code (STILL_ACTIVE
// when it did not end within 60 s; it is then ended, so no program outlives the test that started
// it and holds the test run's output open).
inline DWORD waitForExit(PROCESS_INFORMATION& pi) {
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    else
        TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

// The executable a process runs, empty when it cannot be read.
inline std::wstring imagePath(HANDLE process) {
    wchar_t path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    return QueryFullProcessImageNameW(process, 0, path, &size) ? std::wstring(path, size) : std::wstring();
}

// Whether the process is the editor (other test programs open main windows of the same class).
inline bool isEditor(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return false;
    bool editor = imagePath(process).ends_with(L"\\kelvra2.exe");
    CloseHandle(process);
    return editor;
}

// The visible main window of the editor process `only`, or of an editor process other than
// `except`; null after 120 s (a loaded machine can take a minute to start the editor).
inline HWND findEditorWindow(DWORD only, DWORD except) {
    for (int i = 0; i < 2400; ++i) {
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

// The ids of the running programs whose executable lies in `folder` or below it.
inline std::vector<DWORD> programsIn(const std::wstring& folder) {
    const std::wstring prefix = folder + L"\\";
    std::vector<DWORD> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return found;
    PROCESSENTRY32W entry{sizeof entry};
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (!process) continue;
        if (_wcsnicmp(imagePath(process).c_str(), prefix.c_str(), prefix.size()) == 0) found.push_back(entry.th32ProcessID);
        CloseHandle(process);
    }
    CloseHandle(snapshot);
    return found;
}

// Ends, when it goes, every program still running from a private installation: a test stopped
// half-way by a failed assertion leaves no editor behind (a restarted one included) to hold the
// test run's output open until the run's time limit.
class InstallPrograms {
public:
    explicit InstallPrograms(const std::wstring& install) : install_(install) {}
    InstallPrograms(const InstallPrograms&) = delete;
    InstallPrograms& operator=(const InstallPrograms&) = delete;
    ~InstallPrograms() {
        for (DWORD id : programsIn(install_)) {
            HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, id);
            if (!process) continue;
            TerminateProcess(process, 1);
            CloseHandle(process);
        }
    }

private:
    std::wstring install_;
};
