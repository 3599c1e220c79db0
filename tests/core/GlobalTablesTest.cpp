#include <gtest/gtest.h>

#include "core/FileName.h"
#include "core/GlobalTables.h"
#include "core/Text.h"

using namespace System;
using namespace System::Table;

TEST(GlobalTables, ZoomSteps) {
    struct Step {
        int32_t current, steps, expected;
    } timeline[] = {{10000, 1, 15000}, {12000, 1, 15000}, {12000, -1, 7500}, {100000, 1, 100000},
                    {20, -1, 20},      {10, 1, 20},       {10000, 30, 100000}, {10000, -3, 4000}};
    for (const auto& s : timeline)
        EXPECT_EQ(stepTimelineZoom(s.current, s.steps), s.expected) << s.current << " " << s.steps;
    struct Preview {
        int32_t current, in, out;
    } preview[] = {{100, 150, 75}, {10, 15, 10}, {4000, 4000, 3200}, {110, 150, 100}};
    for (const auto& p : preview) {
        EXPECT_EQ(previewZoomIn(p.current), p.in) << p.current;
        EXPECT_EQ(previewZoomOut(p.current), p.out) << p.current;
    }
}

TEST(GlobalTables, NamesAndChoices) {
    EXPECT_EQ(kCameraOption[0].value, 0);
    EXPECT_EQ(kCameraOption[1].value, 3);
    EXPECT_EQ(toUtf8(kCameraOption[1].label), toUtf8(L"カメラの方を向く"));
    EXPECT_EQ(blendKeyword("alpha_sub"), 23);
    EXPECT_EQ(blendKeyword("diff"), 12);
    EXPECT_EQ(blendKeyword("Add"), -1);
    EXPECT_EQ(toUtf8(keyName(112)), "F1");
    EXPECT_EQ(toUtf8(keyName(105)), "9 (NumPad)");
    EXPECT_EQ(toUtf8(keyName(38)), toUtf8(L"↑"));
    EXPECT_EQ(keyName(186), nullptr);
    EXPECT_EQ(toUtf8(moduleKindName(9)), toUtf8(L"汎用プラグイン"));
    EXPECT_EQ(toUtf8(moduleKindName(10)), "");
    EXPECT_EQ(kSceneChanges[3].flags, 37u);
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
