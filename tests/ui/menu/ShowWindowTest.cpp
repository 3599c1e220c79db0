// Every command that shows a tool window shows it as the Display menu does: docked, in room made
// in its area, over no other window, where the screen still shows it after every window painted
// again; floating, also after its floating window was closed, that window up in front of the
// editor, where the keys go. The commands are given as a user gives them: a menu item, keys and
// clicks; the text window's focus option is chosen in the window's own menu.
#include <algorithm>
#include <functional>

#include "MenuFixture.h"
#include "common/ClientSize.h"
#include "common/InputMarker.h"
#include "common/RealContextMenu.h"
#include "core/SettingValue.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemText.h"
#include "effect/EffectService.h"
#include "project/EditCommand.h"
#include "project/LayerObjectList.h"
#include "project/UpdateSection.h"
#include "tests/window/ControlTestSupport.h"
#include "ui/setting/EffectColorSettingComponent.h"
#include "ui/setting/EffectTextSettingComponent.h"
#include "ui/setting/EffectTimeSettingComponent.h"
#include "ui/setting/SettingComponent.h"
#include "ui/setting/TimeCurveControl.h"
#include "ui/setting/items/EffectItemColorControl.h"
#include "ui/setting/items/EffectItemNumberControl.h"
#include "ui/setting/panel/EffectSetting.h"
#include "ui/timeline/EditComponent.h"
#include "ui/timeline/EditLayerObjectControl.h"
#include "window/WindowFloating.h"

