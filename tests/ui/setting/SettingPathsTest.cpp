// The object setting window's remaining paths through its menus, rows and mouse: the space under
// the last panel, the slider dialog's refusals, the section display items, the shown object kept
// with its scroll position, pasting with an anchor and by media, the header rows of real inputs,
// the gauge's clicks, drags and lit points, the movement flags of a linked group and playback
// positions shown as frame numbers.
#include <dlgs.h>

#include <algorithm>

#include "ObjectSettingFixture.h"
#include "core/EventService.h"
#include "core/LogCapture.h"
#include "core/SettingValue.h"
#include "core/Text.h"
#include "tests/core/ModalRecord.h"
#include "ui/setting/items/EffectItemFileControl.h"
#include "ui/setting/items/EffectItemNumberControl.h"
#include "ui/setting/panel/EffectSettingHeader.h"
#include "ui/setting/panel/SettingHeader.h"
#include "window/ControlTestSupport.h"
#include "window/DialogDriver.h"
#include "window/WindowMenu.h"

using namespace SettingTest;

namespace {

struct SettingPaths : ::testing::Test {
    void SetUp() override {
        resetScene();
        window().settings = {};
        showWindow();
    }
    void TearDown() override {
        _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"");
        window().settings = {};
        window().rebuild();
        resetScene();
    }

    static Component::EffectSetting& panel(size_t index) { return *window().panels.at(index); }
    template <class T>
    static T& row(size_t panelIndex, const wchar_t* itemName) {
        return rowOf<T>(panelIndex, itemName);
    }
    static UINT findItem(HMENU menu, const std::wstring& text) { return findMenuItem(menu, text); }
    static UINT state(HMENU menu, UINT id) { return GetMenuState(menu, id, MF_BYCOMMAND); }
    static bool radio(HMENU menu, UINT id) {
        MENUITEMINFOW info{sizeof info};
        info.fMask = MIIM_FTYPE;
        GetMenuItemInfoW(menu, id, FALSE, &info);
        return (info.fType & MFT_RADIOCHECK) != 0;
    }
    static void runPanelMenu(size_t index, const std::wstring& text) {
        Window::PopupMenu menu;
        panel(index).buildMenu(menu);
        UINT id = findItem(menu.handle(), text);
        ASSERT_NE(id, 0u) << System::toUtf8(text);
        menu.runCommand(id);
    }
    static std::vector<std::wstring> chainNames(const Edit::Object& object) {
        std::vector<std::wstring> names;
        for (const auto& e : object.effects) names.emplace_back(e->name);
        return names;
    }
    static std::wstring fixture(const wchar_t* name) {
        wchar_t full[MAX_PATH];
        GetFullPathNameW((std::wstring(L"data\\ui\\") + name).c_str(), MAX_PATH, full, nullptr);
        return full;
    }
};

// Dragged to its end, the content stops an eighth of the window's height under the last panel,
// at least one row (item height + 2) and at most four.
TEST_F(SettingPaths, TheSpaceUnderTheLastPanelIsAnEighthWithinOneToFourRows) {
    const int32_t u = Setting::settingItemHeight.get() + 2;
    enum Kind { Low, Eighth, High };
    const struct {
        int height;
        Kind kind;
    } cases[] = {{150, Low}, {400, Eighth}, {8 * 5 * u, High}};  // the main window keeps a least height
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        resetScene();
        showWindow(480, c.height);
        auto object = addObject(0, 0, 99, std::vector<std::wstring>(8, kSettingFilter));
        focus(object);
        pump();
        const int32_t h = window().rect().h;
        const int32_t eighth = h / 8;
        const int32_t extra = c.kind == Low ? u : c.kind == High ? 4 * u : eighth;
        EXPECT_TRUE(c.kind == Low ? eighth < u : c.kind == High ? eighth > 4 * u : eighth >= u && eighth <= 4 * u)
            << "a window " << h << " high";
        ASSERT_GT(window().totalHeight + window().headerHeight() + extra, h);
        rightDrag(centre(panel(0).header()), 20000);
        EXPECT_EQ(window().scrollPosition, window().totalHeight + window().headerHeight() + extra - h);
    }
}

