// The program's boxes under the modal lock: the confirm box's default button, the main window
// the lock disables, the cut of long error texts and the language dialog.
#include <gtest/gtest.h>
#include <windows.h>
#include <commdlg.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DialogDriver.h"
#include "WindowTestSupport.h"
#include "common/LanguageFile.h"
#include "core/Dialog.h"
#include "core/EventService.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "core/TranslateService.h"
#include "tests/core/LogCapture.h"
#include "tests/core/ModalRecord.h"
#include "window/LanguageDialog.h"

namespace {

using namespace TestSupport;

// Enter presses whichever button is the default, so the answer must equal okDefault in both
// rounds.
TEST(MessageBoxes, ConfirmDefaultButtonAndTheLockOnTheMainWindow) {
    MainWindow main;
    Attended attended;
    for (bool okDefault : {true, false}) {
        bool mainDisabled = false;
        bool chosen = runDriven(L"#32770", L"Kelvra Tobrin2", [&] { return Dialog::showConfirm(L"go on?", okDefault); },
                                [&](HWND window) {
                                    // Has to be read while the box is open, since the lock ends
                                    // with it.
                                    mainDisabled = !IsWindowEnabled(main.hwnd());
                                    key(VK_RETURN);
                                });
        EXPECT_EQ(chosen, okDefault);
        EXPECT_TRUE(mainDisabled);
        EXPECT_TRUE(IsWindowEnabled(main.hwnd()));
    }
}

TEST(MessageBoxes, ALongErrorTextIsLoggedWholeAndTheBoxSaysWhatItLeftOut) {
    // The box holds 1023 characters: whole lines and the count of those left out, or the start of
    // a single longer line and the count of its characters left out. The log has every line.
    std::wstring lines;
    // Counting from 100 keeps the number at three digits, so each line is 101 characters with its
    // line break and can be told apart in the log.
    for (int i = 0; i < 40; ++i) lines += L"\n" + std::to_wstring(100 + i) + L":" + std::wstring(96, L'e');
    struct Case {
        std::wstring text;
        // First case: 3 characters plus 10 lines of 101 make 1013, and the 9 of the note bring it
        // to 1022; an eleventh line would pass 1023, so 30 of 40 are left out. Second case: 2000 -
        // 989 leaves 1011 characters, and the 11 of the note again give 1022.
        std::wstring shownEnd;
    } cases[] = {{L"壊れた" + lines, L"\n…ほか 30 行"}, {std::wstring(2000, L'e'), L"…(989 文字省略)"}};
    for (const auto& c : cases) {
        ModalRecord modal(L"boxes-long.txt");
        LogCapture log;
        Dialog::showError(L"%s", c.text.c_str());
        const std::string boxes = modal.boxes();
        // Each recorded box takes one line, with the title and the text separated by a tab.
        const std::string shown = boxes.substr(0, boxes.find('\n'));
        EXPECT_TRUE(shown.starts_with(System::toUtf8(L"Kelvra Tobrin2\t" + c.text.substr(0, 3)))) << shown;
        std::string end = System::toUtf8(c.shownEnd);
        // The record writes a line break inside a text as a backslash and an n, so the expected
        // ending is converted the same way. The search resumes at the inserted backslash, which
        // can't match again, so the loop ends.
        for (size_t p = 0; (p = end.find('\n', p)) != std::string::npos;) end.replace(p, 1, "\\n");
        EXPECT_TRUE(shown.ends_with(end)) << shown;
        if (c.text.find(L'\n') != std::wstring::npos)
            for (const auto& line : System::splitWideString(c.text, L'\n'))
                EXPECT_TRUE(log.contains(System::toAnsi(line))) << System::toUtf8(line) << " is not in the log";
    }
}

// Under a language file the wide error box shows the Message table's text, the narrow one (the
// program's English lines) its own; a posted error reaches the box once the main window's queue
// runs, and a post without a main window answers false.
TEST(MessageBoxes, OnlyTheWideBoxIsTranslatedAndPostErrorAnswersWhetherItPosted) {
    // The main window has to exist before postError is called, because the post goes to its queue.
    MainWindow main;
    LanguageFile language(L"[Message]\r\nfailed=失敗\r\n");
    ModalRecord modal(L"boxes-translated.txt");
    Dialog::showError(L"%s", L"failed");
    Dialog::showError("%s", "failed");
    EXPECT_TRUE(Dialog::postError(L"%s", L"failed"));
    // Reads the record afresh on each call. Splitting leaves an empty piece after the last line
    // break, which would spoil the count.
    auto lines = [&modal] {
        std::vector<std::string> shown = System::splitString(modal.boxes(), '\n');
        std::erase(shown, std::string());
        return shown;
    };
    EXPECT_EQ(lines().size(), 2u) << "shown only when the queue runs";
    main.pump();
    const std::vector<std::string> shown = lines();
    // Stops the test here if a box is missing, since the loop below indexes three entries.
    ASSERT_GE(shown.size(), 3u) << modal.boxes();
    const char* expected[] = {"Kelvra Tobrin2\t失敗", "Kelvra Tobrin2\tfailed", "Kelvra Tobrin2\t失敗"};
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(shown[i].starts_with(expected[i])) << shown[i];
    Event::EventService::setCommandWindow(nullptr);
    EXPECT_FALSE(Dialog::postError(L"%s", L"failed"));
    // Puts the window back so that later code in this process finds the command window as it was.
    Event::EventService::setCommandWindow(main.hwnd());
}

// The chosen language has no file, so the dialog falls back to its Default entry. Accepting that
// replaces the stale name in the service, and the vanished language isn't kept.
TEST(LanguageDialog, AVanishedLanguageFileOpensWithDefaultAndStoresTheEmptyLanguage) {
    System::Singleton<Translate::TranslateService>::acquire();
    auto* translate = System::Singleton<Translate::TranslateService>::instance();
    translate->setLanguage(L"Vanished");
    ModalRecord modal(L"language.txt");
    _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"*");
    Dialog::LanguageDialog dialog(L"言語の設定");
    EXPECT_TRUE(dialog.exec());
    EXPECT_NE(modal.boxes().find(System::toUtf8(L"言語の設定\tDefault")), std::string::npos) << modal.boxes();
    EXPECT_EQ(translate->language(), L"");
    System::Singleton<Translate::TranslateService>::release();
}