// Named, not anonymous: the sources of a test program are compiled in batches.
namespace ShowWindowTest {

using namespace MenuTest;

Edit::EditService& edit() { return Fixture::edit(); }
Undo::UndoService& undo() { return Fixture::undo(); }
Edit::Scene& scene() { return Fixture::scene(); }

template <class T>
T& the() {
    return *System::Singleton<T>::instance();
}
Window::WindowService& windows() { return the<Window::WindowService>(); }
Component::EffectTextSettingComponent& textWindow() { return the<Component::EffectTextSettingComponent>(); }
Component::EffectColorSettingComponent& colorWindow() { return the<Component::EffectColorSettingComponent>(); }
Component::EffectTimeSettingComponent& timeWindow() { return the<Component::EffectTimeSettingComponent>(); }
Window::WindowClient& textWindowClient() { return textWindow(); }
Window::WindowClient& colorWindowClient() { return colorWindow(); }
Window::WindowClient& timeWindowClient() { return timeWindow(); }
Component::SettingComponent& settingWindow() { return the<Component::SettingComponent>(); }
Component::EditComponent& timeline() { return the<Component::EditComponent>(); }

POINT middleOf(const Window::Rect& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }

// A real click at a point of the window the client lives in.
void realClick(const Window::WindowClient& c, POINT p) {
    ClientToScreen(c.window(), &p);
    TestSupport::realClickAt(c.window(), p);
}

// Ctrl and the key typed on the editor's main window, as a user types a shortcut there.
void realCtrlKey(WORD key) {
    SetForegroundWindow(Fixture::hwnd());
    INPUT in[4] = {};
    const WORD keys[4] = {VK_CONTROL, key, key, VK_CONTROL};
    for (int i = 0; i < 4; ++i) {
        in[i].type = INPUT_KEYBOARD;
        in[i].ki.wVk = keys[i];
        in[i].ki.dwFlags = i < 2 ? 0 : KEYEVENTF_KEYUP;
    }
    SendInput(4, in, sizeof(INPUT));
    TestSupport::waitForMarkerTaken();
}

// The screen over a part of the client, once drawn.
TestSupport::Screenshot shot(const Window::WindowClient& c, const Window::Rect& r) {
    return TestSupport::Screenshot(c.window(), r.x, r.y, r.w, r.h);
}

// The client's title bar: its own picture, which no other window's paints over.
Window::Rect titleOf(const Window::WindowClient& c) {
    return {c.rect().x, c.rect().y, c.rect().w, Setting::settingItemHeight};
}

// Docked where the Display menu puts it: inside the dock, over none of the other shown windows,
// and still seen after the main window painted every window again (twice: Wine's window target
// shows a picture once the next is presented).
void expectInPlace(Window::WindowClient& c) {
    ASSERT_FALSE(c.isHidden());
    ASSERT_EQ(c.floatingWindow(), nullptr);
    const Window::DockLayout& dock = windows().dock();
    const Window::Rect r = c.rect();
    EXPECT_GT(r.w, 100);
    EXPECT_GT(r.h, 50);
    EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= dock.W && r.y + r.h <= dock.H);
    for (Window::WindowClient* other : dock.docked) {
        if (other == &c || other->isHidden()) continue;
        const Window::Rect o = other->rect();
        const bool apart = o.x >= r.x + r.w || r.x >= o.x + o.w || o.y >= r.y + r.h || r.y >= o.y + o.h;
        EXPECT_TRUE(apart) << c.section() << " lies over " << other->section();
    }
    const TestSupport::Screenshot before = shot(c, titleOf(c));
    for (int i = 0; i < 2; ++i) RedrawWindow(c.window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const TestSupport::Screenshot after = shot(c, titleOf(c));
    EXPECT_TRUE(before == after) << "painted over: " << before.differences(after);
}

// Floating: its window shown in front of the editor, active, where the keys go, and drawn.
void expectUpFront(Window::WindowClient& c) {
    ASSERT_FALSE(c.isHidden());
    ASSERT_NE(c.floatingWindow(), nullptr);
    HWND frame = c.floatingWindow()->window();
    EXPECT_TRUE(IsWindowVisible(frame));
    EXPECT_EQ(GetForegroundWindow(), frame);
    EXPECT_EQ(GetFocus(), frame);
    RECT outer;
    GetWindowRect(frame, &outer);
    EXPECT_EQ(WindowFromPoint({(outer.left + outer.right) / 2, (outer.top + outer.bottom) / 2}), frame);
    EXPECT_GT(shot(c, c.rect()).colourCount(), 2u) << "nothing drawn";
}

std::shared_ptr<Edit::Object> objectAt(int32_t layer) { return scene().getLayerObjectList(layer).getObjectAtFrame(0); }

// A new object of the effect on the layer, at frame 0 (the command gives it the focus).
std::shared_ptr<Edit::Object> create(const wchar_t* effect, int32_t layer) {
    Edit::EditCommand::createObject(effect, layer, 0);
    pump();
    return objectAt(layer);
}

// The middle of the object's body on the timeline, in the main window.
POINT onTimeline(const Edit::Object& o) {
    auto& area = timeline().objectArea();
    const int left = timeline().frameX(o.start), right = timeline().frameX(int64_t(o.end) + 1);
    const int h = area.layerHeight(), s = area.sectionSize();
    const int y = (o.layer - timeline().firstLayer()) * h + (s + 2 + h) / 2;
    return {area.fullRect().x + (left + right) / 2, area.fullRect().y + y};
}

// The first row of the object setting window of that class whose item matches, scrolled into view.
template <class Row>
Row* settingRow(const std::function<bool(const Effect::EffectItem&)>& match) {
    for (const auto& panel : settingWindow().panels)
        for (const auto& control : panel->controls()) {
            auto* row = dynamic_cast<Row*>(control.get());
            if (!row || !match(*row->getItem())) continue;
            auto& window = settingWindow();
            window.scrollTo(std::max(0, window.scrollPosition + row->fullRect().y - window.rect().y - 2 * Setting::settingItemHeight));
            pump();
            return row;
        }
    return nullptr;
}

POINT iconOf(Control::TextIconButtonControl& label) { return middleOf(label.iconPart().rect); }

// The text window edits the focused text object and takes typed keys into its text.
void expectTextTakesKeys() {
    auto& window = textWindow();
    ASSERT_TRUE(window.editor().target());
    EXPECT_EQ(window.editor().target().object, scene().focus);
    const std::wstring before = window.editor().target().item->text;
    TestSupport::realType(L"ab");
    EXPECT_EQ(window.editor().target().item->text.size(), before.size() + 2) << "the typed keys did not reach the text";
}

// A command that shows a window, as the user gives it, and what the shown window then works on.
struct Command {
    const char* name;
    std::function<void()> give;
    std::function<void()> check;
};

// Each command run on the window closed (as its close button closes it): docked, it shows the
// window in its place; floating, its floating window in front; given again, it keeps it shown.
void expectEachShows(Window::WindowClient& (*window)(), bool floating, const std::vector<Command>& commands) {
    if (window().isHidden()) windows().showClient(window());
    if (floating) {
        ASSERT_TRUE(TestSupport::chooseFromContextMenu(window(), L"ウィンドウを分離"));
        pump();
        ASSERT_NE(window().floatingWindow(), nullptr);
    }
    for (const Command& command : commands) {
        SCOPED_TRACE(std::string(command.name) + (floating ? " floating" : " docked"));
        windows().showClient(window());
        ASSERT_TRUE(window().isHidden());
        if (floating) EXPECT_FALSE(IsWindowVisible(window().floatingWindow()->window()));
        command.give();
        ASSERT_FALSE(window().isHidden()) << "not shown";
        if (floating) expectUpFront(window());
        else expectInPlace(window());
        command.check();
        // Given again, the command leaves the shown window shown.
        command.give();
        EXPECT_FALSE(window().isHidden()) << "closed by the command given again";
    }
    if (floating) {
        ASSERT_TRUE(TestSupport::chooseFromContextMenu(window(), L"ウィンドウを統合"));
        pump();
    }
    windows().showClient(window());
    ASSERT_TRUE(window().isHidden());
}

class ShowCommand : public Fixture {
protected:
    ShowCommand() { TestSupport::setClientSize(hwnd(), 1280, 720); }
    ~ShowCommand() override { textWindow().showWindowFocusTextObject = 0; }
};

// テキストを編集 from the Edit menu and its key Ctrl+E.
TEST_F(ShowCommand, TheEditTextCommandShowsTheTextWindowInItsPlace) {
    create(L"テキスト", 0);
    expectEachShows(textWindowClient, false, {{"Edit menu", [] { choose(1, L"テキストを編集"); }, expectTextTakesKeys}});
    expectEachShows(textWindowClient, true, {{"Ctrl+E", [] { realCtrlKey('E'); }, expectTextTakesKeys}});
}

// The state of the text window's focus option in its menu, read from the menu a real right click
// on its title opens, and that item chosen there by keys as a user chooses it.
std::string chooseFocusOption() {
    static std::string state;
    state = "missing";
    const Window::Rect title = titleOf(textWindow());
    POINT p{title.x + title.w / 3, title.y + title.h / 2};
    ClientToScreen(textWindow().window(), &p);
    TestSupport::RealMenuAnswer answer;
    answer.keys = {VK_DOWN, VK_RIGHT, VK_RETURN};
    answer.read = [](HMENU menu) {
        if (GetMenuItemCount(menu) < 1 || MenuTest::itemText(menu, 0) != L"オプション") return;
        HMENU options = GetSubMenu(menu, 0);
        if (!options || MenuTest::itemText(options, 0) != L"テキストオブジェクトのフォーカス時にウィンドウを表示") return;
        state = GetMenuState(options, 0, MF_BYPOSITION) & MF_CHECKED ? "checked" : "unchecked";
    };
    TestSupport::realContextMenuAt(textWindow().window(), p, answer);
    return state;
}

// The text window's option "ShowWindowFocusTextObject", reached in the window's own menu: off, as it
// starts, a click that focuses a text object on the timeline leaves the hidden window hidden; on,
// the same click shows the window in its place, on that text.
TEST_F(ShowCommand, TheFocusOptionShowsTheTextWindowOnlyWhenOn) {
    auto text = create(L"テキスト", 0);
    auto& window = textWindow();
    ASSERT_TRUE(window.isHidden());
    EXPECT_EQ(window.showWindowFocusTextObject, 0);
    auto focusByClick = [&] {
        edit().setFocusObject(nullptr);
        realClick(timeline(), onTimeline(*text));
        EXPECT_EQ(scene().focus, text);
    };
    focusByClick();
    EXPECT_TRUE(window.isHidden()) << "shown with the option off";

    windows().showClient(window);
    EXPECT_EQ(chooseFocusOption(), "unchecked");
    EXPECT_EQ(window.showWindowFocusTextObject, 1);
    windows().showClient(window);
    focusByClick();
    expectInPlace(window);
    EXPECT_EQ(window.editor().target().object, text);

    EXPECT_EQ(chooseFocusOption(), "checked");
    EXPECT_EQ(window.showWindowFocusTextObject, 0);
    windows().showClient(window);
}

// The icon of a colour row and that of a number row following a time curve, in the object setting
// window, show the colour and the time-control windows on their items.
TEST_F(ShowCommand, TheSettingRowsIconsShowTheColourAndTimeWindowsInTheirPlace) {
    auto figure = create(L"図形", 1);
    ASSERT_TRUE(figure);
    Effect::EffectItemNumber* curve = nullptr;
    {
        const auto& output = figure->effects.at(1);
        Edit::UpdateSection section(edit());
        undo().begin(section);
        undo().pushEffectUpdate(output);
        for (Effect::EffectItem* item : output->items)
            if (item->name == L"X") curve = dynamic_cast<Effect::EffectItemNumber*>(item);
        ASSERT_NE(curve, nullptr);
        curve->setMovement(Effect::EffectService::current().findMovement(L"直線移動(時間制御)").movement.get());
        section.panelRebuild = section.objectChanged = 1;
        section.target = figure;
        section.close();
        pump();
    }
    auto clickColourIcon = [] {
        auto* row = settingRow<Component::EffectItemColorControl>(
            [](const Effect::EffectItem& item) { return dynamic_cast<const Effect::EffectItemColor*>(&item) != nullptr; });
        ASSERT_NE(row, nullptr);
        realClick(settingWindow(), iconOf(row->label()));
    };
    expectEachShows(colorWindowClient, false, {{"colour row", clickColourIcon, [figure] {
                                                    ASSERT_TRUE(colorWindow().hasTarget());
                                                    EXPECT_EQ(colorWindow().target.object, figure);
                                                }}});
    auto clickCurveIcon = [curve] {
        auto* row = settingRow<Component::EffectItemNumberControl>(
            [curve](const Effect::EffectItem& item) { return &item == curve; });
        ASSERT_NE(row, nullptr);
        realClick(settingWindow(), iconOf(row->label()));
    };
    expectEachShows(timeWindowClient, false,
                    {{"number row", clickCurveIcon, [curve] { EXPECT_EQ(timeWindow().editor().target().item, curve); }}});
}

}  // namespace ShowWindowTest