// "スライダーの移動量の設定" refuses 0 and 1001 as its integer field does, keeping the settings
// and the panels; a value inside 1..1000 and a mode are stored and the panels are built again.
TEST_F(SettingPaths, TheSliderDialogRefusesASensitivityOutsideItsRange) {
    auto object = addObject(0, 0, 99, {kSettingFilter});
    focus(object);
    ModalRecord record(L"setting_slider_dialog.txt");
    const Component::EffectSetting* before = &panel(1);
    _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"固定の移動量\t0|固定の移動量\t1001|数値の範囲とスライダーの幅\t1000");
    chooseFromWindowMenu(L"スライダーの移動量の設定");
    chooseFromWindowMenu(L"スライダーの移動量の設定");
    EXPECT_EQ(window().settings.sliderMoveMode, 1);
    EXPECT_EQ(window().settings.sliderMoveRatio, 100);
    EXPECT_EQ(&panel(1), before) << "nothing rebuilt";
    const std::string boxes = record.boxes();
    size_t refusals = 0;
    for (size_t at = 0; (at = boxes.find(System::toUtf8(L"refused\t値が不正です (1 - 1000)"), at)) != std::string::npos; ++at)
        ++refusals;
    EXPECT_EQ(refusals, 2u) << boxes;
    chooseFromWindowMenu(L"スライダーの移動量の設定");
    EXPECT_EQ(window().settings.sliderMoveMode, 2);
    EXPECT_EQ(window().settings.sliderMoveRatio, 1000);
}

// The three section display items are radio items checked by the mode; each sets its mode,
// rebuilds the panels and tells every window showing sections (the object-changed list, with no
// object).
TEST_F(SettingPaths, SectionDisplayItemsAreRadioItemsThatRebuildAndTellEveryWindow) {
    auto object = addObject(0, 0, 99, {kSettingFilter}, {50});
    focus(object);
    std::vector<Edit::Object*> told;
    Event::EventService* events = System::Singleton<Event::EventService>::instance();
    ASSERT_NE(events, nullptr);
    events->objectChanged.add(&told, [&](std::shared_ptr<Edit::Object> o) { told.push_back(o.get()); });
    struct Removal {
        Event::EventService* events;
        const void* owner;
        ~Removal() { events->objectChanged.remove(owner); }
    } removal{events, &told};
    const struct {
        const wchar_t* label;
        int32_t mode;
    } items[] = {{L"区間表示しない", 0}, {L"2点間のみ表示", 1}, {L"区間表示する", 2}};
    for (const auto& item : items) {
        SCOPED_TRACE(System::toUtf8(item.label));
        told.clear();
        chooseFromWindowMenu(item.label);
        EXPECT_EQ(window().settings.sectionViewMode, item.mode);
        // Built again: X keeps three values, two sliders only while each section shows its ends.
        EXPECT_EQ(row<Component::EffectItemNumberControl>(1, L"X").slider(1).visible, item.mode == 2);
        EXPECT_EQ(told, std::vector<Edit::Object*>{nullptr});
        Window::PopupMenu menu;
        window().buildContextMenu(menu);
        for (const auto& other : items) {
            const UINT id = findItem(menu.handle(), other.label);
            EXPECT_TRUE(radio(menu.handle(), id));
            EXPECT_EQ((state(menu.handle(), id) & MF_CHECKED) != 0, other.mode == item.mode);
        }
    }
}

// Focusing the shown object again keeps its panels and scroll position; another object starts at
// the top.
TEST_F(SettingPaths, TheSameObjectKeepsItsScrollPosition) {
    showWindow(480, 300);
    auto object = addObject(0, 0, 99, {kSettingFilter, kSettingFilter, kSettingFilter});
    auto other = addObject(1, 0, 99, {kSettingFilter, kSettingFilter});
    edit().setFocusObject(object);
    pump();
    ASSERT_EQ(window().object, object);
    rightDrag(centre(panel(0).header()), 40);
    ASSERT_EQ(window().scrollPosition, 40);
    const Component::EffectSetting* shown = &panel(1);
    edit().setFocusObject(object);
    System::Singleton<Event::EventService>::instance()->focusObjectChanged.notify(object);  // told again
    EXPECT_EQ(window().scrollPosition, 40);
    EXPECT_EQ(&panel(1), shown);
    edit().setFocusObject(other);
    EXPECT_EQ(window().object, other);
    EXPECT_EQ(window().scrollPosition, 0);
}

