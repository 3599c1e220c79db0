#include <gtest/gtest.h>

#include "core/FileName.h"
#include "core/GlobalTables.h"
#include "core/Text.h"
#include "effects/object/TransitionEffects.h"
#include "window/Shortcut.h"

using namespace System;
using namespace System::Table;

TEST(GlobalTables, TimelineZoomSteps) {
    struct Step {
        int32_t current, steps, expected;
    } timeline[] = {{10000, 1, 15000}, {12000, 1, 15000}, {12000, -1, 7500}, {100000, 1, 100000},
                    {20, -1, 20},      {10, 1, 20},       {10000, 30, 100000}, {10000, -3, 4000}};
    for (const auto& s : timeline)
        EXPECT_EQ(stepTimelineZoom(s.current, s.steps), s.expected) << s.current << " " << s.steps;
}

TEST(GlobalTables, NamesAndChoices) {
    EXPECT_EQ(kCameraOption[0].value, 0);
    EXPECT_EQ(kCameraOption[1].value, 3);
    EXPECT_EQ(toUtf8(kCameraOption[1].label), toUtf8(L"カメラの方を向く"));
    EXPECT_EQ(blendKeyword("alpha_sub"), 23);
    EXPECT_EQ(blendKeyword("diff"), 12);
    EXPECT_EQ(blendKeyword("Add"), -1);
    EXPECT_EQ(toUtf8(moduleKindName(9)), toUtf8(L"汎用プラグイン"));
    EXPECT_EQ(toUtf8(moduleKindName(10)), "");
    auto extensions = FileName::getFilterExtensionList(kProjectFilter);
    ASSERT_EQ(extensions.size(), 1u);
    EXPECT_EQ(toUtf8(extensions[0]), "kvp2");
    EXPECT_EQ(FileName::findFilterIndex(kSceneFilter, L"a\\b.scene"), 1);  // 1-based

    std::wsmatch m;
    std::wstring file = L"shot_0012.png";
    ASSERT_TRUE(std::regex_match(file, m, numberedFilePattern()));
    EXPECT_EQ(toUtf8(m[1].str()) + "|" + toUtf8(m[2].str()) + "|" + toUtf8(m[3].str()), "shot_|0012|.png");
    EXPECT_EQ(defaultPlacement(ToolWindow::Timeline).area, 3);
    EXPECT_FALSE(defaultPlacement(ToolWindow::Explorer).shown);
}

// The tables that live with their one user, read where the program reads them.
TEST(GlobalTables, TablesOfTheirOwnUsers) {
    Window::Shortcut shortcut;
    EXPECT_EQ(toUtf8(shortcut.getCodeName(112)), "F1");
    EXPECT_EQ(toUtf8(shortcut.getCodeName(105)), "9 (NumPad)");
    EXPECT_EQ(toUtf8(shortcut.getCodeName(38)), toUtf8(L"↑"));
    EXPECT_EQ(toUtf8(shortcut.getCodeName(186)), "") << "a code without a name";
    const auto& transitions = Effect::SceneChange::transitions();
    ASSERT_EQ(transitions.size(), 13u);
    EXPECT_EQ(toUtf8(transitions[3].name), toUtf8(L"スライス"));
    EXPECT_EQ(transitions[3].itemFlags, 37u);
    EXPECT_EQ(toUtf8(transitions[12].name), toUtf8(L"ぼかし"));
    // The figure choice's file dialog offers SVG files and every file.
    auto figures = FileName::getFilterExtensionList(kFigureFilter);
    ASSERT_EQ(figures.size(), 1u);  // "*.*" names no extension
    EXPECT_EQ(toUtf8(figures[0]), "svg");
    EXPECT_NE(kFigureFilter.find(L"AllFile (*.*)"), std::wstring::npos);
}