// The panel throws from a callback that runs inside the system's dialog code, where an exception
// can't simply pass through. It's held until the dialog has closed and then leaves selectSaveFile.
// The driver does nothing, so the dialog has to be ended by the failure itself.
TEST(FileDialogs, AnExceptionOfTheSavePanelCancelsTheDialogAndIsThrownAfterIt) {
    MainWindow main;
    Attended attended;
    struct FailingPanel : Dialog::FileDialogTemplate {
        FailingPanel() : FileDialogTemplate(MAKEINTRESOURCEW(146)) {}
        void procInit() override { throw std::runtime_error("panel failed"); }
    } panel;
    std::wstring path = L"C:\\out.avi";
    EXPECT_THROW(runDriven(L"#32770", L"save",
                           [&] {
                               // The length is passed because the filter contains nulls: 3 + 1 + 5
                               // + 2 = 11. Built from the pointer alone, the string would end
                               // after AVI.
                               return Dialog::selectSaveFile(path, std::wstring(L"AVI\0*.avi\0\0", 11), L"save", &panel,
                                                             true, 0);
                           },
                           [](HWND) {}),
                 std::runtime_error);
    // The path is both input and result, so a failed dialog must leave it alone.
    EXPECT_EQ(path, L"C:\\out.avi");
    // The modal lock has to be released on the way of the exception too.
    EXPECT_TRUE(IsWindowEnabled(main.hwnd()));
}

// The panel counts its initialisation and collects the command identifiers it receives. The driver
// clicks control 1001 in the panel and then cancels, so the command has to arrive while the dialog
// is still open.
TEST(FileDialogs, TheSaveDialogShowsTheWritersPanelAndForwardsItsCommands) {
    MainWindow main;
    Attended attended;
    struct Panel : Dialog::FileDialogTemplate {
        Panel() : FileDialogTemplate(MAKEINTRESOURCEW(146)) {}
        void procInit() override { ++inits; }
        void procCommand(WORD id) override { commands.push_back(id); }
        int inits = 0;
        std::vector<WORD> commands;
    } panel;
    std::wstring path = L"C:\\out.avi";
    bool chosen = runDriven(L"#32770", L"save",
                            [&] {
                                return Dialog::selectSaveFile(path, std::wstring(L"AVI\0*.avi\0\0", 11), L"save",
                                                              &panel, true, 0);
                            },
                            [&](HWND window) {
                                // Without a panel window there is no click, and the check for 1001
                                // below reports it.
                                if (panel.panelWindow) click(centreOf(GetDlgItem(panel.panelWindow, 1001)));
                                cancel(window);
                            });
    EXPECT_FALSE(chosen);
    EXPECT_EQ(panel.inits, 1);
    // Searched for rather than compared as a whole list, so other commands from the panel don't
    // matter.
    EXPECT_NE(std::find(panel.commands.begin(), panel.commands.end(), WORD(1001)), panel.commands.end());
    EXPECT_NE(panel.okButton, nullptr);
}

// The file name field and the folder the open dialog shows.
struct OpenState {
    std::wstring name, folder;
    // Asks the dialog itself through its CDM messages, so it must be called while the dialog is
    // open.
    void read(HWND dialog) {
        wchar_t text[MAX_PATH] = {};
        SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, LPARAM(text));
        folder = text;
        // The buffer is shared by both requests; cleared, it can't pass off the folder as a name
        // if the second request writes nothing.
        text[0] = 0;
        SendMessageW(dialog, CDM_GETSPEC, MAX_PATH, LPARAM(text));
        name = text;
    }
};

// The trailing backslash marks the path as a folder: the dialog must start in C:\windows and not
// offer windows as a file name.
TEST(FileDialogs, AFolderPathOpensThatFolderWithAnEmptyName) {
    MainWindow main;
    Attended attended;
    const std::wstring filter(L"All\0*.*\0\0", 10);
    struct Case {
        std::wstring path;
        std::wstring folder;
    } cases[] = {{L"C:\\windows\\", L"C:\\windows"}};
    for (auto& c : cases) {
        OpenState state;
        std::wstring path = c.path;
        bool chosen = runDriven(L"#32770", nullptr, [&] { return Dialog::selectOpenFile(path, filter); },
                                [&](HWND dialog) {
                                    state.read(dialog);
                                    cancel(dialog);
                                });
        EXPECT_FALSE(chosen);
        EXPECT_EQ(path, c.path);  // cancelled: unchanged
        EXPECT_EQ(state.name, L"") << System::toUtf8(c.path);
        // Compared without regard to case, as Windows paths are. A case with no folder skips this
        // check.
        if (!c.folder.empty()) EXPECT_EQ(_wcsicmp(state.folder.c_str(), c.folder.c_str()), 0) << System::toUtf8(state.folder);
    }
}

}  // namespace
