// Header, list, text, value input and clear button controls under input through the main window.
#include <memory>

#include "ControlTestSupport.h"
#include "window/ButtonInputControl.h"
#include "window/ListItemControl.h"
#include "window/TitleHeaderControl.h"

namespace {

using TestSupport::ControlPanel;
using TestSupport::HostControl;

// Buttons are as wide as the header is high, h, with the close button at the right end. Three more
// put the area's left edge at 400 - 4h.
TEST(TitleHeaderControl, ExtraButtonsMoveTheAreaLeft) {
    ControlPanel panel;
    HostControl host(panel.container, 0, 0, 400, 200);
    Control::TitleHeaderControl header(host, L"Title");
    int h = header.height();
    EXPECT_EQ(header.closeButton().fullRect().x, 400 - h);
    for (int i = 0; i < 3; ++i) header.addIconButton(&Control::closeIcon());
    EXPECT_EQ(header.buttonArea().fullRect().x, 400 - 4 * h);
    int clicks = 0;
    auto& last = header.addIconButton(&Control::closeIcon());
    last.clickFunction = [&](Control::ButtonControl&) { ++clicks; };
    // With five buttons the area starts at 400 - 5h. Added buttons run from left to right in the
    // order they were added, so the fourth has three before it and ends up directly left of the
    // close button.
    EXPECT_EQ(last.fullRect().x, 400 - 5 * h + 3 * h);
    panel.click(last.fullRect().x + 2, 5);
    EXPECT_EQ(clicks, 1);
    panel.clickOff();
}

// A row of a fixed height whose order key can change.
class Row : public Control::ListItemBase {
public:
    // The base is constructed before control_, so it receives a reference to a member that doesn't
    // exist yet and may only store it. The width of 0 is a placeholder: the list sets the row's
    // width when it lays out its rows.
    Row(Control::ListItemControl& list, int key, int h, bool movable)
        : ListItemBase(list, control_), control_(list.rows(), 0, 0, 0, h), key_(key), movable_(movable) {}
    int32_t orderKey() override { return key_; }
    void setOrderKey(int32_t key) override { key_ = key; }
    bool canMove() override { return movable_; }

private:
    HostControl control_;
    int key_;
    bool movable_;
};

TEST(ListItemControl, BarOnlyWhenRowsOverflowAndRowSwapThreshold) {
    ControlPanel panel;
    HostControl host(panel.container, 0, 0, 200, 100);
    Control::ListItemControl list(host, 0);
    for (int i = 0; i < 3; ++i) list.addItem(std::make_unique<Row>(list, i, 20, true));
    // Lays the rows out. Three rows of 20 fill 60 of 100 pixels, so no bar is needed and they keep
    // the full width.
    list.procMove();
    EXPECT_FALSE(list.scrollBar().visible);
    EXPECT_EQ(list.items()[2]->control.fullRect().w, 200);

    // Row 1 at y 20: 4 px above its top stays, 5 px above swaps with row 0.
    auto& row = *list.items()[1];
    // Set by hand because dragItem is called directly, without a mouse press. The reference is to
    // the row object and not to its slot, so it still names the same row after the swap.
    row.dragging = true;
    row.dragItem(0, 20 - 4);
    EXPECT_EQ(list.indexOf(row), 1);
    row.dragItem(0, 20 - 5);
    EXPECT_EQ(list.indexOf(row), 0);
    EXPECT_EQ(row.control.fullRect().y, 0);

    // Eight rows need 160 of the 100 pixels available, so the bar appears and takes its width from
    // the rows. The new ones are not movable.
    for (int i = 3; i < 8; ++i) list.addItem(std::make_unique<Row>(list, i, 20, false));
    list.procMove();
    EXPECT_TRUE(list.scrollBar().visible);
    EXPECT_EQ(list.scrollBar().arrowStep, 40);
    EXPECT_EQ(list.items()[0]->control.fullRect().w, 200 - list.scrollBar().fullRect().w);
    // A right drag of 30 px down pulls the content back towards the start.
    list.setScroll(50);
    panel.window.sendAt(WM_RBUTTONDOWN, 50, 50, MK_RBUTTON);
    panel.window.sendAt(WM_MOUSEMOVE, 50, 80, MK_RBUTTON);
    panel.window.sendAt(WM_RBUTTONUP, 50, 80);
    // 50 - 30 = 20: the content follows the pointer.
    EXPECT_EQ(list.scroll(), 20);
    // A row that cannot move only scrolls the list.
    auto& fixed = *list.items()[7];
    fixed.dragging = true;
    // One step of 10 takes the scroll from 20 to 10, and the row stays last.
    fixed.dragItem(0, -20);
    EXPECT_EQ(list.scroll(), 10);
    EXPECT_EQ(list.indexOf(fixed), 7);
    panel.clickOff();
}

TEST(TextClearButtonControl, PredicateAndHoverBorder) {
    ControlPanel panel;
    HostControl host(panel.container, 0, 0, 300, 100);
    Control::TextClearButtonControl plain(host, 0, 0, 200, 20);
    panel.window.sendAt(WM_MOUSEMOVE, 50, 10);
    EXPECT_FALSE(plain.clearShown);  // no clear function
    panel.window.sendAt(WM_MOUSEMOVE, 250, 90);

    Control::TextClearButtonControl clear(host, 0, 40, 200, 20);
    int cleared = 0;
    bool allow = false;
    clear.clearFunction = [&](Control::TextClearButtonControl&) { ++cleared; };
    clear.showPredicate = [&](Control::TextClearButtonControl&) { return allow; };
    panel.window.sendAt(WM_MOUSEMOVE, 50, 50);
    EXPECT_FALSE(clear.clearShown);
    // Leaving the control makes the next move a fresh entry, at which the changed answer of the
    // predicate counts.
    panel.window.sendAt(WM_MOUSEMOVE, 250, 90);
    allow = true;
    panel.window.sendAt(WM_MOUSEMOVE, 50, 50);
    ASSERT_TRUE(clear.clearShown);
    // The button is a 20 pixel square at the right end, from x 180, with a border of 2 that
    // doesn't react: 181 misses and 182 hits.
    panel.window.sendAt(WM_MOUSEMOVE, 200 - 20 + 1, 50);
    EXPECT_FALSE(clear.clearHover);
    panel.window.sendAt(WM_MOUSEMOVE, 200 - 20 + 2, 50);
    EXPECT_TRUE(clear.clearHover);
    panel.click(200 - 20 + 2, 50);
    EXPECT_EQ(cleared, 1);
    EXPECT_FALSE(clear.clearShown);
    panel.clickOff();
}

// The value filter accepts exactly six letters or digits, or nothing at all, while the edit's own
// filter judges single characters. Text that passes the second but not the first can stand in the
// field without changing the value.
TEST(ButtonInputControl, PartialTextKeepsTheValueAndEmptyAppliesTheFallback) {
    ControlPanel panel;
    HostControl host(panel.container, 0, 0, 300, 100);
    Control::ButtonInputControl input(host, 0, 0, 120, 24);
    input.valueFilter = std::wregex(L"^([0-9a-zA-Z]{6}|)$");
    input.fallback = L"ffffff";
    std::vector<std::wstring> values;
    int begins = 0, ends = 0;
    input.changeFunction = [&](Control::ButtonInputControl& c) { values.push_back(c.value); };
    input.beginFunction = [&](Control::ButtonInputControl&) { ++begins; };
    input.endFunction = [&](Control::ButtonInputControl&) { ++ends; };
    input.setText(L"12abZZ", true, false);
    input.edit().filter.emplace(L"[0-9a-zA-Z]");
    panel.click(50, 10);
    ASSERT_TRUE(input.edit().visible);
    EXPECT_EQ(input.edit().selectEnd, 6);
    // The click selected all six characters, so a replaces them; # is refused, and b and 0 follow.
    for (wchar_t c : std::wstring(L"a#b0")) panel.window.send(WM_CHAR, c);
    EXPECT_EQ(input.edit().text, L"ab0");
    EXPECT_EQ(input.value, L"12abZZ");  // a partial code keeps the last value
    EXPECT_TRUE(values.empty());
    // Backspaces leave ab, then a, then nothing. Only the last matches the filter, and it reports
    // twice: first with the fallback, then with the empty value.
    for (int i = 0; i < 3; ++i) panel.window.send(WM_CHAR, 8);
    EXPECT_EQ(values, (std::vector<std::wstring>{L"ffffff", L""}));
    panel.window.send(WM_KEYDOWN, VK_RETURN);
    EXPECT_FALSE(input.edit().visible);
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    // Text that fails the filter gives the fallback when set from code.
    input.setText(L"nope", false, false);
    EXPECT_EQ(input.value, L"ffffff");
    panel.clickOff();
}

// Both edits join one focus group, and Tab (character 9) moves from the first to the second. That
// one sits in a control whose edit is closed until used, so gaining the focus must also open it
// and select all four digits.
TEST(ButtonInputControl, TabFromAnotherEditOpensItWithAllSelected) {
    ControlPanel panel;
    HostControl host(panel.container, 0, 0, 300, 100);
    auto group = std::make_shared<Control::EditFocusGroup::List>();
    Control::EditControl first(host, 0, 100);
    Control::ButtonInputControl input(host, 150, 0, 100, 24);
    input.valueFilter = std::wregex(L"^([0-9]+)$");
    input.setText(L"1234", true, false);
    first.addEdit(group);
    input.edit().addEdit(group);
    panel.click(10, 10);
    panel.window.send(WM_CHAR, 9);
    EXPECT_TRUE(input.edit().visible);
    EXPECT_TRUE(input.edit().focused);
    EXPECT_EQ(input.edit().selectStart, 0);
    EXPECT_EQ(input.edit().selectEnd, 4);
    panel.clickOff();
}

}  // namespace
