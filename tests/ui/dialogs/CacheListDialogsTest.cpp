// The cache size, AVI save and list-view dialogs: a lower open-file count closes files at once,
// an unknown stored type opens on the first choice, rows of the wrong width are dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DialogsTestSupport.h"
#include "core/SettingService.h"
#include "core/Text.h"
#include "plugin/InputService.h"
#include "render/CacheInstance.h"
#include "tests/core/ModalRecord.h"
#include "ui/tools/dialogs/AviFileSaveDialog.h"
#include "ui/tools/dialogs/CacheSizeDialog.h"
#include "ui/tools/dialogs/ListViewDialog.h"

namespace {

using namespace TestSupport;

// Runs the cache size, AVI save and list-view dialogs and checks what each leaves behind. The
// first three tests work without a user: answerTexts sets a script in which | separates the
// answers, one for each exec in turn, a tab separates fields and * keeps a field as it opened,
// while ModalRecord keeps what the dialogs showed. The script therefore has to be set before the
// exec that reads it. The list-view test drives a real window through runDriven instead. The input
// service and the settings are shared singletons, so changes made here can reach later tests.
TEST(CacheSizeDialog, ALowerOpenFileCountClosesFilesAtOnce) {
    ModalRecord modal(L"cache-size.txt");
    Plugin::InputService& input = *System::Singleton<Plugin::InputService>::instance();
    // The counts below are of the whole shared cache, so files opened by earlier tests have to go
    // first.
    input.clearFileCache();
    // Seven files are two more than 5, the lowest limit the dialog takes, so an accepted answer
    // has to close some.
    for (int i = 0; i < 7; ++i) {
        wchar_t path[MAX_PATH] = {};
        GetFullPathNameW((L"data\\dialogs\\" + std::to_wstring(i) + L".wav").c_str(), MAX_PATH, path, nullptr);
        std::wstring failure;
        ASSERT_TRUE(input.getInputFile(path, 2, &failure)) << System::toUtf8(std::wstring(path) + L" " + failure);  // sound files stay open
    }
    ASSERT_EQ(input.cachedFileCount(), 7u);
    // The sixth field is the open-file count and the seventh the buffering time. The last answer
    // repeats the valid 5, so only its 99 can be the cause of the refusal.
    answerTexts(L"*\t*\t*\t*\t*\t4|*\t*\t*\t*\t*\t5\t500|*\t*\t*\t*\t*\t5\t99");
    EXPECT_FALSE(Dialog::CacheSizeDialog().exec()) << "below the range of 5 to 200";
    EXPECT_EQ(input.cachedFileCount(), 7u);
    EXPECT_TRUE(Dialog::CacheSizeDialog().exec());
    EXPECT_EQ(input.cachedFileCount(), 5u) << "the least recently used files closed";
    EXPECT_EQ(input.settings().fileHandleMax, 5);
    EXPECT_FALSE(Dialog::CacheSizeDialog().exec()) << "a buffering time below 100 ms";
    std::string boxes = modal.boxes();
    EXPECT_NE(boxes.find(System::toUtf8(L"refused\t値が不正です (5 - 200)")), std::string::npos) << boxes;
    EXPECT_NE(boxes.find(System::toUtf8(L"refused\t値が不正です (100 - 30000)")), std::string::npos) << boxes;
    // Raises the shared limit again, or later tests in this process would run with at most five
    // open files.
    input.setFileHandleMax(20);
}

TEST(CacheSizeDialog, TheModelCacheSizeOutlivesARestartOfTheCaches) {
    ModalRecord modal(L"cache-size-model.txt");
    // Looks the setting up anew at each call, so it sees what the caches wrote in between.
    auto stored = [] {
        return System::Singleton<Setting::SettingService>::instance()
            ->userSetting()
            .getOrCreateValue("Cache", "ModelCacheSize")
            .toIntOr(0);
    };
    System::Singleton<Cache::CacheSet>::acquire();
    answerTexts(L"*\t*\t*\t123\t*\t*\t*|*\t*\t*\t64\t*\t*\t*");
    EXPECT_TRUE(Dialog::CacheSizeDialog().exec());
    // The caches store their sizes as the program ends; the next start reads what they stored.
    System::Singleton<Cache::CacheSet>::release();
    EXPECT_EQ(stored(), 123);
    // The new set starts from the stored 123; the second answer then replaces it with 64, which is
    // written at the next release.
    System::Singleton<Cache::CacheSet>::acquire();
    EXPECT_TRUE(Dialog::CacheSizeDialog().exec());
    // The second dialog's fields, one a column after the caption: the model cache is the fourth.
    std::string boxes = modal.boxes();
    // Each dialog has one line in the record. Skipping past the first line break leaves the second
    // dialog's line in front.
    std::string second = boxes.substr(boxes.find('\n') + 1);
    second = second.substr(0, second.find('\n'));
    std::vector<std::string> fields;
    // Splits at the tabs and keeps empty fields, so the column numbers hold. After the last field
    // the position becomes npos, which ends the loop.
    for (size_t at = 0, tab; at != std::string::npos; at = tab == std::string::npos ? tab : tab + 1) {
        tab = second.find('\t', at);
        fields.push_back(second.substr(at, tab == std::string::npos ? tab : tab - at));
    }
    // Stops the test here if the line is too short, since fields[4] would then read past the end.
    ASSERT_GE(fields.size(), 5u) << boxes;
    EXPECT_EQ(fields[4], "123") << "the dialog opened on the kept size: " << boxes;
    System::Singleton<Cache::CacheSet>::release();
    EXPECT_EQ(stored(), 64);
}

TEST(AviFileSaveDialog, AnUnknownTypeOpensOnTheFirstChoiceAndOkWritesTheChosenTexts) {
    ModalRecord modal(L"avi-save.txt");
    std::wstring video = L"H264", audio = L"PCM(float)32bit";
    // The empty first answer is Cancel. The second keeps the video and picks the audio, the third
    // picks the video and keeps the audio.
    answerTexts(L"|*\tPCM16bit|YUY2\t*");
    EXPECT_FALSE(Dialog::AviFileSaveDialog(L"AVI").exec(nullptr, video, audio));
    EXPECT_EQ(video, L"H264") << "Cancel writes nothing";
    EXPECT_TRUE(Dialog::AviFileSaveDialog(L"AVI").exec(nullptr, video, audio));
    // H264 is not among the choices, so the kept field held the first one, and OK wrote that over
    // H264.
    EXPECT_EQ(video, L"RGB24bit");
    EXPECT_EQ(audio, L"PCM16bit");
    EXPECT_TRUE(Dialog::AviFileSaveDialog(L"AVI").exec(nullptr, video, audio));
    EXPECT_EQ(video, L"YUY2");
    EXPECT_NE(modal.boxes().find(System::toUtf8(L"AVI\tRGB24bit\tPCM(float)32bit")), std::string::npos);
}

TEST(ListViewDialog, RowsOfTheWrongWidthAreDroppedAndTheFillAddsItsOwn) {
    MainWindow main{1600, 1000};  // room for the tall list dialogs centred on it
    Attended attended;
    Dialog::ListViewDialog dialog(L"一覧");
    dialog.addColumn(L"名前", 200);
    dialog.addColumn(L"種類", 100);
    dialog.addColumn(L"備考", 100);
    dialog.addRow({L"a", L"b", L"c"});
    // Two cells for three columns. Had the row been kept, listRows would return its first cell,
    // "short".
    dialog.addRow({L"short", L"row"});
    dialog.note = L"注記";
    std::vector<std::wstring> rows;
    int width = 0;
    bool noteShown = false;
    bool confirmed = runDriven(L"#32770", L"一覧",
                               [&] {
                                   // The fill runs during exec and its row comes after those added
                                   // beforehand, hence a before x.
                                   return dialog.exec([](Dialog::ListViewDialog::List& list) {
                                       list.addRow(std::make_unique<Dialog::ListViewDialog::ListViewItem>(
                                           std::vector<std::wstring>{L"x", L"y", L"z"}, L"key"));
                                   });
                               },
                               [&](HWND window) {
                                   HWND list = FindWindowExW(window, nullptr, WC_LISTVIEWW, nullptr);
                                   rows = listRows(list);
                                   RECT r{};
                                   GetWindowRect(list, &r);
                                   width = r.right - r.left;
                                   noteShown = contains(childTexts(window, L"Static"), L"注記");
                                   // This click confirms and closes the dialog, so everything read
                                   // from its window has to be read before it.
                                   click(centreOf(GetDlgItem(window, 6)));
                               });
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(rows, (std::vector<std::wstring>{L"a", L"x"}));
    // 200 + 100 + 100 from the three addColumn calls.
    EXPECT_EQ(width, 400) << "the columns' width";
    EXPECT_TRUE(noteShown);
}

}  // namespace