// Three filters pasted from the input's panel go, in clipboard order, to the top of the filters;
// from a filter's panel directly above it; from the window's menu after the last.
TEST_F(SettingPaths, PastedFiltersKeepTheirOrderAtTheAnchor) {
    auto source = addObject(0, 0, 99, {kSettingFilter, kSettingBothFilter, kSettingFilter2});
    auto target = addObject(1, 0, 99, {kSettingGrouped, kSettingRows});
    focus(source);
    panel(1).copyAfterEffect();
    ASSERT_EQ(window().clipboard.size(), 3u);
    focus(target);
    const std::wstring in = kSettingInput, out = target->effects[1]->name, g = kSettingGrouped, r = kSettingRows;
    const std::wstring f = kSettingFilter, b = kSettingBothFilter, f2 = kSettingFilter2;
    runPanelMenu(0, L"貼り付け");
    EXPECT_EQ(chainNames(*target), (std::vector<std::wstring>{in, out, f, b, f2, g, r}));
    undo().undo();
    runPanelMenu(2, L"貼り付け");  // the last filter's panel
    EXPECT_EQ(chainNames(*target), (std::vector<std::wstring>{in, out, g, f, b, f2, r}));
    undo().undo();
    chooseFromWindowMenu(L"貼り付け");
    EXPECT_EQ(chainNames(*target), (std::vector<std::wstring>{in, out, g, r, f, b, f2}));
    EXPECT_EQ(undoSteps(), 1u);
}

// A camera filter goes only into an object whose first entry is a camera's; such an object takes
// nothing of the video or the video-and-audio filters.
TEST_F(SettingPaths, CameraFiltersArePastedOnlyUnderACamera) {
    auto video = addObject(0, 0, 99, {kSettingFilter, kSettingBothFilter});
    auto camera = scene().createObject(kSettingCamera, 1, 0, 99);
    focus(video);
    panel(1).copyAfterEffect();
    auto& clipboard = window().clipboard;
    ASSERT_EQ(clipboard.size(), 2u);
    // A camera's filter between them (no video object carries one to copy from).
    clipboard.insert(clipboard.begin() + 1,
                     Effect::EffectService::current().findEffect(kSettingCameraFilter).createInstance());
    focus(camera);
    chooseFromWindowMenu(L"貼り付け");
    EXPECT_EQ(chainNames(*camera), (std::vector<std::wstring>{kSettingCamera, kSettingCameraFilter}));
    auto plain = addObject(2, 0, 99, {});
    focus(plain);
    chooseFromWindowMenu(L"貼り付け");
    EXPECT_EQ(chainNames(*plain), (std::vector<std::wstring>{kSettingInput, plain->effects[1]->name, kSettingFilter,
                                                            kSettingBothFilter}));
}

// The input panel of an audio file: the enable check, the switch and preset buttons and the group
// target, no lock; a video file shown through the basic output: the group target without the
// clipping and camera checks.
TEST_F(SettingPaths, HeaderRowsOfAnAudioFileAndOfTheBasicOutput) {
    showInput(L"音声ファイル");
    {
        auto& header = panel(0).header();
        EXPECT_TRUE(header.enableCheck());
        EXPECT_FALSE(header.lockCheck());
        EXPECT_TRUE(header.switchButton());
        EXPECT_TRUE(header.presetButton());
        EXPECT_TRUE(header.groupCheck());
        EXPECT_FALSE(header.clippingCheck());
        EXPECT_FALSE(header.cameraCheck());
        EXPECT_EQ(header.buttons().size(), 4u);
    }
    resetScene();
    auto video = showInput(L"動画ファイル");
    window().setObject(nullptr);
    video->addEffectByName(L"基本出力");
    ASSERT_EQ(std::wstring(video->effects[1]->name), L"基本出力");
    focus(video);
    auto& header = panel(0).header();
    EXPECT_TRUE(header.groupCheck());
    EXPECT_TRUE(header.lockCheck());
    EXPECT_FALSE(header.clippingCheck());
    EXPECT_FALSE(header.cameraCheck());
}

