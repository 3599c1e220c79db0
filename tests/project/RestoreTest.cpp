// The command line and the choice of the project shown at start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/FileName.h"
#include "core/Text.h"
#include "core/TestFiles.h"
#include "project/EditService.h"

using Edit::EditService;

TEST(CommandLine, ProjectPathAndRestartOption) {
    struct Case {
        const wchar_t* line;
        const char* project;  // nullptr: no project argument
        bool restart;
    } cases[] = {
        {L"kelvra2.exe", nullptr, false},
        {L"kelvra2.exe C:\\a.kvp2", "C:\\a.kvp2", false},
        {L"kelvra2.exe \"C:\\my folder\\b.KVP2\"", "C:\\my folder\\b.KVP2", false},
        {L"kelvra2.exe C:\\a.kvp2 C:\\b.kvp2", "C:\\b.kvp2", false},  // the later one
        {L"kelvra2.exe C:\\a.kvp2 C:\\movie.avi", "C:\\a.kvp2", false},
        {L"kelvra2.exe C:\\a.kvp C:\\a.kvp22 C:\\dir.kvp2\\a", nullptr, false},
        {L"kelvra2.exe %AppData%\\x.kvp2", "%AppData%\\x.kvp2", false},  // kept unexpanded
        {L"kelvra2.exe -restart", nullptr, true},
        {L"kelvra2.exe -Restart", nullptr, false},
        {L"kelvra2.exe -restart2 -x C:\\a.kvp2", "C:\\a.kvp2", false},
        {L"kelvra2.exe C:\\a.kvp2 -restart", "C:\\a.kvp2", true},
    };
    for (const Case& c : cases) {
        EditService::CommandLine options = EditService::parseCommandLine(c.line);
        std::string line = System::toUtf8(c.line);
        EXPECT_EQ(options.count(EditService::kCommandProject) != 0, c.project != nullptr) << line;
        if (c.project) {
            EXPECT_EQ(System::toUtf8(options[EditService::kCommandProject]), c.project) << line;
        }
        EXPECT_EQ(options.count(EditService::kCommandRestart) != 0, c.restart) << line;
        EXPECT_EQ(options.count(EditService::kCommandRestored), 0u) << line;
    }
}

namespace {

// Records what start-up does to the project.
struct Recorder : EditService::StartupTarget {
    bool answer = true;
    std::vector<std::string> calls;
    bool askRecover() override {
        calls.push_back("ask");
        return answer;
    }
    bool loadProject(const std::wstring& path, bool adoptPath) override {
        calls.push_back("load " + System::toUtf8(System::FileName::getBaseName(path)) + (adoptPath ? " adopt" : ""));
        return true;
    }
    void clearProject() override { calls.push_back("clear"); }
    void markModified() override { calls.push_back("modified"); }
    void keepRecoverable(const std::wstring& path) override {
        calls.push_back("keep " + System::toUtf8(System::FileName::getBaseName(path)));
    }
};

struct Files {
    bool recover, restart, resume;
};

std::vector<std::string> restore(const Files& f, const wchar_t* commandLine, int32_t editResume, bool answer = true,
                                 const std::wstring& unclosedRunBackup = {}) {
    std::vector<TempFile> files;
    files.reserve(3);
    if (f.recover) files.emplace_back(EditService::kRecoverFile, "[project]\r\n");
    if (f.restart) files.emplace_back(EditService::kRestartFile, "[project]\r\n");
    if (f.resume) files.emplace_back(EditService::kResumeFile, "[project]\r\n");
    Recorder r;
    r.answer = answer;
    EditService::CommandLine options = EditService::parseCommandLine(commandLine);
    EditService::restoreStartupProject(r, options, editResume, unclosedRunBackup);
    // The recovery file is gone whatever the answer; the restart file once it was opened.
    EXPECT_FALSE(fileExists(EditService::kRecoverFile));
    bool restarted = options.count(EditService::kCommandRestart) && !options.count(EditService::kCommandRestored);
    EXPECT_EQ(fileExists(EditService::kRestartFile), f.restart && !restarted);
    EXPECT_EQ(fileExists(EditService::kResumeFile), f.resume);
    return r.calls;
}

using Calls = std::vector<std::string>;

}  // namespace

TEST(StartupRestore, PrecedenceOfRecoveryRestartCommandLineAndResume) {
    const wchar_t* plain = L"kelvra2.exe";
    const wchar_t* restart = L"kelvra2.exe C:\\cmd.kvp2 -restart";
    const wchar_t* project = L"kelvra2.exe C:\\cmd.kvp2";
    // OK to the question restores and skips every other rule; the restored project, like the
    // restarted one, is marked modified so that it is not closed unsaved, and stays recoverable
    // until it is saved.
    EXPECT_EQ(restore({true, true, true}, restart, 1), (Calls{"ask", "load recover", "modified", "keep recover"}));
    // Cancel goes on with the other rules.
    EXPECT_EQ(restore({true, true, true}, restart, 1, false), (Calls{"ask", "load restart", "modified"}));
    EXPECT_EQ(restore({true, false, false}, project, 0, false), (Calls{"ask", "load cmd adopt"}));
    EXPECT_EQ(restore({true, false, false}, plain, 0, false), (Calls{"ask", "clear"}));
    // The restart option without its file keeps the constructor's project.
    EXPECT_EQ(restore({false, false, true}, restart, 1), Calls{});
    EXPECT_EQ(restore({false, true, true}, project, 1), (Calls{"load cmd adopt"}));
    // "-Restart" is no restart option: the resume rule applies.
    EXPECT_EQ(restore({false, true, true}, L"kelvra2.exe -Restart", 1), (Calls{"load resume"}));
    EXPECT_EQ(restore({false, false, false}, plain, 1), Calls{});  // resume without its file
    EXPECT_EQ(restore({false, false, true}, plain, 0), (Calls{"clear"}));
    // The backup of a run that never closed is offered after the recovery file; taken, it is
    // marked modified like a recovered project, refused, the other rules go on.
    EXPECT_EQ(restore({false, false, false}, project, 0, true, L"C:\\backup.kvp2"),
              (Calls{"ask", "load backup", "modified", "keep backup"}));
    EXPECT_EQ(restore({false, false, false}, project, 0, false, L"C:\\backup.kvp2"), (Calls{"ask", "load cmd adopt"}));
    DeleteFileW(System::FileName::expanded(EditService::kRestartFile).c_str());
}
