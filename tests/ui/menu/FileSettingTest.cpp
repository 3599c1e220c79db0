// The File menu's project commands and lists, and the Setting menu's backup dialog, answered
// through the unattended dialog seam.
#include <cstdlib>

#include "MenuFixture.h"
#include "core/FileName.h"
#include "core/Text.h"
#include "project/EditCommand.h"
#include "tests/core/ModalRecord.h"
#include "tests/core/TestFiles.h"

namespace {

using namespace MenuTest;

// Answers the next dialogs: texts separated by "|", each the fields of one dialog.
void answer(const wchar_t* texts) { _wputenv_s(L"KELVRA2_MODAL_TEXTS", texts); }

// Looks for a posted WM_CLOSE without taking it from the queue (PM_NOREMOVE), with both ends of
// the message filter set to WM_CLOSE so that nothing else counts. A close that has already been
// pumped is not seen here.
bool closePosted() {
    MSG msg;
    return PeekMessageW(&msg, Fixture::hwnd(), WM_CLOSE, WM_CLOSE, PM_NOREMOVE) != 0;
}

TEST_F(Fixture, NewProjectCancelledKeepsTheDefaultsAndConfirmedUsesThem) {
    auto& d = System::Singleton<Setting::SettingService>::instance()->projectDefaults();
    // A copy, while d refers to the live settings of the singleton; the last line of the test
    // writes it back so that later tests find the old defaults.
    const auto saved = d;
    d.width = 640, d.height = 480, d.videoRate = 24, d.videoScale = 1, d.audioRate = 48000;
    answer(L"");  // the scene dialog is cancelled
    choose(0, L"プロジェクトを新規作成");
    EXPECT_EQ(d.width, 640);
    EXPECT_EQ(d.audioRate, 48000);
    answer(L"*");  // confirmed as shown
    choose(0, L"プロジェクトを新規作成");
    // The confirmed dialog was not edited, so 640, 24 and 48000 can only have come from the
    // defaults written above.
    EXPECT_EQ(scene().width, 640);
    EXPECT_EQ(scene().videoRate, 24);
    EXPECT_EQ(scene().audioRate, 48000);
    EXPECT_EQ(d.height, 480);
    d = saved;
}

TEST_F(Fixture, SaveOpenAndTheRecentListRoundTripAProject) {
    const std::wstring path = System::FileName::expanded(L"%AppData%\\menu_round.kvp2");
    DeleteFileW(path.c_str());
    // With a path already set, Ctrl+S has a file to write to and no answer for a file dialog is
    // needed.
    edit().project.path = path;
    place(3, 10, 40);
    // Set by hand so that the later check on isModified proves that the save cleared the flag.
    undo().setModified(true);
    press('S', {VK_CONTROL});
    EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(undo().isModified());

    choose(0, L"プロジェクトを閉じる");
    EXPECT_TRUE(scene().getLayerObjectList(3).objects.empty());
    // Windows sends this message before a popup opens; sending it by hand lets the list of recent
    // projects be read without showing the menu. Position 3 of the File menu, counted from 0,
    // holds that list.
    SendMessageW(hwnd(), WM_INITMENUPOPUP, WPARAM(top(0)), 0);
    HMENU recent = GetSubMenu(top(0), 3);
    ASSERT_GE(GetMenuItemCount(recent), 1);
    // The newest project comes first, with "&1 " in front as its access key. Both sides are turned
    // into UTF-8 so that a failure prints readable text.
    EXPECT_EQ(System::toUtf8(itemText(recent, 0)), System::toUtf8(L"&1 " + path));
    // Sends the item's command ID as a click on it would, so the project is opened through the
    // window's own command handling.
    SendMessageW(hwnd(), WM_COMMAND, GetMenuItemID(recent, 0), 0);
    pump();
    ASSERT_EQ(scene().getLayerObjectList(3).objects.size(), 1u);
    // The layer was empty after the close, so an object starting at frame 10 must have come from
    // the file.
    EXPECT_EQ(scene().getLayerObjectList(3).objects[0]->start, 10);

    choose(0, L"プロジェクトを閉じる");
    // This time the path is the answer to the file dialog of the open command, the second way back
    // to the same project.
    answer(path.c_str());
    choose(0, L"プロジェクトを開く");
    EXPECT_EQ(scene().getLayerObjectList(3).objects.size(), 1u);
    EXPECT_EQ(System::toUtf8(edit().project.path), System::toUtf8(path));
    DeleteFileW(path.c_str());
}

std::wstring windowTitle() {
    // Zeroed, so that a failed call gives an empty title instead of stray characters.
    wchar_t text[512] = {};
    GetWindowTextW(Fixture::hwnd(), text, 511);
    return text;
}

// Saves by the user's keys that would lose a file without a word: over the project file made
// read-only, Save As onto the picture the project draws, over a project file another editor saved
// since this one saved or opened it. Each is refused, or asked about, with a box naming the file; without the
// user's yes the file keeps its bytes (and its protection), the project keeps its name and stays
// modified. The changed file is written over on the user's yes.
TEST_F(Fixture, SavesNeverLoseAFileWithoutTheUsersYes) {
    const std::wstring project = System::FileName::expanded(L"%AppData%\\menu_guard.kvp2");
    const std::wstring picture = System::FileName::expanded(L"%AppData%\\menu_guard.png");
    // A short project text unlike what the save would write, so that a comparison of bytes shows
    // which of the two writers the file came from.
    const std::string otherEditor = "[project]\r\nversion=2003200\r\n";
    // One way of losing a file. The target is the file at risk, whose bytes are compared before
    // and after; shown is the text the box must contain; written is set only where the user's
    // answer lets the save go through.
    struct Case {
        const char* name;
        bool readOnly = false, otherWriter = false, saveAs = false, reopened = false;
        const char* answer = "";  // to the question, when one is asked
        std::wstring target, shown;
        bool written = false;
    };
    // The answers are the Windows button codes, 6 for Yes and 7 for No. The picture lies on layer
    // index 0 of scene 0, and the message counts layers from 1, which gives "(scene 0, layer 1)".
    const Case cases[] = {
        {"read-only project", true, false, false, false, "", project, L"the file is read-only: " + project},
        {"save as over the drawn picture", false, false, true, false, "", picture,
         L"the project would be saved over a file it reads: " + picture + L" (scene 0, layer 1)"},
        {"changed on the disk since the save, no", false, true, false, false, "7", project, project},
        {"changed on the disk since the save, yes", false, true, false, false, "6", project, project, true},
        {"changed on the disk since the opening, no", false, true, false, true, "7", project, project},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit().clearProject();
        // Each case works on its own copy, replaced if it exists, so that the shared red.png is
        // never the file at risk.
        ASSERT_TRUE(CopyFileW(System::FileName::expanded(L"%AppData%\\menu\\red.png").c_str(), picture.c_str(), FALSE));
        // Gives the new object's first item that has a file path the copied picture, which makes
        // the project read that file. The save-as case depends on this reference.
        Edit::EditCommand::createObject(L"画像ファイル", 0, 0, [&picture](const auto& object, Edit::UpdateSection&) {
            for (const auto& item : object->effects.front()->items)
                if (item->getFilePath()) {
                    item->setFilePath(picture);
                    break;
                }
        });
        DeleteFileW(project.c_str());
        edit().project.path = project;
        // This first save creates the file and gives the program a state of its own to compare the
        // disk with later.
        press('S', {VK_CONTROL});
        ASSERT_TRUE(fileExists(project));
        // Here the opening, and not the save, becomes the last time the program touched the file,
        // so the change on the disk has to be noticed against that.
        if (c.reopened) {
            choose(0, L"プロジェクトを閉じる");
            answer(project.c_str());
            choose(0, L"プロジェクトを開く");
            ASSERT_EQ(System::toUtf8(edit().project.path), System::toUtf8(project));
        }
        // A new edit after the save or the opening, so that there is something unsaved and the
        // flag and the "*" in the title can be checked afterwards.
        place(3, 10, 40);
        undo().setModified(true);
        if (c.readOnly) SetFileAttributesW(project.c_str(), FILE_ATTRIBUTE_READONLY);
        // Must come after the program's own save or opening, otherwise there would be no change on
        // the disk to ask about.
        if (c.otherWriter) writeBytes(project, otherEditor);
        // Read after the other writer, so for those cases the bytes to be kept are the other
        // editor's and not those of the first save.
        const std::string before = readBytes(c.target);

        std::string boxes;
        {
            // The record lives only in this block, so its boxes are copied out before the end of
            // the block.
            ModalRecord modal(L"menu-save-guard.txt");
            _putenv_s("KELVRA2_MODAL_ANSWERS", c.answer);
            if (c.saveAs) {
                // Answers the Save As dialog with the picture's path; the other cases save to the
                // known path and need no text.
                answer(picture.c_str());
                press('S', {VK_CONTROL, VK_SHIFT});
            } else {
                press('S', {VK_CONTROL});
            }
            boxes = modal.boxes();
        }
        _putenv_s("KELVRA2_MODAL_ANSWERS", "");
        EXPECT_NE(boxes.find(System::toUtf8(c.shown)), std::string::npos) << boxes;
        if (c.otherWriter)
            EXPECT_NE(boxes.find("他のプログラムで変更されています"), std::string::npos) << boxes;
        else
            EXPECT_NE(boxes.find("プロジェクトの保存に失敗しました"), std::string::npos) << boxes;
        // Holds for the save-as case too: a refused save must not leave the project named after
        // the picture.
        EXPECT_EQ(System::toUtf8(edit().project.path), System::toUtf8(project));
        if (c.written) {
            EXPECT_NE(readBytes(c.target), before);
            EXPECT_FALSE(undo().isModified());
            EXPECT_EQ(System::toUtf8(windowTitle()), "menu_guard.kvp2");
        } else {
            EXPECT_EQ(readBytes(c.target), before) << "the file keeps its bytes";
            EXPECT_TRUE(undo().isModified());
            EXPECT_EQ(System::toUtf8(windowTitle()), "menu_guard.kvp2*");
        }
        if (c.readOnly) {
            EXPECT_TRUE(GetFileAttributesW(project.c_str()) & FILE_ATTRIBUTE_READONLY);
            // DeleteFileW fails on a read-only file, so the attribute is taken off before the next
            // case deletes the project for its fresh start.
            SetFileAttributesW(project.c_str(), FILE_ATTRIBUTE_NORMAL);
        }
    }
    edit().clearProject();
    DeleteFileW(project.c_str());
    DeleteFileW(picture.c_str());
}

TEST_F(Fixture, SaveAndQuitClosesOnlyAfterASuccessfulSave) {
    // The folders of this path do not exist, so the file cannot be created and the save has to
    // fail.
    edit().project.path = System::FileName::expanded(L"%AppData%\\no such folder\\x\\clip.kvp2");
    choose(0, L"プロジェクトを保存して終了");
    EXPECT_FALSE(closePosted());
    EXPECT_TRUE(IsWindow(hwnd()));
}

TEST_F(Fixture, TheBackupDialogTrimsBothHistoriesAtOnceAndCancelChangesNothing) {
    auto& history = edit().projectHistory;
    // Adds p0 to p5 in turn, so p5 is the newest.
    for (int i = 0; i < 6; ++i) history.add(System::formatText(L"C:\\work\\p%d.kvp2", i));
    auto& s = edit().settings();
    const int32_t maximum = s.historyFileMax;
    answer(L"");
    choose(3, L"バックアップ履歴の設定");
    EXPECT_EQ(s.historyFileMax, maximum);
    // At least 6 and not exactly 6, since the history may hold entries from before this test.
    EXPECT_GE(history.files.size(), 6u);

    // Five fields separated by tabs: "*" leaves a field as shown, and the fifth is the maximum for
    // the project history. With 3 the list is cut at once, without waiting for the next project,
    // and the newest entry, p5, stays in front.
    answer(L"*\t*\t*\t*\t3");
    choose(3, L"バックアップ履歴の設定");
    EXPECT_EQ(s.historyFileMax, 3);
    ASSERT_EQ(history.files.size(), 3u);
    EXPECT_EQ(history.files.front(), L"C:\\work\\p5.kvp2");
    EXPECT_EQ(history.max, 3);

    answer(L"*\t*\t*\t*\t1000");  // out of range: refused, nothing stored
    choose(3, L"バックアップ履歴の設定");
    EXPECT_EQ(s.historyFileMax, 3);
    // Ends with a limit of 10, so that the shared settings are not left at 3.
    answer(L"*\t*\t*\t*\t10");
    choose(3, L"バックアップ履歴の設定");
}

TEST_F(Fixture, PluginSettingsAreGreyedWithoutAnyPluginSettings) {
    int position = -1;
    for (int i = 0, n = GetMenuItemCount(top(3)); i < n; ++i)
        if (itemText(top(3), i) == L"プラグイン設定") position = i;
    // Needed before the next call: for an item that does not exist GetMenuState returns -1, in
    // which the MF_GRAYED bit is set as well, and the check would pass without the item.
    ASSERT_GE(position, 0);
    EXPECT_TRUE(GetMenuState(top(3), UINT(position), MF_BYPOSITION) & MF_GRAYED);
}

// The Setting menu's dialogs and the Etc menu's lists open for real, captioned by their items.
TEST_F(Fixture, SettingDialogsAndInformationListsOpenCaptionedByTheirItems) {
    // Copied into a string, since the pointer from getenv may not stay valid once the environment
    // is changed. An unset variable becomes "", which removes it again when written back.
    const std::string saved = getenv("KELVRA2_UNATTENDED") ? getenv("KELVRA2_UNATTENDED") : "";
    std::string boxes;
    {
        ModalRecord modal(L"menu-dialogs.txt");
        answer(L"");  // every dialog cancelled
        const wchar_t* const settings[] = {L"ショートカットキーの設定",       L"オブジェクト追加メニューの設定",
                                           L"トラックバー移動メニューの設定", L"時間制御メニューの設定",
                                           L"プリセット色メニューの設定",     L"フォントメニューの設定",
                                           L"入力プラグインの設定",           L"キャッシュサイズの設定",
                                           L"ファイル出力の設定",             L"共通操作の設定",
                                           L"ログの設定"};
        for (const wchar_t* label : settings) choose(3, label);
        choose(4, L"プラグイン情報");
        boxes = modal.boxes();
        // The tab after the label ties the match to a whole caption, so a label that merely occurs
        // inside other text is not enough.
        for (const wchar_t* label : settings)
            EXPECT_NE(boxes.find(System::toUtf8(label) + "\t"), std::string::npos) << System::toUtf8(label);
        EXPECT_NE(boxes.find("プラグイン情報\t"), std::string::npos);
    }
    _putenv_s("KELVRA2_UNATTENDED", saved.c_str());
}

}  // namespace
