// The trust, install and uninstall confirmations shown for real and answered by keys and
// clicks: only a click on the confirm button or Space on it confirms.
#include <gtest/gtest.h>

#include "DialogsTestSupport.h"
#include "app/ToolDialogWiring.h"
#include "core/SettingService.h"
#include "plugin/ModuleService.h"
#include "ui/tools/dialogs/ConfirmTrustModule.h"

namespace {

using namespace TestSupport;

// Opens the confirmations for trusting, installing and uninstalling modules and checks both their
// answers and their contents. The parameterised test plays one way of answering against all three
// dialogs, while most plain tests collect an open dialog's texts through show and compare them
// afterwards. runDriven runs the dialog and hands its window to a callback, so whatever is read
// from the window is copied before the callback ends it. The last test reaches the dialog through
// the module service instead.
constexpr const wchar_t* kCaption = L"trust";

enum Action { kEnter, kEscape, kCloseBox, kClickConfirm, kClickDecline, kSpaceOnConfirm, kEnterOnConfirm };

// enterSubmit goes into the project defaults for the run, and confirmed is the result expected
// from exec.
struct AnswerCase {
    const char* name;
    Action action;
    int enterSubmit;
    bool confirmed;
};

// Control 6 confirms and IDCANCEL declines in all three dialogs. The plain Enter case sends its
// key while the decline button still has the first focus.
void answer(HWND dialog, Action action) {
    HWND confirm = GetDlgItem(dialog, 6), decline = GetDlgItem(dialog, IDCANCEL);
    switch (action) {
    case kEnter: key(VK_RETURN); break;
    case kEscape: key(VK_ESCAPE); break;
    case kCloseBox: cancel(dialog); break;
    case kClickConfirm: click(centreOf(confirm)); break;
    case kClickDecline: click(centreOf(decline)); break;
    case kSpaceOnConfirm:
    case kEnterOnConfirm:
        // The focus change is posted, so it must be handled before the key is sent, or the key
        // could still reach the decline button.
        PostMessageW(dialog, WM_NEXTDLGCTL, WPARAM(confirm), TRUE);
        settle();
        key(action == kSpaceOnConfirm ? VK_SPACE : VK_RETURN);
        break;
    }
}

class TrustAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(TrustAnswers, OnlyAClickOrSpaceOnTheConfirmButtonTrusts) {
    const AnswerCase& c = GetParam();
    MainWindow main;
    Attended attended;
    auto& defaults = System::Singleton<Setting::SettingService>::instance()->projectDefaults();
    defaults.enableEnterSubmit = c.enterSubmit;
    // 0 asks for trust, 1 installs and 2 uninstalls, so the eight cases open 24 dialogs.
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        Dialog::ConfirmTrustModule dialog(kCaption);
        HWND focused = nullptr, declineButton = nullptr;
        LONG declineStyle = 0;
        bool confirmed = runDriven(L"#32770", kCaption, [&] {
            if (kind == 0) return dialog.execTrust(L"C:\\plugin\\a.kvx2", false);
            if (kind == 1) return dialog.execInstall({{L"C:\\plugin\\a.kvx2", 0}});
            return dialog.execUninstall(nullptr, {L"C:\\plugin\\a.kvx2"});
        }, [&](HWND window) {
            // Focus and style are read before the answer, which may move the focus or close the
            // dialog. GetFocus would only know the calling thread's focus, hence the query by the
            // dialog's thread.
            GUITHREADINFO info{sizeof info};
            GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
            focused = info.hwndFocus;
            declineButton = GetDlgItem(window, IDCANCEL);
            declineStyle = GetWindowLongW(declineButton, GWL_STYLE);
            answer(window, c.action);
        });
        EXPECT_EQ(confirmed, c.confirmed);
        EXPECT_EQ(focused, declineButton) << "the decline button takes the first focus";
        // The masked bits hold the button type; the default push button is the one a plain Enter
        // presses.
        EXPECT_EQ(declineStyle & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    }
    // The defaults belong to a shared service. A failed EXPECT does not leave the test, so this
    // line is still reached.
    defaults.enableEnterSubmit = 0;
}

// Enter is tried with the setting at 0 and at 1, and on the focused confirm button with it at 1;
// none of these confirms. GoogleTest needs the generated names to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Keys, TrustAnswers,
    ::testing::Values(AnswerCase{"Enter", kEnter, 0, false}, AnswerCase{"EnterWithEnterSubmit", kEnter, 1, false},
                      AnswerCase{"Escape", kEscape, 0, false}, AnswerCase{"CloseBox", kCloseBox, 1, false},
                      AnswerCase{"ClickDecline", kClickDecline, 0, false},
                      AnswerCase{"EnterOnConfirm", kEnterOnConfirm, 1, false},
                      AnswerCase{"ClickConfirm", kClickConfirm, 0, true},
                      AnswerCase{"SpaceOnConfirm", kSpaceOnConfirm, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// hasList tells a dialog without a list from one whose list is empty, as rows is empty in both.
struct Shown {
    std::vector<std::wstring> statics, buttons, rows;
    bool hasList = false;
};

// Declines the dialog after copying its texts, so the result of run is dropped.
template <class Run>
Shown show(Run run) {
    Shown shown;
    runDriven(L"#32770", kCaption, run, [&](HWND window) {
        shown.statics = childTexts(window, L"Static");
        shown.buttons = childTexts(window, L"Button");
        if (HWND list = FindWindowExW(window, nullptr, WC_LISTVIEWW, nullptr)) {
            shown.hasList = true;
            shown.rows = listRows(list);
        }
        click(centreOf(GetDlgItem(window, IDCANCEL)));
    });
    return shown;
}

TEST(TrustDialogs, TrustShowsTheFileTheWarningsAndTheRestartNotice) {
    MainWindow main;
    Attended attended;
    Dialog::ConfirmTrustModule dialog(kCaption);
    // true marks the file as an overwrite, which adds the suffix after its path.
    Shown shown = show([&] { return dialog.execTrust(L"C:\\plugin\\a.kvx2", true); });
    for (const wchar_t* text : {L"下記のプラグインまたはスクリプトのファイルをインストールします",
                                L"C:\\plugin\\a.kvx2 (上書き)",
                                L"プラグインやスクリプトは有用ですがマルウェア等のプログラムが含まれるリスクがあります",
                                L"信頼できる開発元から提供されていることを確認して使用してください",
                                L"※インストール後にアプリケーションを再起動します"})
        EXPECT_TRUE(contains(shown.statics, text)) << System::toUtf8(text);
    // Compared as a whole, so the order counts too: confirm before decline.
    EXPECT_EQ(shown.buttons, (std::vector<std::wstring>{L"このプラグイン・スクリプトを信頼して使用する", L"インストールしない"}));
    EXPECT_FALSE(shown.hasList);
}

TEST(TrustDialogs, AnEmptyInstallListStillShowsTheHeaderAndWarnings) {
    MainWindow main;
    Attended attended;
    Dialog::ConfirmTrustModule dialog(kCaption);
    Shown shown = show([&] { return dialog.execInstall({}); });
    EXPECT_TRUE(shown.hasList);
    EXPECT_TRUE(shown.rows.empty());
    EXPECT_TRUE(contains(shown.statics, L"下記のプラグインまたはスクリプトのファイルをインストールします"));
    EXPECT_TRUE(contains(shown.statics, L"信頼できる開発元から提供されていることを確認して使用してください"));
}

TEST(TrustDialogs, InstallRowsCarryTheirMarksTranslatedUnderALanguageFile) {
    MainWindow main;
    Attended attended;
    // The number picks the mark: 0 none, 1 overwrite, 2 delete, so 1 turns b.kvf2 into b.kvf2
    // (上書き).
    std::vector<std::pair<std::wstring, int>> rows{{L"a.kvf2", 0}, {L"b.kvf2", 1}, {L"c.kvf2", 2}};
    {
        Dialog::ConfirmTrustModule dialog(kCaption);
        Shown shown = show([&] { return dialog.execInstall(rows, L"package text"); });
        EXPECT_EQ(shown.rows, (std::vector<std::wstring>{L"a.kvf2", L"b.kvf2 (上書き)", L"c.kvf2 (削除)"}));
    }
    // The second dialog is created after the language file is in place, so its marks come out
    // translated.
    LanguageFile language(L"[Name]\r\n上書き=overwrite\r\n削除=delete\r\n");
    Dialog::ConfirmTrustModule dialog(kCaption);
    Shown shown = show([&] { return dialog.execInstall(rows); });
    EXPECT_EQ(shown.rows, (std::vector<std::wstring>{L"a.kvf2", L"b.kvf2 (overwrite)", L"c.kvf2 (delete)"}));
}

TEST(TrustDialogs, UninstallListsThePathsWithItsOwnTexts) {
    MainWindow main;
    Attended attended;
    Dialog::ConfirmTrustModule dialog(kCaption);
    Shown shown = show([&] { return dialog.execUninstall(main.hwnd(), {L"x.kvi2", L"y.anm2"}); });
    // The rows are the bare paths, without the marks that install rows can carry.
    EXPECT_EQ(shown.rows, (std::vector<std::wstring>{L"x.kvi2", L"y.anm2"}));
    EXPECT_TRUE(contains(shown.statics, L"下記のプラグインまたはスクリプトのファイルをアンインストールします"));
    EXPECT_TRUE(contains(shown.statics, L"※アンインストール後にアプリケーションを再起動します"));
    EXPECT_EQ(shown.buttons,
              (std::vector<std::wstring>{L"このプラグイン・スクリプトをアンインストールする", L"アンインストールしない"}));
}

// A module file found in the folders is asked about, as the start-up wiring sets it, in the trust
// dialog: the warning icon beside the header, the key, the notes and the two buttons; only the
// confirm button trusts it, and a declined file is asked about again.
TEST(TrustDialogs, AFileFoundInTheFoldersIsAskedAboutInTheTrustDialog) {
    MainWindow main;
    Attended attended;
    System::registerTrustQuestions();
    System::Singleton<Plugin::ModuleService>::Holder modules;
    const wchar_t* caption = L"スクリプト・プラグインの追加";
    // The refusal comes first, so the second round shows that the same name is asked about again.
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        Shown shown;
        bool icon = false;
        const bool trusted = runDriven(L"#32770", caption, [&] {
            return modules->checkTrust(L"trust-dialog-test.kvx2", nullptr, 1);
        }, [&](HWND window) {
            shown.statics = childTexts(window, L"Static");
            shown.buttons = childTexts(window, L"Button");
            // STM_GETICON gives 0 for a static without an icon; one static that has an icon is
            // enough.
            for (HWND child : children(window, L"Static"))
                icon |= SendMessageW(child, STM_GETICON, 0, 0) != 0;
            click(centreOf(GetDlgItem(window, confirm ? 6 : IDCANCEL)));
        });
        EXPECT_EQ(trusted, confirm);
        EXPECT_TRUE(icon);
        for (const wchar_t* text : {L"下記のプラグインまたはスクリプトのファイルが追加されています", L"trust-dialog-test.kvx2",
                                    L"プラグインやスクリプトは有用ですがマルウェア等のプログラムが含まれるリスクがあります",
                                    L"信頼できる開発元から提供されていることを確認して使用してください",
                                    L"※使用しない場合はファイルを削除してください"})
            EXPECT_TRUE(contains(shown.statics, text)) << System::toUtf8(text);
        EXPECT_EQ(shown.buttons, (std::vector<std::wstring>{L"このプラグイン・スクリプトを信頼して使用する", L"使用しない"}));
    }
    // Undoes the registration above, so that it does not carry over to later tests.
    System::unregisterTrustQuestions();
}

}  // namespace
