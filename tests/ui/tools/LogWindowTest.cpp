// The log window over the logger's real ring: what the view gathers and paints, the scroll bars,
// the copied text read back from the clipboard and the timer it owns only while shown.
#include "ToolsFixture.h"
#include "core/Clipboard.h"
#include "core/Log.h"
#include "ui/tools/LogComponent.h"
#include "window/WindowMenu.h"

namespace {

using Component::LogComponent;

// Writes real messages through the logger, has the view collect them with tick() and checks what
// is painted, scrolled to and copied. The tests call tick() themselves, so they need not wait for
// the view's timer; a paint then sets the gathered lines that are compared. The logger is a
// singleton that outlives a test, so the fixture starts from an empty line list and fixed settings
// and gives the old settings back at the end.
System::Log& logger() { return *System::Singleton<System::Log>::instance(); }

struct LogWindow : ToolsTest::WindowFixture<LogComponent> {
    LogWindow() : WindowFixture("Window.log") {
        saved_ = logger().settings();
        logger().settings().maxViewLine = 200;
        logger().settings().viewLogLevel = 2;
        // The line list is cleared under the logger's mutex, which the guard holds until the
        // constructor returns.
        std::lock_guard lock(logger().mutex());
        logger().viewLines().clear();
    }
    ~LogWindow() override { logger().settings() = saved_; }

    Component::LogViewControl& view() { return win().view(); }
    // Paints first, because the gathered lines are those of the last paint and would otherwise
    // show an earlier state.
    std::vector<std::wstring> shownLines() {
        win().procPaint();
        std::vector<std::wstring> lines;
        for (const auto& l : view().gathered()) lines.push_back(LogComponent::cleanLine(l.text));
        return lines;
    }
    void wheel(int delta) {
        const Window::Rect& r = view().visibleRect();
        POINT p{r.x + r.w / 2, r.y + r.h / 2};
        // WM_MOUSEWHEEL carries screen coordinates, unlike the button and move messages, so the
        // view's middle is converted first.
        ClientToScreen(ToolsTest::hwnd(), &p);
        SendMessageW(ToolsTest::hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, delta), MAKELPARAM(p.x, p.y));
        ToolsTest::pump();
    }
    // Builds the context menu afresh and runs the item whose label matches exactly; the result is
    // false if there is no such item.
    bool choose(const std::wstring& label) {
        Window::PopupMenu menu;
        win().buildContextMenu(menu);
        for (int i = 0, n = GetMenuItemCount(menu.handle()); i < n; ++i) {
            wchar_t text[128] = {};
            GetMenuStringW(menu.handle(), UINT(i), text, 128, MF_BYPOSITION);
            if (label == text) return menu.runCommand(GetMenuItemID(menu.handle(), i));
        }
        return false;
    }

    System::Log::Settings saved_;
};

TEST_F(LogWindow, KeepsTheNewestLinesCopiesThemNewestFirstAndShortensLambdaNames) {
    for (int i = 0; i < 500; ++i) System::Log::info("Test::place", "line %d", i);
    System::Log::info("Test::<lambda_8f2a1c>::operator ()", "from a lambda");
    System::Log::info("Test::twoLines", "first\nsecond");
    view().tick();
    EXPECT_EQ(view().total(), 200);
    // The view shows the newest lines at the bottom: the last paint's first line is the newest.
    auto lines = shownLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], L"second");  // the second line of a message has no prefix
    ASSERT_GE(lines.size(), 3u);
    EXPECT_NE(lines[1].find(L"[Test::twoLines] first"), std::wstring::npos);
    EXPECT_NE(lines[2].find(L"[Test::<lambda>] from a lambda"), std::wstring::npos);

    ASSERT_TRUE(choose(L"ログをコピー"));
    std::wstring copied;
    ASSERT_TRUE(System::Clipboard::getText(copied));
    size_t count = 0;
    // Each copied line ends in CR LF, so the pairs count the lines; adding 2 steps past the pair
    // just found.
    for (size_t at = 0; (at = copied.find(L"\r\n", at)) != std::wstring::npos; at += 2) ++count;
    EXPECT_EQ(count, 200u);
    EXPECT_EQ(copied.rfind(L"second\r\n", 0), 0u);
    EXPECT_NE(copied.find(L"[Test::<lambda>] from a lambda\r\n"), std::wstring::npos);
    EXPECT_EQ(copied.find(L"operator ()"), std::wstring::npos);
    EXPECT_NE(copied.find(L"line 303\r\n"), std::wstring::npos);  // the oldest kept
    EXPECT_EQ(copied.find(L"line 302\r\n"), std::wstring::npos);
}

TEST_F(LogWindow, ScrolledBackItJumpsToTheNewestLineWhenOneArrives) {
    for (int i = 0; i < 100; ++i) System::Log::info("Test::place", "line %d", i);
    view().tick();
    const int newest = view().position();
    // Scrolled fully down, the position is the total less the lines that fit, so a smaller
    // position means older lines.
    EXPECT_EQ(newest, view().total() - view().visibleLines());
    wheel(120);
    wheel(120);
    EXPECT_EQ(view().position(), newest - 6);  // 3 lines a wheel step
    EXPECT_EQ(win().verticalBar().viewStart, newest - 6);
    view().tick();  // nothing new: the view stays where it was scrolled
    EXPECT_EQ(view().position(), newest - 6);
    System::Log::info("Test::place", "newest");
    view().tick();
    EXPECT_EQ(view().position(), view().total() - view().visibleLines());
    EXPECT_NE(shownLines().at(0).find(L"newest"), std::wstring::npos);
}

TEST_F(LogWindow, ClearEmptiesTheViewUntilTheNextLine) {
    for (int i = 0; i < 10; ++i) System::Log::info("Test::place", "line %d", i);
    view().tick();
    ASSERT_TRUE(choose(L"ログをクリア"));
    EXPECT_TRUE(shownLines().empty());
    // A further tick must not bring the cleared lines back.
    view().tick();
    EXPECT_TRUE(shownLines().empty());
    System::Log::info("Test::place", "after");
    view().tick();
    ASSERT_EQ(shownLines().size(), 1u);
}

TEST_F(LogWindow, OnlyAShownWindowWithAnAreaOwnsItsTimer) {
    EXPECT_TRUE(view().armed());
    win().setVisible(false);
    EXPECT_FALSE(view().armed());
    win().setVisible(true);
    EXPECT_TRUE(view().armed());
}

}  // namespace
