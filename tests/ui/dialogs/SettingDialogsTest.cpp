// The settings dialogs of the Setting menu: each row shows the setting it came from, OK writes
// every row back, a refused row or Cancel writes nothing. Answered through the unattended seam,
// which fills the rows in order ("*" keeps a row).
#include <gtest/gtest.h>

#include "DialogsTestSupport.h"
#include "core/Log.h"
#include "core/WindowMouseService.h"
#include "core/SettingService.h"
#include "media/Direct3DService.h"
#include "media/YUVformat.h"
#include "project/EditService.h"
#include "project/UndoService.h"
#include "tests/core/ModalRecord.h"
#include "ui/tools/dialogs/SettingDialogs.h"

namespace {

using namespace TestSupport;

// Runs the settings dialogs against the services' own settings and checks what they store. A test
// queues answers, one for each opening, with a bar between answers and a tab between rows; each
// exec takes the next one, and the test then reads the services directly. The settings outlive the
// dialogs, so the fixture copies three groups before a test and puts them back after it. Members
// initialise in order: the edit service's holder must stand above the reference into it, and each
// reference above its copy.
struct SettingDialogs : ::testing::Test {
    ModalRecord modal{L"setting-dialogs.txt"};
    System::Singleton<Undo::UndoService>::Holder undo;
    System::Singleton<Edit::EditService>::Holder edit;
    Edit::EditService::Settings& editSettings = System::Singleton<Edit::EditService>::instance()->settings();
    Edit::EditService::Settings savedEdit = editSettings;  // the groups are stored when their owners go
    Setting::SettingService::ProjectDefaults& defaults =
        System::Singleton<Setting::SettingService>::instance()->projectDefaults();
    Setting::SettingService::ProjectDefaults savedDefaults = defaults;
    Media::Direct3DService::Settings& direct3d = System::Singleton<Media::Direct3DService>::instance()->settings;
    Media::Direct3DService::Settings savedDirect3d = direct3d;
    // The body runs before the members are destroyed, so the old values are back before the
    // holders let go. The mouse service has its own flag, which restoring the edit settings does
    // not touch.
    ~SettingDialogs() override {
        editSettings = savedEdit;
        defaults = savedDefaults;
        direct3d = savedDirect3d;
        System::Singleton<Window::WindowMouseService>::instance()->altLeftClickToRightClick =
            savedEdit.altLeftClickToRightClick != 0;
    }
};

TEST_F(SettingDialogs, GeneralSettingsAreWrittenOnlyWhenEveryRowIsTaken) {
    // lists: range selection, Enter, Alt drag; integers: scroll, move, zoom, rotate; moves A-D
    answerTexts(L"*\t*\t*\t*\t*\t*\t*\t1.5\t12f\t-3|*\t*\t*\t501|*\tする\tする\t100\t2\t3\t4\t1.5\t12f\t007\t60");
    // The first answer fails on its tenth row, where move C gets -3, the second on its fourth,
    // where 501 is over the scroll limit of 500.
    for (int refused = 0; refused < 2; ++refused) EXPECT_FALSE(Dialog::GeneralSettingDialog().exec());
    // The first refused answer had a valid 1.5 for move A, so 5f shows that rows before the bad
    // one are not written either.
    EXPECT_EQ(editSettings.customMoveFrameA, L"5f");
    EXPECT_EQ(defaults.dragAutoScrollRatio, savedDefaults.dragAutoScrollRatio);
    EXPECT_TRUE(Dialog::GeneralSettingDialog().exec());
    EXPECT_EQ(editSettings.moveFrameSelectRangeMode, 1);
    EXPECT_EQ(defaults.enableEnterSubmit, 1);
    EXPECT_EQ(editSettings.altLeftClickToRightClick, 1);
    // The mouse dispatch takes the new choice at once: an Alt + left press is a right press now.
    auto& mouse = *System::Singleton<Window::WindowMouseService>::instance();
    EXPECT_TRUE(mouse.altLeftClickToRightClick);
    EXPECT_EQ(defaults.dragAutoScrollRatio, 100);
    EXPECT_EQ(editSettings.mediaMoveDelta, 2);
    EXPECT_EQ(editSettings.mediaZoomDelta, 3);
    EXPECT_EQ(editSettings.mediaRotateDelta, 4);
    EXPECT_EQ(editSettings.customMoveFrameA, L"1.5");
    EXPECT_EQ(editSettings.customMoveFrameB, L"12f");
    // Stored as typed, leading zeros included, not as the number 7.
    EXPECT_EQ(editSettings.customMoveFrameC, L"007");
    std::string boxes = modal.boxes();
    // The rows as the dialog opened, before an answer was applied: three lists, four integers,
    // moves A to D.
    EXPECT_NE(boxes.find(System::toUtf8(L"共通操作の設定\tShiftキーを押しながらフレーム移動した時\t決定ボタンが無い時のみ\tしない\t50\t1\t1\t1\t5f\t1\t30\t60")),
              std::string::npos)
        << boxes;
    EXPECT_NE(boxes.find(System::toUtf8(L"refused\t値が不正です\n")), std::string::npos);
    EXPECT_NE(boxes.find(System::toUtf8(L"refused\t値が不正です (5 - 500)")), std::string::npos);
}

TEST_F(SettingDialogs, AnUnknownColourSpaceOpensOnAutomaticWhichStoresAnEmptyName) {
    ASSERT_FALSE(Media::YUVformat::rgb2yuvTable.empty());
    const std::wstring first = Media::YUVformat::rgb2yuvTable.front().name;
    direct3d.outputYUVColorSpace = L"no such space";
    answerTexts((L"*\t" + first + L"\tFull").c_str());  // sound file, colour space, range
    EXPECT_TRUE(Dialog::OutputFileSettingDialog().exec());
    EXPECT_EQ(direct3d.outputYUVColorSpace, first);
    EXPECT_EQ(direct3d.outputYUVColorRange, 1);
    EXPECT_EQ(editSettings.outputCompleteSoundFile, L"") << "the sound may stay empty";
    answerTexts(L"C:\\done.wav\t自動");
    EXPECT_TRUE(Dialog::OutputFileSettingDialog().exec());
    EXPECT_EQ(direct3d.outputYUVColorSpace, L"");
    EXPECT_EQ(editSettings.outputCompleteSoundFile, L"C:\\done.wav");
    std::string boxes = modal.boxes();
    // Only the first opening can match, as the second starts from the first table entry and Full.
    EXPECT_NE(boxes.find(System::toUtf8(L"ファイル出力の設定\t\t自動\tLimited")), std::string::npos) << boxes;
}

TEST_F(SettingDialogs, LogLevelsAreTheListIndexes) {
    System::Singleton<System::Log>::Holder log;
    System::Log::Settings& settings = System::Singleton<System::Log>::instance()->settings();
    const System::Log::Settings saved = settings;
    // The first answer fails at 10001 view lines and takes the valid levels before it down too;
    // the second passes with 300.
    answerTexts(L"NONE\tVERBOSE\tERROR\t10001|NONE\tVERBOSE\tERROR\t300\t7");
    EXPECT_FALSE(Dialog::LogSettingDialog().exec());
    EXPECT_EQ(settings.viewLogLevel, saved.viewLogLevel);
    EXPECT_TRUE(Dialog::LogSettingDialog().exec());
    EXPECT_EQ(settings.viewLogLevel, 0);
    EXPECT_EQ(settings.fileLogLevel, 1);
    EXPECT_EQ(settings.debuggerLogLevel, 4);
    EXPECT_EQ(settings.maxViewLine, 300);
    EXPECT_EQ(settings.maxFileNum, 7);
    // Must happen while the holder above still keeps the log service, because settings refers into
    // it.
    settings = saved;
}

}  // namespace