// A click on the bar sets the cursor to the frame under it, a drag follows the pointer and stops
// at the object's first and last frames, though the scene runs on either side; on an object of
// one frame the clicks leave the cursor on its frame and the cursor line stands at the bar's
// start.
TEST_F(SettingPaths, GaugeClicksAndDragsPickFrames) {
    auto object = addObject(0, 100, 199, {});
    addObject(1, 0, 400, {});
    scene().refreshObjectList();
    ASSERT_GT(scene().lastFrame, 240);
    focus(object);
    edit().setCursorFrame(100);
    auto& gauge = window().header().gauge();
    const Window::Rect r = gauge.visibleRect();
    const int32_t g = (r.w - gauge.barWidth()) / 2, y = r.y + r.h / 2;
    auto at = [&](int32_t frame) { return r.x + g + gauge.frameToX(frame); };
    click({at(150), y});
    EXPECT_EQ(scene().cursorFrame, 150);
    drag({at(150), y}, {{at(160), y}, {at(180), y}});
    EXPECT_EQ(scene().cursorFrame, 180);
    drag({at(130), y}, {{at(199) + 40, y}});
    EXPECT_EQ(scene().cursorFrame, 199) << "not past the last frame";
    drag({at(130), y}, {{at(100) - 40, y}});
    EXPECT_EQ(scene().cursorFrame, 100) << "not before the first frame";

    resetScene();
    auto single = addObject(0, 10, 10, {});
    scene().refreshObjectList();
    focus(single);
    edit().setCursorFrame(10);
    const Window::Rect s = gauge.visibleRect();
    for (int32_t x : {g + 1, s.w / 2, s.w - g - 2}) click({s.x + x, y});
    EXPECT_EQ(scene().cursorFrame, 10);
    EXPECT_EQ(gauge.frameToX(10), 0);
}

// The hovered start and end of the bar are lit in "BorderSelect"; the bar is filled with its
// gradient's colour.
TEST_F(SettingPaths, GaugeLightsTheHoveredEdgeAndFillsTheBar) {
    auto object = addObject(0, 0, 99, {}, {50});
    scene().refreshObjectList();
    focus(object);
    edit().setCursorFrame(30);
    pump();
    auto& gauge = window().header().gauge();
    auto rgb = [](ID2D1Brush* brush) {
        auto* solid = static_cast<ID2D1SolidColorBrush*>(brush);
        const D2D1_COLOR_F c = solid->GetColor();
        auto byte = [](float v) { return uint32_t(std::clamp(int(v * 255.0f + 0.5f), 0, 255)); };
        return byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
    };
    const uint32_t border = rgb(gauge.brush("Border")), lit = rgb(gauge.brush("BorderSelect"));
    ASSERT_NE(border, lit);
    const Window::Rect r = gauge.visibleRect();
    const int32_t g = (r.w - gauge.barWidth()) / 2, w = gauge.barWidth();
    const int32_t barY = r.h / 2;  // inside the bar, below the marks' band
    auto column = [&](int32_t x) {
        pump();
        TestSupport::Screenshot shot(mainWindow(), r.x, r.y, r.w, r.h);
        return shot.at(x, barY);
    };
    EXPECT_EQ(column(g), border);
    EXPECT_EQ(column(g + w - 1), border);
    sendAt(WM_MOUSEMOVE, r.x + g, r.y + barY);
    EXPECT_EQ(gauge.hoveredPoint(), 0);
    EXPECT_EQ(column(g), lit);
    EXPECT_EQ(column(g + w - 1), border);
    sendAt(WM_MOUSEMOVE, r.x + g + w - 1, r.y + barY);
    EXPECT_EQ(gauge.hoveredPoint(), 2);
    EXPECT_EQ(column(g), border);
    EXPECT_EQ(column(g + w - 1), lit);

    // The bar's colour, away from the lines and the cursor.
    Microsoft::WRL::ComPtr<ID2D1LinearGradientBrush> gradient;
    ASSERT_TRUE(SUCCEEDED(gauge.brush("ObjectVideo")->QueryInterface(IID_PPV_ARGS(&gradient))));
    Microsoft::WRL::ComPtr<ID2D1GradientStopCollection> stops;
    gradient->GetGradientStopCollection(&stops);
    D2D1_GRADIENT_STOP first{};
    stops->GetGradientStops(&first, 1);
    auto byte = [](float v) { return uint32_t(std::clamp(int(v * 255.0f + 0.5f), 0, 255)); };
    const uint32_t bar = byte(first.color.r) << 16 | byte(first.color.g) << 8 | byte(first.color.b);
    sendAt(WM_MOUSEMOVE, r.x + r.w / 2, r.y + r.h + 40);
    EXPECT_EQ(column(g + w * 3 / 4), bar);
    edit().setCursorFrame(0);
}

