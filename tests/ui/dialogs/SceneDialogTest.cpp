// The scene dialog shown for real and driven by keys and clicks: its rows, the swatch it paints,
// the output-size hints that follow the typed resolution, and what OK writes back.
#include <gtest/gtest.h>

#include "DialogsTestSupport.h"
#include "project/FrameRate.h"
#include "project/SceneDialog.h"
#include "tests/core/ModalRecord.h"

namespace {

using namespace TestSupport;

// Checks the scene dialog through a set of values whose addresses are handed to it, so that after
// it closes the fields show exactly what was written back. The first three tests drive the visible
// window with real input and carry what they saw out in captured locals; the last two supply the
// field texts in advance through answerTexts and read refusals from a ModalRecord. Edit fields are
// addressed by position: name, width, height, rate, audio rate, colour, output width, output
// height. Without the name row, each later index is one lower.
struct Values {
    std::wstring name = L"Root";
    int32_t width = 640, height = 480, rate = 24, scale = 1, audio = 44100;
    System::RGBA background{1, 0, 0, 1};
    int32_t outWidth = 0, outHeight = 0;
    bool audioOut = true;

    // A null name is what removes the name row; the other values are passed in every mode, and
    // outputOnly decides which of them can be edited.
    bool exec(const wchar_t* caption, bool withName, bool outputOnly) {
        Dialog::SceneDialog dialog(caption);
        return dialog.exec(withName ? &name : nullptr, &width, &height, &rate, &scale, &audio, &background, &outWidth,
                           &outHeight, &audioOut, outputOnly, nullptr);
    }
};

HWND swatchOf(HWND dialog) {
    // The static control type is a number in the low style bits, not a flag, so it is masked out
    // and compared whole.
    for (HWND s : children(dialog, L"Static"))
        if ((GetWindowLongW(s, GWL_STYLE) & SS_TYPEMASK) == SS_OWNERDRAW) return s;
    return nullptr;
}

COLORREF pixel(HWND window, int x, int y) {
    HDC dc = GetDC(window);
    // Reads what is really painted, in client coordinates. GetPixel returns CLR_INVALID for a
    // point outside the clipping region, which matches none of the expected colours.
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return c;
}

TEST(SceneDialog, ANewProjectHasNoNameRowAndAnEmptiedColourIsTransparentWithACrossedSwatch) {
    MainWindow main;
    Attended attended;
    Values v;
    std::wstring firstField, cue;
    COLORREF before = 0, centre = 0, diagonal = 0;
    bool nameLabel = true;
    bool confirmed = runDriven(L"#32770", L"プロジェクトを新規作成", [&] { return v.exec(L"プロジェクトを新規作成", false, false); },
                               [&](HWND window) {
                                   std::vector<HWND> edits = children(window, L"Edit");
                                   firstField = windowText(edits[0]);
                                   nameLabel = contains(childTexts(window, L"Static"), L"名前");
                                   HWND swatch = swatchOf(window);
                                   RECT r{};
                                   GetClientRect(swatch, &r);
                                   // Three pixels right of and above the middle, a point the
                                   // crossing line misses; the exact middle, read later into
                                   // "diagonal", lies on it.
                                   before = pixel(swatch, r.right / 2 + 3, r.bottom / 2 - 3);
                                   // Index 4 is the colour here because there is no name row; with
                                   // one it would be 5.
                                   retype(edits[4], L"");
                                   settle();
                                   cue = cueBanner(edits[4]);
                                   centre = pixel(swatch, r.right / 2 + 3, r.bottom / 2 - 3);
                                   diagonal = pixel(swatch, r.right / 2, r.bottom / 2);
                                   click(centreOf(GetDlgItem(window, 6)));
                               });
    EXPECT_TRUE(confirmed);
    EXPECT_FALSE(nameLabel);
    EXPECT_EQ(firstField, L"640") << "the first row is the resolution";
    EXPECT_EQ(before, RGB(255, 0, 0));
    EXPECT_EQ(centre, RGB(240, 240, 240));
    EXPECT_EQ(diagonal, RGB(0, 0, 0));
    EXPECT_EQ(cue, L"透明");
    // An emptied colour clears all four components, not just the alpha: the red it started with is
    // gone too.
    EXPECT_EQ(v.background, (System::RGBA{0, 0, 0, 0}));
    EXPECT_EQ(v.name, L"Root") << "no name row, no name written";
}

TEST(SceneDialog, TheTypedResolutionBecomesTheOutputHintsAndAnEmptyOutputHeightIsZero) {
    MainWindow main;
    Attended attended;
    Values v;
    std::wstring cues[2], typedCues[2], outputTexts[2];
    bool confirmed = runDriven(L"#32770", L"シーンの設定", [&] { return v.exec(L"シーンの設定", true, false); },
                               [&](HWND window) {
                                   std::vector<HWND> edits = children(window, L"Edit");  // name, size, rate, audio, colour, output
                                   cues[0] = cueBanner(edits[6]), cues[1] = cueBanner(edits[7]);
                                   retype(edits[1], L"1280");
                                   retype(edits[2], L"720");
                                   // Read before OK, to show that the hints follow the typing at
                                   // once. The texts read next stay empty, so 1280 and 720 are cue
                                   // banners and not field contents.
                                   typedCues[0] = cueBanner(edits[6]), typedCues[1] = cueBanner(edits[7]);
                                   outputTexts[0] = windowText(edits[6]), outputTexts[1] = windowText(edits[7]);
                                   // Only the output width is filled in. The height keeps its hint
                                   // of 720 but has no text, and is therefore stored as 0.
                                   retype(edits[6], L"1920");
                                   retype(edits[0], L"Scene A");
                                   click(centreOf(GetDlgItem(window, 6)));
                               });
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(cues[0], L"640");
    EXPECT_EQ(cues[1], L"480");
    EXPECT_EQ(typedCues[0], L"1280");
    EXPECT_EQ(typedCues[1], L"720");
    EXPECT_EQ(outputTexts[0], L"");
    EXPECT_EQ(outputTexts[1], L"");
    EXPECT_EQ(v.name, L"Scene A");
    EXPECT_EQ(v.width, 1280);
    EXPECT_EQ(v.height, 720);
    EXPECT_EQ(v.outWidth, 1920);
    EXPECT_EQ(v.outHeight, 0);
    EXPECT_EQ(v.rate, 24);
    EXPECT_EQ(v.scale, 1);
    EXPECT_EQ(v.background, (System::RGBA{1, 0, 0, 1}));
}

TEST(SceneDialog, OutputOnlyModeWritesOnlyTheOutputValuesAndCancelWritesNothing) {
    MainWindow main;
    Attended attended;
    Values v;
    v.background = {0, 0, 1, 0.5f};
    // 30000/1001 is about 29.97003, a fraction that a round trip through shortened decimal text
    // would alter.
    v.rate = 30000, v.scale = 1001;
    const Values original = v;
    // Both flags start opposite to what is expected, so the checks fail if the driver never gets
    // to read the fields.
    bool sizeEnabled = true, outputEnabled = false;
    auto drive = [&](bool ok) {
        // "ok" is captured by copy because the parameter is gone once drive returns, while the
        // callback runs later; the locals captured by reference outlive both runs.
        return [&, ok](HWND window) {
            std::vector<HWND> edits = children(window, L"Edit");
            sizeEnabled = IsWindowEnabled(edits[1]);
            outputEnabled = IsWindowEnabled(edits[6]);
            retype(edits[6], L"800");
            retype(edits[7], L"600");
            click(centreOf(FindWindowExW(window, nullptr, L"ComboBox", nullptr)));
            // One step up from the initial choice, audio on, selects audio off.
            key(VK_UP);
            key(VK_RETURN);
            click(centreOf(GetDlgItem(window, ok ? 6 : IDCANCEL)));
        };
    };
    // The cancelled run goes first, while the values are still the originals; the same input
    // confirmed with OK then shows that the button makes the difference.
    EXPECT_FALSE(runDriven(L"#32770", L"シーンの設定", [&] { return v.exec(L"シーンの設定", true, true); }, drive(false)));
    EXPECT_EQ(v.outWidth, 0);
    EXPECT_TRUE(v.audioOut);
    EXPECT_TRUE(runDriven(L"#32770", L"シーンの設定", [&] { return v.exec(L"シーンの設定", true, true); }, drive(true)));
    EXPECT_FALSE(sizeEnabled);
    EXPECT_TRUE(outputEnabled);
    EXPECT_EQ(v.outWidth, 800);
    EXPECT_EQ(v.outHeight, 600);
    EXPECT_FALSE(v.audioOut);
    EXPECT_EQ(v.name, original.name);
    EXPECT_EQ(v.width, original.width);
    EXPECT_EQ(v.rate, 30000);
    EXPECT_EQ(v.scale, 1001);
    EXPECT_EQ(v.audio, original.audio);
    EXPECT_EQ(v.background, original.background) << "an alpha of 0.5 stays as it was";
}

TEST(SceneDialog, TheFrameRateIsTakenWithinItsRange) {
    ModalRecord modal(L"scene-dialog-rate.txt");
    // Both ends of the range are accepted, 0.001 and 1000, and a value beyond each end is refused.
    struct Case {
        const wchar_t* rate;
        bool accepted;
        double value;
    } cases[] = {{L"0", false, 0}, {L"1000.5", false, 0}, {L"0.001", true, 0.001}, {L"1000", true, 1000},
                 {L"29.97", true, 29.97}};
    for (const auto& c : cases) {
        SCOPED_TRACE(System::toUtf8(c.rate));
        Values v;
        // Tabs separate the fields and "*" leaves one as it is, so the rate lands in the third
        // field, after width and height.
        answerTexts((std::wstring(L"*\t*\t") + c.rate).c_str());
        EXPECT_EQ(v.exec(L"プロジェクトを新規作成", false, false), c.accepted);
        // The rate is stored as a fraction, so its value is compared. The tolerance is tight
        // enough to tell a typed 29.97 from 30000/1001, which differs by about 0.00003.
        if (c.accepted) EXPECT_NEAR(Edit::getFrameRateValue(v.rate, v.scale), c.value, 1e-9);
        else EXPECT_EQ(v.rate, 24);
    }
    EXPECT_NE(modal.boxes().find(System::toUtf8(L"refused\t値が不正です (0.001 - 1000)")), std::string::npos);
    Values ntsc;  // an untouched rate keeps its exact fraction, preset or not
    ntsc.rate = 30000, ntsc.scale = 1001;
    answerTexts(L"*");
    EXPECT_TRUE(ntsc.exec(L"シーンの設定", true, false));
    EXPECT_EQ(ntsc.rate, 30000);
    EXPECT_EQ(ntsc.scale, 1001);
}

// A frame may have at most 8192 x 8192 pixels, whatever its shape; each side stays within 16384.
TEST(SceneDialog, AResolutionPastThePixelLimitIsRefused) {
    ModalRecord modal(L"scene-dialog-pixels.txt");
    // 8192 x 8192 is 67108864 pixels, and 16384 x 4096 gives exactly the same, so both pass. 8193
    // x 8192 is 8192 pixels too many, though each side is within its own limit.
    struct Case {
        const wchar_t* size;
        bool accepted;
    } cases[] = {{L"16384\t16384", false}, {L"8193\t8192", false}, {L"8192\t8192", true}, {L"16384\t4096", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(System::toUtf8(c.size));
        Values v;
        answerTexts(c.size);
        EXPECT_EQ(v.exec(L"プロジェクトを新規作成", false, false), c.accepted);
        // No accepted case has a width of 640, so a changed width shows that the size was written
        // and an unchanged one that the refusal wrote nothing.
        EXPECT_EQ(v.width != 640, c.accepted);
    }
    EXPECT_NE(modal.boxes().find(System::toUtf8(L"refused\t値が不正です (width x height <= 67108864)")), std::string::npos)
        << modal.boxes();
}

}  // namespace
