// The edit preview's right-click menu through a real right click, its level-meter and anchor
// option toggles, and the brushes the anchors of a frame are drawn with: the hovered handle,
// the selected object's whole-movement handle, the dashed section handles and the axis handles
// under a camera with and without the pointer over them.
#include <cmath>
#include <cstdlib>

#include "PreviewFixture.h"
#include "effect/AnchorList.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectService.h"
#include "effect/MoveEffect.h"
#include "effects/object/CameraControl.h"
#include "project/EditCommand.h"
#include "window/DialogDriver.h"
#include "window/WindowMenu.h"
#include "common/DoubleClickTime.h"

namespace PreviewTest {
namespace {

// 0xRRGGBB of a style colour key as GetPixel reports it.
COLORREF styleColor(const char* key) {
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    const unsigned long rgb = std::stoul(settings->color().findValue(key).text.substr(0, 6), nullptr, 16);
    return RGB((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255);
}

bool findItem(HMENU menu, const std::wstring& text, UINT& id) {
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
        wchar_t label[256] = {};
        GetMenuStringW(menu, UINT(i), label, 256, MF_BYPOSITION);
        if (text == label) {
            id = GetMenuItemID(menu, i);
            return true;
        }
        if (HMENU sub = GetSubMenu(menu, i); sub && findItem(sub, text, id)) return true;
    }
    return false;
}

struct PreviewMenuWalk : Fixture {
    ~PreviewMenuWalk() override {
        edit().publishSettingView({});
        for (const auto& o : std::vector(scene().selection.objects)) scene().unselectObject(o);
    }
    // The item of the menu the window builds for a right click, chosen.
    void choose(const wchar_t* text) {
        Window::PopupMenu menu;
        preview().buildContextMenu(menu);
        UINT id = 0;
        ASSERT_TRUE(findItem(menu.handle(), text, id)) << "no item";
        menu.runCommand(id);  // the frame it asks for is taken by the caller's wait
    }
    // A right click at a point of the video control, answered by the keys of `answer`.
    void rightClick(int x, int y, WPARAM keys = 0) {
        send(WM_MOUSEMOVE, x - 1, y, keys);
        send(WM_MOUSEMOVE, x, y, keys);
        send(WM_RBUTTONDOWN, x, y, keys | MK_RBUTTON);
        send(WM_RBUTTONUP, x, y, keys);
        pump();
    }
    POINT frameCentre() {
        const auto r = picture().getFrameRect();
        return {LONG((r.left + r.right) / 2), LONG((r.top + r.bottom) / 2)};
    }
    // The control pixel of a scene position on the shown frame (320 x 180).
    POINT at(float x, float y) {
        const auto r = picture().getFrameRect();
        return {LONG(std::lround(r.left + (x + 160) / 320 * (r.right - r.left))),
                LONG(std::lround(r.top + (y + 90) / 180 * (r.bottom - r.top)))};
    }
    // Columns from x0 to x1 of the rows y - 2 .. y + 2 holding a pixel of (about) the colour, as a
    // string of '#' and '.'; smoothed edges blend a line's colour into its neighbours.
    std::string columnsOf(COLORREF colour, int x0, int x1, int y) {
        const int w = x1 - x0 + 1, h = 5;
        preview().procPaint();
        preview().procPaint();
        const POINT origin = client(x0, y - 2);
        HDC dc = GetDC(hwnd());
        std::string found(size_t(w), '.');
        for (int i = 0; i < w; ++i)
            for (int j = 0; j < h; ++j)
                if (alike(GetPixel(dc, origin.x + i, origin.y + j), colour)) found[size_t(i)] = '#';
        ReleaseDC(hwnd(), dc);
        return found;
    }
    static bool alike(COLORREF a, COLORREF b) {
        return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
                   std::abs(GetBValue(a) - GetBValue(b)) < 40;
    }
    static int gaps(const std::string& s) {
        int n = 0;
        for (size_t i = 1; i < s.size(); ++i) n += s[i - 1] == '#' && s[i] == '.';
        return n;
    }
};

// A right click on an object's frame selects the object (without focusing it) before the menu is
// built, so the menu starts with the object commands, and adding or removing a section point at
// the cursor is offered as the object allows; with Ctrl held nothing is selected and the menu
// starts with a paste that the empty clipboard greys.
TEST_F(PreviewMenuWalk, ARightClickSelectsTheObjectUnderThePointerUnlessCtrlIsHeld) {
    auto object = place(0, 0, 30);
    scene().cursorFrame = 10;
    edit().copiedObjects.clear();
    ASSERT_TRUE(showCursorFrame());
    const POINT c = frameCentre();
    struct Case {
        const char* name;
        bool ctrl;
        std::vector<int32_t> sections;
        int paste, cut, add, remove;
    } cases[] = {
        {"Ctrl held", true, {}, 1, -1, -1, -1},
        {"no point at the cursor", false, {}, 1, 0, 0, 1},  // the object items' paste, greyed too
        {"a point at the cursor", false, {10}, 1, 0, 1, 0},
    };
    for (const Case& k : cases) {
        change([&] { object->sections = k.sections; });
        TestSupport::waitPastDoubleClickTime();
        Keys keys{k.ctrl ? VK_CONTROL : 0};
        TestSupport::MenuAnswer answer(hwnd(), -1);
        rightClick(c.x, c.y, k.ctrl ? MK_CONTROL : 0);
        ASSERT_TRUE(answer.join()) << k.name << ": no menu";
        EXPECT_EQ(answer.greyed(L"貼り付け"), k.paste) << k.name;
        EXPECT_EQ(answer.greyed(L"切り取り"), k.cut) << k.name;
        EXPECT_EQ(answer.greyed(L"中間点を追加"), k.add) << k.name;
        EXPECT_EQ(answer.greyed(L"中間点を削除"), k.remove) << k.name;
        EXPECT_EQ(answer.greyed(L"クリップボードにイメージをコピー"), 0) << k.name;
        EXPECT_EQ(scene().focus, nullptr) << k.name << ": the click does not focus";
        for (const auto& o : std::vector(scene().selection.objects)) scene().unselectObject(o);
    }
}

// "再生中のみ音量レベルメーターを反映" switched on puts the meter to silence at once; switched off it
// asks for the cursor frame again (with its levels).
TEST_F(PreviewMenuWalk, LevelMeterOnlyInPlaybackClearsTheMeterOrRendersAgain) {
    place(0, 0, 30);
    ASSERT_TRUE(showCursorFrame());
    settle();
    Component::LevelMeterControl& meter = preview().levelMeter();
    for (auto& channel : meter.levels.channel)
        for (float& level : channel) level = -12.5f;
    choose(L"再生中のみ音量レベルメーターを反映");
    EXPECT_EQ(render().player.levelMeterOnlyPlayback, 1);
    for (auto& channel : meter.levels.channel)
        for (float level : channel) EXPECT_EQ(level, -60.0f);
    choose(L"再生中のみ音量レベルメーターを反映");
    EXPECT_EQ(render().player.levelMeterOnlyPlayback, 0);
    EXPECT_TRUE(waitFrame()) << "the cursor frame is asked for again";
}

// The options that change what anchors a frame carries render the frame again: the moving
// object's path loses its dots when "オブジェクトの移動軌跡に点を表示" is switched off.
TEST_F(PreviewMenuWalk, AnchorOptionsThatChangeTheFrameRenderItAgain) {
    auto object = place(0, 0, 30);
    Effect::EffectItemNumber& x = *dynamic_cast<Effect::MoveEffect*>(object->effects.back().get())->positionGroup->items[0];
    change([&] {
        x.setMovement(Effect::EffectService::current().findMovement(L"直線移動").movement.get());
        x.values = {-50 * x.scale, 50 * x.scale};
    });
    scene().focus = object;
    edit().publishSettingView({object, 0});
    auto dots = [&] {
        size_t n = 0;
        for (const auto& a : video().items) n += a.type == Anchor::kDots;
        return n;
    };
    edit().settings().displayObjectMovePoint = 1;
    ASSERT_TRUE(showCursorFrame());
    ASSERT_GT(dots(), 0u);
    settle();
    choose(L"オブジェクトの移動軌跡に点を表示");
    EXPECT_EQ(edit().settings().displayObjectMovePoint, 0);
    ASSERT_TRUE(waitFrame());
    EXPECT_EQ(dots(), 0u);
    choose(L"オブジェクトの移動軌跡に点を表示");
    ASSERT_TRUE(waitFrame());
    EXPECT_GT(dots(), 0u);
}

// Brushes of the anchors on the screen: a static object's frame in "Anchor"; the same frame in
// "AnchorSelect" while its object is selected; in "AnchorHover" under the pointer. A moving
// object's section handles are dashed where its whole frame, selected, is drawn solid.
TEST_F(PreviewMenuWalk, AnchorsShowHoverSelectionAndDashedSections) {
    auto object = place(0, 0, 30);
    scene().focus = object;
    ASSERT_TRUE(showCursorFrame());
    // The frame's top edge (scene y -40) from x -60 to 60.
    const POINT left = at(-50, -40), right = at(50, -40);
    const COLORREF plain = styleColor("Anchor"), selected = styleColor("AnchorSelect"), hover = styleColor("AnchorHover");
    auto solid = [](const std::string& s) { return s.find('.') == std::string::npos; };
    EXPECT_TRUE(solid(columnsOf(plain, left.x, right.x, left.y))) << columnsOf(plain, left.x, right.x, left.y);
    scene().selectObject(object);
    EXPECT_TRUE(solid(columnsOf(selected, left.x, right.x, left.y)));
    scene().unselectObject(object);
    const POINT c = frameCentre();
    send(WM_MOUSEMOVE, c.x - 1, c.y);
    send(WM_MOUSEMOVE, c.x, c.y);
    pump();
    EXPECT_TRUE(solid(columnsOf(hover, left.x, right.x, left.y))) << columnsOf(hover, left.x, right.x, left.y);
    send(WM_MOUSEMOVE, 2, 2);

    // X moves from -50 to 50: the section handle of the end (id 1) lies at x 50, its top edge
    // from x -10 to 110, drawn dashed in "Anchor" (the setting window shows section 0).
    Effect::EffectItemNumber& x = *dynamic_cast<Effect::MoveEffect*>(object->effects.back().get())->positionGroup->items[0];
    change([&] {
        x.setMovement(Effect::EffectService::current().findMovement(L"直線移動").movement.get());
        x.values = {-50 * x.scale, 50 * x.scale};
    });
    edit().publishSettingView({object, 0});
    ASSERT_TRUE(showCursorFrame());
    const POINT a = at(30, -40), b = at(100, -40);
    const std::string dashed = columnsOf(plain, a.x, b.x, a.y);
    EXPECT_GE(gaps(dashed), 3) << dashed;
    EXPECT_NE(dashed.find('#'), std::string::npos) << dashed;
}

// Under a camera the focus object's axis handles end in discs of "HandleX", "HandleY" and
// "HandleZ"; the one under the pointer takes its hover brush, and its own again once the pointer
// has left. The camera looks from the side, so the Z axis is not seen end-on.
TEST_F(PreviewMenuWalk, AxisHandlesTakeTheirHoverBrushUnderThePointer) {
    Edit::EditCommand::setCameraFreeView(false);
    auto camera = create(L"カメラ制御", 0, 0, 30);
    ASSERT_TRUE(camera);
    auto* control = dynamic_cast<Effect::CameraControl*>(camera->effects.front().get());
    ASSERT_NE(control, nullptr);
    control->x.values = {400 * control->x.scale};
    auto object = place(1, 0, 30);
    auto& position = dynamic_cast<Effect::MoveEffect*>(object->effects.back().get())->positionGroup->items;
    position[0]->values = {60 * position[0]->scale};
    position[1]->values = {30 * position[1]->scale};
    scene().refreshObjectList();
    scene().focus = object;
    edit().publishSettingView({object, 0});
    settle();  // a frame asked for before the camera was placed would come first
    ASSERT_TRUE(showCursorFrame());
    struct Case {
        uint32_t axis;
        const char *plain, *hover;
    } cases[] = {{Anchor::kAxisX, "HandleX", "HandleXHover"},
                 {Anchor::kAxisY, "HandleY", "HandleYHover"},
                 {Anchor::kAxisZ, "HandleZ", "HandleZHover"}};
    for (const Case& c : cases) {
        const Anchor::AnchorItem* handle = nullptr;
        for (const auto& a : video().items)
            if (a.type == Anchor::kHandle && (a.flags & c.axis)) handle = &a;
        ASSERT_NE(handle, nullptr) << c.plain;
        ASSERT_GE(handle->screen.size(), 2u) << c.plain;
        const int x = int(std::lround(handle->screen[1][0])), y = int(std::lround(handle->screen[1][1]));
        send(WM_MOUSEMOVE, 2, 2);
        const COLORREF away = Fixture::pixel(x, y);
        EXPECT_TRUE(alike(away, styleColor(c.plain))) << c.plain << " " << std::hex << away;
        send(WM_MOUSEMOVE, x - 1, y);
        send(WM_MOUSEMOVE, x, y);
        pump();
        const COLORREF over = Fixture::pixel(x, y);
        EXPECT_TRUE(alike(over, styleColor(c.hover))) << c.hover << " " << std::hex << over;
        send(WM_MOUSEMOVE, 2, 2);
        EXPECT_EQ(Fixture::pixel(x, y), away) << c.plain << " after the pointer left";
    }
}

}  // namespace
}  // namespace PreviewTest
