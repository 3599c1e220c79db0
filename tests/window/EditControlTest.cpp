// The text edit under keys, characters, the clipboard and the mouse, and its caret hit-tester
// checked alone against the layout's glyph positions.
#include <cmath>
#include <memory>

#include "ControlTestSupport.h"
#include "core/Clipboard.h"
#include "media/ResourceService.h"
#include "media/TextFormat.h"
#include "window/EditControl.h"
#include "window/WindowMenu.h"

namespace {

using Control::CaretHitTester;
using Control::EditControl;
using TestSupport::ControlPanel;
using TestSupport::HostControl;

IDWriteTextFormat* editFormat() {
    return Resource::ResourceService::Get().textFormatList[Resource::ResourceService::kEditControl].get();
}

// A layout and the hit-tester built from it.
struct Laid {
    explicit Laid(const std::wstring& text) {
        layout.Attach(Resource::TextLayout::create(editFormat(), text.c_str(), UINT32(text.size())));
        EXPECT_TRUE(tester.build(layout.Get()));
    }
    // Width of the first n units measured on their own.
    static float widthOf(const std::wstring& text) {
        if (text.empty()) return 0;
        Microsoft::WRL::ComPtr<IDWriteTextLayout> l;
        l.Attach(Resource::TextLayout::create(editFormat(), text.c_str(), UINT32(text.size())));
        return Resource::TextLayout::getMetrics(l.Get()).widthIncludingTrailingWhitespace;
    }
    Microsoft::WRL::ComPtr<IDWriteTextLayout> layout;
    CaretHitTester tester;
};

TEST(CaretHitTester, PositionsPointsAndRangesOverTheGlyphs) {
    const float line = Resource::ResourceService::Get().textFormatList[Resource::ResourceService::kEditControl].getHeight();
    struct Case {
        const wchar_t* what;
        std::wstring text;
        uint32_t position;  // a cluster start on the second line
        std::wstring lineBefore;
    } cases[] = {
        {L"ascii", L"abc\nhello world", 4 + 6, L"hello "},
        {L"cjk", L"日本\n漢字かな", 3 + 2, L"漢字"},
        {L"surrogate pairs", L"\U0001F600x\n\U00020BB7\U00020BB7z", 4 + 2, L"\U00020BB7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.what, c.what + wcslen(c.what)));
        Laid laid(c.text);
        ASSERT_EQ(laid.tester.lineCount(), 2u);
        float x = Laid::widthOf(c.lineBefore);
        CaretHitTester::Box box = laid.tester.hitTestPosition(c.position, false);
        EXPECT_NEAR(box.x, x, 0.5f);
        EXPECT_NEAR(box.y, line, 0.5f);
        EXPECT_NEAR(box.height, line, 0.5f);
        // Just after the leading edge: that cluster, leading half; just before: the cluster before, trailing.
        CaretHitTester::PointHit after = laid.tester.hitTestPoint(x + 0.5f, line * 1.5f);
        EXPECT_EQ(after.position, c.position);
        EXPECT_FALSE(after.trailing);
        CaretHitTester::PointHit before = laid.tester.hitTestPoint(x - 0.5f, line * 1.5f);
        EXPECT_EQ(before.position + before.length, c.position);
        EXPECT_TRUE(before.trailing);
        // Beyond the end of the first line: its last cluster, trailing.
        CaretHitTester::PointHit beyond = laid.tester.hitTestPoint(5000, 1);
        EXPECT_EQ(beyond.position + beyond.length, c.text.find(L'\n'));
        EXPECT_FALSE(beyond.inside);
        // A range over the line break gives one box per line.
        auto boxes = laid.tester.hitTestRange(1, c.position - 1);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_NEAR(boxes[1].x, 0, 0.01f);
        EXPECT_NEAR(boxes[1].width, x, 0.5f);
        EXPECT_NEAR(boxes[0].y, 0, 0.01f);
    }
    Laid empty(L"");
    EXPECT_EQ(empty.tester.hitTestPoint(10, 10).position, 0u);
    EXPECT_NEAR(empty.tester.hitTestPosition(0, false).x, 0, 0.01f);
}

// An edit in the panel with the focus, its text set.
struct Fixture {
    explicit Fixture(const std::wstring& text, int w = 300, int h = 80) : host(panel.container, 0, 0, w, h), edit(host, 0, w) {
        edit.text = text;
        edit.updateText();
        panel.click(w - 5, h - 5);  // focus, caret at the end of the last line
    }
    void chars(const std::wstring& s) {
        for (wchar_t c : s) panel.window.send(WM_CHAR, c);
    }
    void key(UINT vk) { panel.window.send(WM_KEYDOWN, vk); }
    ControlPanel panel;
    HostControl host;
    EditControl edit;
};

TEST(EditControl, PasteJoinsLineBreaksAndFilters) {
    struct Case {
        const wchar_t* filter;
        std::wstring clip, expected;
    } cases[] = {
        {nullptr, L"one\r\ntwo\rthree", L"xone\ntwo\nthree"},
        {L"[0-9+\\-.]", L"a1b-2.c+,", L"x1-2.+"},
        {L"[0-9+\\-.]", L"letters", L"x"},
    };
    for (const Case& c : cases) {
        Fixture f(L"x");
        if (c.filter) f.edit.filter.emplace(c.filter);
        ASSERT_TRUE(System::Clipboard::setText(c.clip));
        int changes = 0;
        f.edit.textChangeFunction = [&](EditControl&) { ++changes; };
        f.chars(L"\x16");
        EXPECT_EQ(f.edit.text, c.expected);
        EXPECT_EQ(f.edit.caret, int32_t(c.expected.size()));
        EXPECT_EQ(changes, 1);
        f.panel.clickOff();
    }
}

TEST(EditControl, KeysAndCharactersKeepSurrogatePairsWhole) {
    const std::wstring pair = L"\U00020BB7";
    Fixture f(L"a" + pair + L"b");
    EXPECT_EQ(f.edit.caret, 4);
    f.key(VK_LEFT);
    f.key(VK_LEFT);
    EXPECT_EQ(f.edit.caret, 1);  // over the pair in one step
    f.key(VK_RIGHT);
    EXPECT_EQ(f.edit.caret, 3);
    f.chars(L"\b");
    EXPECT_EQ(f.edit.text, L"ab");
    f.chars(L"\r");  // Enter puts an LF
    EXPECT_EQ(f.edit.text, L"a\nb");
    f.chars(pair);
    f.key(VK_LEFT);
    f.key(VK_DELETE);
    EXPECT_EQ(f.edit.text, L"a\nb");
    f.chars(L"\x01");
    EXPECT_EQ(f.edit.selectEnd, 3);
    f.chars(L"\x18");  // cut
    EXPECT_EQ(f.edit.text, L"");
    std::wstring clip;
    ASSERT_TRUE(System::Clipboard::getText(clip));
    EXPECT_EQ(clip, L"a\nb");
    f.chars(L"\x02\x1b");  // other control characters change nothing
    EXPECT_EQ(f.edit.text, L"");
    f.panel.clickOff();
}

TEST(EditControl, LinesHomeEndAndClickPlacesTheCaret) {
    Fixture f(L"first line\nsecond\nthird line here");
    f.key(VK_HOME);
    EXPECT_EQ(f.edit.caret, 18);
    f.key(VK_UP);
    EXPECT_EQ(f.edit.caret, 11);
    f.key(VK_END);
    EXPECT_EQ(f.edit.caret, 17);
    f.key(VK_DOWN);
    EXPECT_GE(f.edit.caret, 18);
    f.key(VK_UP);
    f.key(VK_UP);
    f.key(VK_UP);  // the first line stays
    EXPECT_LE(f.edit.caret, 10);
    // A click just after "first" places the caret after its glyphs.
    float x = Laid::widthOf(L"first");
    f.panel.clickOff();
    f.panel.click(int(std::lround(4 + x)), 4 + 3);
    EXPECT_EQ(f.edit.caret, 5);
    // A drag from there to just after "second" selects across the line break.
    float to = Laid::widthOf(L"second");
    f.panel.clickOff();
    f.panel.window.sendAt(WM_LBUTTONDOWN, int(std::lround(4 + x)), 7, MK_LBUTTON);
    int line = int(std::ceil(f.edit.lineHeight()));
    f.panel.window.sendAt(WM_MOUSEMOVE, int(std::lround(4 + to)), 4 + line + 3, MK_LBUTTON);
    f.panel.window.sendAt(WM_LBUTTONUP, int(std::lround(4 + to)), 4 + line + 3);
    EXPECT_EQ(f.edit.selectStart, 5);
    EXPECT_EQ(f.edit.selectEnd, 17);
    f.panel.clickOff();
}

TEST(EditControl, DoubleClickSelectsWordThenLine) {
    Fixture f(L"alpha beta(gamma)\nnext");
    f.panel.clickOff();
    int x = int(4 + Laid::widthOf(L"alpha be"));
    f.panel.click(x, 7);
    f.panel.click(x, 7);
    EXPECT_EQ(f.edit.selectStart, 6);
    EXPECT_EQ(f.edit.selectEnd, 10);
    f.panel.clickOff();
    f.panel.click(x, 7);
    f.panel.click(x, 7);
    f.panel.click(x, 7);  // the second double click of the same word takes the line
    EXPECT_EQ(f.edit.selectStart, 0);
    EXPECT_EQ(f.edit.selectEnd, 17);
    f.panel.clickOff();
}

TEST(EditControl, TabWrapsInTheGroupAndSkipsHidden) {
    ControlPanel panel;
    HostControl host(panel.container, 0, 0, 300, 30);
    auto group = std::make_shared<Control::EditFocusGroup::List>();
    EditControl a(host, 0, 100), b(host, 100, 100), c(host, 200, 100);
    for (EditControl* e : {&a, &b, &c}) e->addEdit(group);
    b.visible = false;
    panel.click(250, 10);
    ASSERT_TRUE(c.focused);
    panel.window.send(WM_CHAR, 9);
    EXPECT_TRUE(a.focused);
    EXPECT_FALSE(c.focused);
    panel.window.send(WM_CHAR, 9);
    EXPECT_TRUE(c.focused);
    EXPECT_EQ(c.text, L"");  // Tab moved, it did not type
    panel.clickOff();

    HostControl lone(panel.container, 0, 40, 300, 30);
    EditControl single(lone, 0, 300);
    panel.click(10, 50);
    panel.window.send(WM_CHAR, 9);
    EXPECT_EQ(single.text, L"\t");
    panel.clickOff();
}

TEST(EditControl, ContextMenuItemsFollowTheSelection) {
    Fixture f(L"some text");
    auto items = [&] {
        Window::PopupMenu menu;
        f.edit.buildContextMenu(menu);
        std::vector<std::wstring> texts;
        for (int i = 0, n = GetMenuItemCount(menu.handle()); i < n; ++i) {
            wchar_t buffer[64] = {};
            GetMenuStringW(menu.handle(), UINT(i), buffer, 64, MF_BYPOSITION);
            texts.push_back(buffer);
        }
        return texts;
    };
    EXPECT_EQ(items(), (std::vector<std::wstring>{L"貼り付け", L"すべてを選択"}));
    f.chars(L"\x01");
    EXPECT_EQ(items(), (std::vector<std::wstring>{L"切り取り", L"コピー", L"貼り付け", L"削除"}));
    f.panel.clickOff();
}

TEST(EditControl, InputMethodResultIsInsertedThroughTheWindow) {
    Fixture f(L"ab");
    f.edit.filter.emplace(L"[^0-9]");
    f.key(VK_LEFT);
    f.edit.procImeText(L"日1本");
    EXPECT_EQ(f.edit.text, L"a日本b");
    EXPECT_EQ(f.edit.caret, 3);
    // The window's own input-method context takes a result string where the platform offers it.
    HIMC context = ImmGetContext(f.panel.window.hwnd());
    if (context) {
        std::wstring text = L"語";
        ImmSetCompositionStringW(context, SCS_SETSTR, text.data(), DWORD(text.size() * 2), nullptr, 0);
        ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
        ImmReleaseContext(f.panel.window.hwnd(), context);
        TestSupport::MainWindow::pump();
    }
    f.panel.clickOff();
}

}  // namespace
