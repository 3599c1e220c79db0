// The length dialog with its seconds and frames in step while the user types, and the grid
// dialog writing the current scene's grid and the defaults of new scenes.
#include <gtest/gtest.h>

#include "DialogsTestSupport.h"
#include "core/SettingService.h"
#include "project/EditService.h"
#include "project/FrameLengthDialog.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "tests/core/ModalRecord.h"
#include "ui/tools/dialogs/GridDialog.h"

namespace {

using namespace TestSupport;

// Checks the length dialog, whose seconds and frames fields follow each other, and the grid
// dialog, which writes to the current scene and to the defaults of new scenes. The typed tests
// open a real window under this caption and read the fields while it is still open. The unattended
// ones set a script with answerTexts before each dialog, with tabs between fields, * for a field
// left alone and an empty text for Cancel. GridFixture supplies the services the grid dialog works
// on and puts the shared defaults back.
constexpr const wchar_t* kCaption = L"区間の長さを変更";

// In creation order, which the tests rely on: index 0 is the seconds field and index 1 the frames
// field.
std::vector<HWND> edits(HWND dialog) { return children(dialog, L"Edit"); }

struct TypedCase {
    const char* name;
    // Frames per second are rate / scale: 30000 / 1001 is about 29.97.
    int32_t rate, scale;
    bool inSeconds;
    const wchar_t* typed;
    const wchar_t* other;  // what the other field shows then
};

class LengthFields : public ::testing::TestWithParam<TypedCase> {};

// Types into one field, reads the other before OK closes the window, then checks that the dialog
// hands back the count in the frames field, whichever field was typed into.
TEST_P(LengthFields, FollowEachOther) {
    const TypedCase& c = GetParam();
    MainWindow main;
    Attended attended;
    Dialog::FrameLengthDialog dialog;
    dialog.frames = 90;
    dialog.videoRate = c.rate, dialog.videoScale = c.scale;
    std::wstring opened, other, afterClearing;
    bool confirmed = runDriven(L"#32770", kCaption, [&] { return dialog.show(kCaption); }, [&](HWND window) {
        std::vector<HWND> fields = edits(window);
        opened = windowText(fields[0]);
        retype(fields[c.inSeconds ? 0 : 1], c.typed);
        other = windowText(fields[c.inSeconds ? 1 : 0]);
        click(centreOf(GetDlgItem(window, 6)));
    });
    // At 30000 / 1001 the 90 frames open as 3.003 seconds, at 60 / 1 as 1.5.
    EXPECT_EQ(opened, System::formatDouble(90.0 * c.scale / c.rate)) << "the frames in seconds";
    EXPECT_EQ(other, c.other);
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(dialog.frames, c.inSeconds ? std::stoi(c.other) : std::stoi(c.typed));
}

// One second at 29.97 frames per second is cut to 29 whole frames. 2.05 * 60 comes out just below
// 123 in binary floating point, so a plain cut would give 122; the last case guards against that.
INSTANTIATE_TEST_SUITE_P(Rates, LengthFields,
                         ::testing::Values(TypedCase{"OneSecondAtNtsc", 30000, 1001, true, L"1", L"29"},
                                           TypedCase{"ThirtyFramesAtNtsc", 30000, 1001, false, L"30", L"1.001"},
                                           TypedCase{"RoundingKept", 60, 1, true, L"2.05", L"123"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameLengthDialog, TextThatIsNotACountLeavesTheOtherFieldAndTheCheckBoxOnlyWhenAsked) {
    MainWindow main;
    Attended attended;
    Dialog::FrameLengthDialog dialog;
    dialog.frames = 30;
    std::wstring afterClearing, afterHuge, afterLetters;
    int buttons = 0;
    bool confirmed = runDriven(L"#32770", kCaption, [&] { return dialog.show(kCaption); }, [&](HWND window) {
        std::vector<HWND> fields = edits(window);
        buttons = int(childTexts(window, L"Button").size());
        // The 30 frames opened as 1 second, and an empty count must leave that 1 standing.
        retype(fields[1], L"");
        afterClearing = windowText(fields[0]);
        retype(fields[1], L"45");
        retype(fields[0], L"99999999999");  // from the eighth digit on, beyond 32 bits of frames
        // Each typed digit updates the count: 9999999 * 30 is 299999970, while one more 9 gives
        // 2999999970, above the 32-bit limit of 2147483647.
        afterHuge = windowText(fields[1]);
        retype(fields[0], L"x");
        afterLetters = windowText(fields[1]);
        cancel(window);
    });
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(dialog.frames, 30);
    EXPECT_EQ(buttons, 1) << "OK only: no check box without its label";
    EXPECT_EQ(afterClearing, L"1");
    EXPECT_EQ(afterHuge, L"299999970") << "the last count that fitted";
    EXPECT_EQ(afterLetters, L"299999970");
}

TEST(FrameLengthDialog, UnattendedAnswersAndABrokenRate) {
    ModalRecord modal(L"frame-length.txt");
    // The answers hold seconds, frames and the check, in that order. 2000000000 is the highest
    // count taken and one more is refused. With a rate of 0 the first text is the frame count
    // itself, so 50 gives 50 frames.
    struct Case {
        int32_t rate, scale;
        const wchar_t* answer;
        bool confirmed;
        int32_t frames;
        bool checked;
    } cases[] = {
        {30, 1, L"*\t10\t0", true, 10, false},   {30, 1, L"*\t2000000000\t1", true, 2000000000, true},
        {30, 1, L"*\t2000000001", false, 5, true}, {0, 1, L"50", true, 50, true},
        {30, 0, L"-1", false, 5, true},           {30, 1, L"", false, 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(System::toUtf8(c.answer));
        Dialog::FrameLengthDialog dialog;
        // Together with the check set below, these are the values a refused or cancelled dialog
        // has to leave alone.
        dialog.frames = 5;
        dialog.videoRate = c.rate, dialog.videoScale = c.scale;
        dialog.checkLabel = L"基準フレーム上のオブジェクトを伸長する";
        dialog.checked = true;
        answerTexts(c.answer);
        EXPECT_EQ(dialog.show(L"空のフレームを挿入"), c.confirmed);
        EXPECT_EQ(dialog.frames, c.frames);
        EXPECT_EQ(dialog.checked, c.checked);
    }
}

// Members are built in this order and destroyed in reverse, so the undo service exists before the
// edit service and outlives it.
struct GridFixture : ::testing::Test {
    ModalRecord modal{L"grid-dialog.txt"};
    System::Singleton<Undo::UndoService>::Holder undo;
    System::Singleton<Edit::EditService>::Holder edit;
    Setting::SettingService::ProjectDefaults& defaults =
        System::Singleton<Setting::SettingService>::instance()->projectDefaults();
    // A copy, not a second reference: it is taken before the test body runs, and the destructor
    // writes it back to the shared settings.
    Setting::SettingService::ProjectDefaults saved = defaults;
    ~GridFixture() override { defaults = saved; }
    Edit::Scene& scene() { return *System::Singleton<Edit::EditService>::instance()->currentScene; }
};

TEST_F(GridFixture, AxesAreNormalisedAndBecomeTheDefaults) {
    // The blank after the comma is dropped. The second list ends at x, the first entry that is not
    // a number, so the 32 behind it is lost too.
    answerTexts(L"100\t300\t16, -16\t16,x,32");
    EXPECT_TRUE(Dialog::GridDialog().exec());
    EXPECT_EQ(scene().gridX, (std::vector<int32_t>{16, -16}));
    EXPECT_EQ(scene().gridY, (std::vector<int32_t>{16}));
    EXPECT_EQ(scene().gridWidth, 100);
    EXPECT_EQ(scene().gridHeight, 300);
    EXPECT_EQ(defaults.gridX, L"16,-16");
    EXPECT_EQ(defaults.gridY, L"16");
    EXPECT_EQ(defaults.gridWidth, 100);
    EXPECT_EQ(defaults.gridHeight, 300);
    // Cancels, but the dialog still records the fields it opened with, which shows the normalised
    // axes coming back from the scene.
    answerTexts(L"");
    EXPECT_FALSE(Dialog::GridDialog().exec());
    EXPECT_NE(modal.boxes().find(System::toUtf8(L"グリッド(XY軸)の設定\t100\t300\t16,-16\t16")), std::string::npos)
        << "shown again from the scene";
}

TEST_F(GridFixture, ASpacingOutOfRangeOrCancelChangesNothing) {
    // 7 is one below the lowest width, 10001 one above the highest height, and the empty text is
    // Cancel.
    for (const wchar_t* answer : {L"7", L"*\t10001", L""}) {
        answerTexts(answer);
        EXPECT_FALSE(Dialog::GridDialog().exec());
    }
    EXPECT_EQ(scene().gridWidth, 200);
    EXPECT_EQ(scene().gridX, (std::vector<int32_t>{16, -16}));
    EXPECT_EQ(defaults.gridWidth, saved.gridWidth);
    EXPECT_NE(modal.boxes().find(System::toUtf8(L"refused\t値が不正です (8 - 10000)")), std::string::npos);
}

}  // namespace