// "加速", "減速" and "中間点無視" of a linear movement toggle their flag on both items of the
// linked group, on the shown object and its selected twin, in one undo step each, with the log
// line; the menu shows the marks.
TEST_F(SettingPaths, MovementFlagsToggleTheLinkedGroupInOneStep) {
    auto object = addObject(0, 0, 99, {kSettingGrouped}, {50});
    auto twin = addObject(1, 0, 99, {kSettingGrouped}, {50});
    select({object, twin});
    focus(object);
    auto grouped = [](const Edit::Object& o) { return static_cast<GroupedTestEffect*>(o.effects[2].get()); };
    LogCapture log;
    const struct {
        const wchar_t* label;
        uint32_t flag;
    } flags[] = {{L"加速", Effect::EffectItemNumber::kAcceleration},
                 {L"減速", Effect::EffectItemNumber::kDeceleration},
                 {L"中間点無視", Effect::EffectItemNumber::kIgnoreMidpoints}};
    for (const auto& f : flags) {
        SCOPED_TRACE(System::toUtf8(f.label));
        const size_t steps = undoSteps();
        {
            Window::PopupMenu menu;
            row<Component::EffectItemNumberControl>(1, L"X").buildMovementMenu(menu);
            const UINT id = findItem(menu.handle(), f.label);
            ASSERT_NE(id, 0u);
            EXPECT_EQ(state(menu.handle(), id) & MF_CHECKED, 0u);
            menu.runCommand(id);
        }
        for (const auto* o : {object.get(), twin.get()}) {
            EXPECT_NE(grouped(*o)->x.flags & f.flag, 0u);
            EXPECT_NE(grouped(*o)->y.flags & f.flag, 0u) << "the linked item too";
        }
        EXPECT_EQ(undoSteps(), steps + 1);
        EXPECT_TRUE(log.contains("toggle move flag [" + std::to_string(f.flag) + "] layer=0 frame=0"));
        Window::PopupMenu menu;
        row<Component::EffectItemNumberControl>(1, L"Y").buildMovementMenu(menu);
        EXPECT_NE(state(menu.handle(), findItem(menu.handle(), f.label)) & MF_CHECKED, 0u);
    }
    for (size_t i = 0; i < std::size(flags); ++i) undo().undo();
    for (const auto* o : {object.get(), twin.get()}) {
        EXPECT_EQ(grouped(*o)->x.flags, 0u);
        EXPECT_EQ(grouped(*o)->y.flags, 0u);
    }
}

// With "再生位置をフレーム番号で表示" a video's playback range reads as whole frame numbers, its end
// as the last frame shown, and typed frame numbers come back as seconds.
TEST_F(SettingPaths, PlaybackPositionsReadAsFrameNumbers) {
    auto object = showInput(L"動画ファイル");
    row<Component::EffectItemFileControl>(0, L"ファイル").updateFile(fixture(L"v.avi"));  // 25 frames at 25 fps
    chooseFromWindowMenu(L"再生位置をフレーム番号で表示");
    ASSERT_EQ(window().settings.displayPositionByFrame, 1);
    auto position = [&]() -> Component::EffectItemNumberControl& {
        return row<Component::EffectItemNumberControl>(0, L"再生位置");
    };
    auto& item = static_cast<Effect::EffectItemNumber&>(*position().getItem());
    ASSERT_EQ(item.values.size(), 2u);
    EXPECT_EQ(item.values[1], 1000) << "one second";
    EXPECT_EQ(position().slider(0).getValueText(), L"1");
    EXPECT_EQ(position().slider(1).getValueText(), L"25") << "the end is the last frame shown";
    auto type = [&](int index, const wchar_t* text) {
        click(centre(position().slider(index).valueButton()));
        ASSERT_TRUE(position().slider(index).edit().visible);
        for (const wchar_t* k = text; *k; ++k) send(WM_CHAR, *k);
        send(WM_CHAR, L'\t');
        send(WM_KEYDOWN, VK_ESCAPE);
    };
    type(0, L"11");
    EXPECT_EQ(item.values[0], 400);  // frame 11 starts at 0.4 s
    type(1, L"20");
    EXPECT_EQ(item.values[1], 800);  // frame 20 ends at 0.8 s
    EXPECT_EQ(position().slider(1).getValueText(), L"20");
    chooseFromWindowMenu(L"再生位置をフレーム番号で表示");
    EXPECT_EQ(position().slider(0).getValueText(), L"0.400");
    (void)object;
}

