// The palette panel of the colour window: edge cells, cell tooltips, clicks without a target, and
// palettes created and renamed through their name dialog (answered by the unattended seam), with
// the overwrite question, read back from the palette files.
#include <cstdio>
#include <string>

#include "WindowsFixture.h"
#include "core/FileName.h"
#include "core/Text.h"
#include "effect/Palette.h"
#include "media/RGB8.h"
#include "ui/setting/EffectColorSettingComponent.h"
#include "ui/setting/PaletteControl.h"

using namespace WindowsTest;

namespace {

Component::EffectColorSettingComponent& colorWindow() {
    return *System::Singleton<Component::EffectColorSettingComponent>::instance();
}
Effect::PaletteManager& manager() { return Effect::EffectService::current().palettes(); }

std::string readFile(const std::wstring& path) {
    std::string bytes;
    if (FILE* f = _wfopen(path.c_str(), L"rb")) {
        for (int c; (c = fgetc(f)) != EOF;) bytes += char(c);
        fclose(f);
    }
    return bytes;
}

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Answers for the next dialogs ("name\tlabel" each, "|" between) and boxes ("1" OK, "2" Cancel).
void script(const wchar_t* texts, const char* answers) {
    _wputenv_s(L"KELVRA2_MODAL_TEXTS", texts);
    _putenv_s("KELVRA2_MODAL_ANSWERS", answers);
}

class PaletteTest : public ::testing::Test {
protected:
    void SetUp() override {
        sizeMainWindow(900, 700);
        resetScene();
        colorWindow().clearTarget();
        colorWindow().setVisible(true);
        pump();
        for (const wchar_t* stem : {L"ptest", L"grp.ptest", L"grp.Renamed", L"grp.renamed"})
            DeleteFileW(Effect::PaletteManager::palettePath(stem).c_str());
        manager().loadPalettes();
        colorWindow().palette().selectPalette(L"default");
    }
    void TearDown() override {
        script(L"", "");
        // The data folder is shared with the other test programs: the made palettes go again.
        for (const wchar_t* stem : {L"ptest", L"grp.ptest", L"grp.Renamed", L"grp.renamed"})
            DeleteFileW(Effect::PaletteManager::palettePath(stem).c_str());
        manager().loadPalettes();
        colorWindow().palette().selectPalette(L"default");
        colorWindow().setVisible(false);
    }
    Component::EffectColorPaletteControl& panel() { return colorWindow().palette(); }
};

TEST_F(PaletteTest, EdgesBelongToTheLastCellsAndClicksChangeOnlyTheWindowWithoutATarget) {
    const Window::Rect& r = panel().fullRect();
    ASSERT_GT(r.w, 16);
    EXPECT_EQ(panel().cellAt(r.w - 1, r.h - 1), 63);
    EXPECT_EQ(panel().cellAt(r.w, 0), 7);
    EXPECT_EQ(panel().cellAt(0, r.h + 3), 56);
    EXPECT_EQ(panel().cellAt(0, 0), 0);
    auto palette = panel().palette();
    ASSERT_TRUE(palette);
    click({r.x + r.w - 1, r.y + r.h - 1});
    const System::RGBA& c = palette->colors[63].color;
    EXPECT_EQ(Media::RGB8::fromFloat(colorWindow().color.r, colorWindow().color.g, colorWindow().color.b),
              Media::RGB8::fromFloat(c.r, c.g, c.b));
    EXPECT_EQ(undoSteps(), 0u);
}

TEST_F(PaletteTest, TooltipsNameThePresetThePaletteAndTheBytes) {
    auto palette = panel().palette();
    ASSERT_TRUE(palette);
    const std::wstring named = panel().cellToolTip(0);  // the first entry of a row of the default palette is named
    EXPECT_EQ(named.rfind(L"プリセット名 : ", 0), 0u) << System::toUtf8(named);
    EXPECT_NE(named.find(L"\nパレット : default\nR : "), std::wstring::npos) << System::toUtf8(named);
    const std::wstring plain = panel().cellToolTip(1);
    EXPECT_EQ(plain.rfind(L"パレット : default\nR : ", 0), 0u) << System::toUtf8(plain);
    EXPECT_TRUE(panel().cellToolTip(64).empty());
}

TEST_F(PaletteTest, CreateAsksBeforeOverwritingAndRenameChangesOnlyTheCase) {
    // A new palette "grp.ptest": its file holds the shown colours without preset names.
    script(L"ptest\tgrp", "");
    panel().createPalette();
    const std::wstring path = Effect::PaletteManager::palettePath(L"grp.ptest");
    ASSERT_TRUE(exists(path));
    EXPECT_EQ(colorWindow().selectPalette, L"grp.ptest");
    EXPECT_EQ(readFile(path).find('|'), std::string::npos);  // no names

    // The same name again: the question; Cancel opens the dialog again, whose second answer is new.
    script(L"ptest\tgrp|ptest\t", "2");
    panel().createPalette();
    EXPECT_TRUE(exists(Effect::PaletteManager::palettePath(L"ptest")));
    EXPECT_EQ(colorWindow().selectPalette, L"ptest");

    // A rename that only changes the letter case moves the file without asking.
    panel().selectPalette(L"grp.ptest");
    script(L"Renamed\tgrp", "");
    panel().renamePalette();
    EXPECT_EQ(colorWindow().selectPalette, L"grp.Renamed");
    script(L"renamed\tgrp", "2");  // a Cancel would reopen the dialog: none is asked
    panel().renamePalette();
    EXPECT_EQ(colorWindow().selectPalette, L"grp.renamed");
    EXPECT_FALSE(exists(path));
}

TEST_F(PaletteTest, DeviceNamesNeverBecomePaletteFiles) {
    script(L"NUL\t|", "");
    panel().createPalette();  // refused, then the empty answer cancels
    EXPECT_NE(colorWindow().selectPalette, L"NUL");
}

}  // namespace
