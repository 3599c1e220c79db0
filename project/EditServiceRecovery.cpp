// The edit service at start and end of the program: the command line, the project shown at
// start, the crash backup with its recovery file, the resume file and the restart.
#include <windows.h>
// after windows.h
#include <shellapi.h>

#include "core/Exception.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "project/EditService.h"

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

void EditService::restoreStartupProject(StartupTarget& target, CommandLine& options, int32_t editResume) {
    std::wstring recover = System::FileName::expanded(kRecoverFile);
    if (exists(recover)) {
        if (target.askRecover()) {
            options[kCommandRestored] = L"";
            target.loadProject(recover, false);
        }
        DeleteFileW(recover.c_str());
    }
    if (options.count(kCommandRestored)) return;
    if (options.count(kCommandRestart)) {
        std::wstring restart = System::FileName::expanded(kRestartFile);
        if (exists(restart)) {
            target.loadProject(restart, false);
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

}  // namespace Edit