// The figure row's name opens the file dialog on SVG files, with every file as the other type.
TEST_F(SettingPaths, TheFigureRowChoosesAmongSvgFiles) {
    auto object = addObject(0, 0, 99, {kSettingRows});
    focus(object);
    if (!panel(0).mainEffect()->displayHide) panel(0).toggleFold();
    pump();
    Component::EffectItemBaseControl* figure = nullptr;
    for (const auto& control : panel(1).controls())
        if (control->getItem() && control->getItem()->name == L"図形") figure = control.get();
    ASSERT_NE(figure, nullptr);
    const Window::Rect r = figure->visibleRect();
    const POINT name{r.x + 8, r.y + r.h / 2};
    std::vector<std::wstring> types;
    TestSupport::Attended attended;
    TestSupport::runDriven(
        L"#32770", nullptr,
        [&] {
            sendAt(WM_MOUSEMOVE, name.x, name.y);
            sendAt(WM_LBUTTONDOWN, name.x, name.y, MK_LBUTTON);
            sendAt(WM_LBUTTONUP, name.x, name.y);
            return 0;
        },
        [&](HWND dialog) {
            HWND list = GetDlgItem(dialog, cmb1);
            for (LRESULT i = 0, n = list ? SendMessageW(list, CB_GETCOUNT, 0, 0) : 0; i < n; ++i) {
                wchar_t text[128] = {};
                SendMessageW(list, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
                types.emplace_back(text);
            }
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        });
    EXPECT_EQ(types, (std::vector<std::wstring>{L"SvgFile (*.svg)", L"AllFile (*.*)"}));
    EXPECT_EQ(static_cast<RowTestEffect&>(*object->effects[2]).figure.path, L"") << "cancelled";
}

// The folder row's name opens the folder picker: the folder typed there and chosen becomes the
// row's path; a cancelled picker, opened again at that folder, leaves it.
TEST_F(SettingPaths, TheFolderRowTakesTheFolderChosenInThePicker) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring chosen = std::wstring(temp) + L"kelvra2-folder-pick";
    CreateDirectoryW(chosen.c_str(), nullptr);
    auto object = addObject(0, 0, 99, {kSettingFolder});
    focus(object);
    pump();
    auto& row = [&]() -> Component::EffectItemFolderControl& {
        for (const auto& control : panel(1).controls())
            if (control->getItem() && control->getItem()->name == L"フォルダ")
                return static_cast<Component::EffectItemFolderControl&>(*control);
        throw std::runtime_error("no folder row");
    }();
    const Window::Rect r = row.visibleRect();
    const POINT name{r.x + 8, r.y + r.h / 2};
    auto clickName = [&] {
        sendAt(WM_MOUSEMOVE, name.x, name.y);
        sendAt(WM_LBUTTONDOWN, name.x, name.y, MK_LBUTTON);
        sendAt(WM_LBUTTONUP, name.x, name.y);
        return 0;
    };
    auto& folder = static_cast<FolderTestEffect&>(*object->effects[2]).folder;
    TestSupport::Attended attended;
    TestSupport::runDriven(L"#32770", nullptr, clickName, [&](HWND dialog) {
        HWND box = TestSupport::firstShownEdit(dialog);
        ASSERT_NE(box, nullptr);
        SendMessageW(box, WM_SETTEXT, 0, LPARAM(chosen.c_str()));
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        // A picker that went into the typed folder instead is answered again with that folder.
        Sleep(1000);
        if (IsWindow(dialog)) {
            SendMessageW(box, WM_SETTEXT, 0, LPARAM(L""));
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        }
    });
    EXPECT_EQ(folder.path, chosen);
    TestSupport::runDriven(L"#32770", nullptr, clickName,
                           [](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); });
    EXPECT_EQ(folder.path, chosen) << "cancelled";
}

}  // namespace
