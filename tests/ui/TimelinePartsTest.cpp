// The timeline's layer headers, time gauge, context and option menus, the grid (BPM) dialog, file
// drops and its display state: ranges that only grow, zoom about the cursor, row-height presets.
#include <cmath>
#include <fstream>

#include "TimelineFixture.h"
#include "common/DoubleClickTime.h"
#include "common/PopupCount.h"
#include "core/Dialog.h"
#include "core/Text.h"
#include "effect/EffectBase.h"
#include "effect/EffectDefine.h"
#include "effect/EffectService.h"
#include "project/Layer.h"
#include "project/UpdateSection.h"
#include "render/CacheInstance.h"
#include "tests/core/ModalRecord.h"
#include "ui/timeline/TimeGaugeControl.h"
#include "ui/tools/LayerSettingComponent.h"
#include "window/DialogDriver.h"
#include "window/ScrollBarControl.h"
#include "window/WindowMenu.h"
#include "window/ZoomGaugeControl.h"

namespace {

using TimelineTest::Fixture;
using TimelineTest::Keys;
using TimelineTest::pump;

using TimelineTest::findItem;
// "missing", "greyed", "checked" or "on" of the first item with that text (a submenu by position).
std::string itemState(HMENU menu, const std::wstring& text) {
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
        wchar_t label[256] = {};
        GetMenuStringW(menu, UINT(i), label, 256, MF_BYPOSITION);
        const UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
        if (text == label) return state & MF_GRAYED ? "greyed" : state & MF_CHECKED ? "checked" : "on";
        if (HMENU sub = GetSubMenu(menu, i))
            if (std::string s = itemState(sub, text); s != "missing") return s;
    }
    return "missing";
}
void run(Window::PopupMenu& menu, const std::wstring& text) {
    HMENU owner = nullptr;
    UINT id = 0;
    ASSERT_TRUE(findItem(menu.handle(), text, owner, id)) << "no item";
    menu.runCommand(id);
}
void answerTexts(const wchar_t* texts) { _wputenv_s(L"KELVRA2_MODAL_TEXTS", texts); }

struct Parts : Fixture {
    ~Parts() override { answerTexts(L""); }
    // Runs the item at the end of a label path through the submenus of the object area's menu
    // opened at (x, y), as a choice in the shown menu does, and takes its drop marker away.
    void choose(int x, int y, const std::vector<std::wstring>& path) {
        Window::PopupMenu menu;
        area().buildMenu(menu, x, y);
        HMENU current = menu.handle();
        UINT id = 0;
        for (const std::wstring& label : path) {
            int found = -1;
            for (int i = 0, n = GetMenuItemCount(current); i < n && found < 0; ++i) {
                wchar_t text[256] = {};
                GetMenuStringW(current, UINT(i), text, 256, MF_BYPOSITION);
                if (label == text) found = i;
            }
            ASSERT_GE(found, 0) << System::toUtf8(label);
            id = GetMenuItemID(current, found);
            current = GetSubMenu(current, found);
        }
        area().restoreOverlay();
        ASSERT_TRUE(menu.runCommand(id));
        pump();
    }
    // A press and release on a layer header at the row of the layer, with a drag to another row.
    void headerDrag(int fromLayer, int toLayer) {
        const Window::Rect& r = timeline().layerHeader().fullRect();
        auto at = [&](int layer) {
            return MAKELPARAM(r.x + 20, r.y + (layer - timeline().firstLayer()) * area().layerHeight() + 12);
        };
        SendMessageW(hwnd(), WM_MOUSEMOVE, 0, at(fromLayer));
        SendMessageW(hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at(fromLayer));
        if (toLayer != fromLayer) {
            SendMessageW(hwnd(), WM_MOUSEMOVE, MK_LBUTTON, at((fromLayer + toLayer) / 2));
            SendMessageW(hwnd(), WM_MOUSEMOVE, MK_LBUTTON, at(toLayer));
        }
        SendMessageW(hwnd(), WM_LBUTTONUP, 0, at(toLayer));
        pump();
    }
    const Edit::Layer& layer(int n) { return *scene().getLayerObjectList(n).layer; }
};

TEST_F(Parts, HeaderClickTogglesHideAndDragMovesTheLayerInOneUndoStep) {
    headerDrag(2, 2);
    EXPECT_EQ(scene().cursorLayer, 2);
    EXPECT_TRUE(layer(2).hide);
    headerDrag(2, 2);
    EXPECT_FALSE(layer(2).hide);

    auto o = place(3, 10, 50);
    const auto moved = scene().getLayerObjectList(3).layer;
    const size_t steps = undoSteps();
    headerDrag(3, 1);
    EXPECT_EQ(scene().getLayerObjectList(1).layer, moved);
    EXPECT_EQ(o->layer, 1);
    EXPECT_FALSE(moved->hide) << "a drag does not toggle";
    EXPECT_EQ(undoSteps(), steps + 1);
    undo->undo();
    EXPECT_EQ(scene().getLayerObjectList(3).layer, moved);
    EXPECT_EQ(o->layer, 3);
}

TEST_F(Parts, HeaderMenuOpensTheLayerSettingWindowOnTheCursorLayer) {
    using Component::LayerSettingComponent;
    System::Singleton<LayerSettingComponent>::acquire();
    auto& window = *System::Singleton<LayerSettingComponent>::instance();
    window.setVisible(false);
    auto choose = [&](int32_t n) {
        edit->setCurrentLayer(n);
        Window::PopupMenu menu;
        timeline().layerHeader().buildMenu(menu, n);
        run(menu, L"レイヤーを設定");
    };
    choose(2);
    EXPECT_FALSE(window.isHidden());
    EXPECT_EQ(window.target(), scene().getLayerObjectList(2).layer);
    window.clickLayerChangeTarget = 0;
    choose(1);  // shown: re-targeted by the command even when it does not follow clicks
    EXPECT_EQ(window.target(), scene().getLayerObjectList(1).layer);
    window.setVisible(false);
    System::Singleton<LayerSettingComponent>::release();
}

TEST_F(Parts, HeaderMenuDeletesWithUndoShowsOthersAndRenames) {
    auto o = place(1, 10, 50);
    auto kept = place(2, 10, 50);
    {
        Window::PopupMenu menu;
        timeline().layerHeader().buildMenu(menu, 1);
        EXPECT_EQ(itemState(menu.handle(), L"レイヤーの表示"), "checked");
        run(menu, L"レイヤーを削除");
    }
    EXPECT_EQ(o->layer, -1);
    EXPECT_EQ(kept->layer, 1) << "the following layers move up";
    undo->undo();
    EXPECT_EQ(o->layer, 1);
    EXPECT_EQ(kept->layer, 2);
    ASSERT_EQ(scene().getLayerObjectList(1).objects.size(), 1u);

    auto& header = timeline().layerHeader();
    header.toggleOtherLayers(1);
    EXPECT_TRUE(layer(0).hide && layer(2).hide);
    EXPECT_FALSE(layer(1).hide);
    header.toggleOtherLayers(1);
    EXPECT_FALSE(layer(0).hide || layer(1).hide || layer(2).hide);

    answerTexts(L"ボーカル|\t");
    header.renameLayer(1);
    EXPECT_EQ(Component::EditLayerHeaderControl::displayName(layer(1), 1), L"ボーカル");
    header.renameLayer(1);
    EXPECT_EQ(Component::EditLayerHeaderControl::displayName(layer(1), 1), L"Layer 2");
}

TEST_F(Parts, LayerMenuAddsTheChosenObjectWhereItWasOpened) {
    edit->settings().layerObjectMoveSnap = 0;
    Window::PopupMenu menu;
    area().buildMenu(menu, 500, rowY(2));
    HMENU media = nullptr;
    for (int i = 0, n = GetMenuItemCount(menu.handle()); i < n; ++i) {
        wchar_t label[256] = {};
        GetMenuStringW(menu.handle(), UINT(i), label, 256, MF_BYPOSITION);
        if (std::wstring(label) == L"メディアオブジェクトを追加") media = GetSubMenu(menu.handle(), i);
    }
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(itemState(menu.handle(), L"フィルタオブジェクトを追加"), "on");
    EXPECT_EQ(itemState(menu.handle(), L"フィルタ効果を追加"), "on");
    EXPECT_NE(itemState(media, L"図形"), "missing");
    run(menu, L"図形");
    const auto& objects = scene().getLayerObjectList(2).objects;
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects.front()->start, timeline().frameAtX(500));
    EXPECT_EQ(std::wstring(objects.front()->effects.front()->name), L"図形");
}

// GetMenuState gives a submenu's item count in its high byte, which can look like the flag.
bool isSeparator(HMENU menu, int position) {
    MENUITEMINFOW info{sizeof info, MIIM_FTYPE};
    return GetMenuItemInfoW(menu, UINT(position), TRUE, &info) && (info.fType & MFT_SEPARATOR);
}

// The label paths of every item under a menu, through its submenus.
void collectItems(HMENU menu, std::vector<std::wstring> path, std::vector<std::vector<std::wstring>>& out) {
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
        if (isSeparator(menu, i)) continue;
        wchar_t label[256] = {};
        GetMenuStringW(menu, UINT(i), label, 256, MF_BYPOSITION);
        path.push_back(label);
        if (HMENU sub = GetSubMenu(menu, i)) collectItems(sub, path, out);
        else out.push_back(path);
        path.pop_back();
    }
}

// Chooses the item at the end of a label path in the next popup menu with real keys, as a user
// does: the down arrow to each label, the right arrow into its submenu, Enter on the last. A thread
// timer ends a menu that never took the keys, so a failing run cannot hang.
class MenuPathAnswer {
public:
    MenuPathAnswer(HWND window, std::vector<std::wstring> path) : path_(std::move(path)) {
        SetForegroundWindow(window);
        guard_ = SetTimer(nullptr, 0, 20000, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            EndMenu();
        });
        driver_ = std::thread([this] { drive(); });
    }
    ~MenuPathAnswer() { join(); }
    // Waits for the keys to be sent; true when every label of the path was found in its menu.
    bool join() {
        if (driver_.joinable()) driver_.join();
        KillTimer(nullptr, guard_);
        pump();
        return chosen_;
    }

private:
    void drive() {
        HMENU expected = nullptr;  // the shown root is not known beforehand
        for (size_t level = 0; level < path_.size(); ++level) {
            const HMENU menu = shownMenu(expected);
            if (!menu) return;
            // A root opens with nothing selected, a submenu opened by the right arrow on its first item.
            int position = -1, downs = level == 0 ? 1 : 0;
            for (int i = 0, n = GetMenuItemCount(menu); i < n && position < 0; ++i) {
                if (isSeparator(menu, i)) continue;
                wchar_t label[256] = {};
                GetMenuStringW(menu, UINT(i), label, 256, MF_BYPOSITION);
                if (path_[level] == label) position = i;
                else ++downs;
            }
            if (position < 0) {
                for (size_t i = 0; i <= level; ++i) TestSupport::key(VK_ESCAPE);
                return;
            }
            for (int i = 0; i < downs; ++i) TestSupport::key(VK_DOWN);
            if (level + 1 == path_.size()) {
                TestSupport::key(VK_RETURN);
                chosen_ = true;
                return;
            }
            expected = GetSubMenu(menu, position);
            TestSupport::key(VK_RIGHT);
        }
    }
    // The menu of a shown popup window: the expected one, or any while none is expected.
    static HMENU shownMenu(HMENU expected) {
        for (ULONGLONG end = GetTickCount64() + 5000; GetTickCount64() < end; Sleep(10))
            for (HWND window : TestSupport::windowsOf(L"#32768", nullptr)) {
                DWORD_PTR menu = 0;
                if (IsWindowVisible(window) && SendMessageTimeoutW(window, MN_GETHMENU, 0, 0, SMTO_NORMAL, 5000, &menu) &&
                    menu && (!expected || HMENU(menu) == expected))
                    return HMENU(menu);
            }
        return nullptr;
    }

    std::vector<std::wstring> path_;
    std::thread driver_;
    UINT_PTR guard_ = 0;
    std::atomic<bool> chosen_{false};
};

// Every item of the add-object submenus, chosen by keys in the menu a right click on the object
// area opens, adds its object on an empty layer and in front of an object: the object starts
// where the menu was opened and carries the chosen effect (a filter in a filter object, a scene
// change or a camera script marked as a filter as its own effect, an output behind its default
// input). Nothing fails, so the program
// goes on; only an object alias whose effects cannot form a chain fails, says so, and leaves the
// layer's list as it was.
TEST_F(Parts, EveryItemOfTheAddObjectMenusAddsItsObjectFromTheShownMenu) {
    edit->settings().layerObjectMoveSnap = 0;
    struct KeepRecord {
        std::wstring path = _wgetenv(L"KELVRA2_UNATTENDED") ? _wgetenv(L"KELVRA2_UNATTENDED") : L"";
        ~KeepRecord() { _wputenv_s(L"KELVRA2_UNATTENDED", path.c_str()); }
    } keep;
    ModalRecord modal(L"timeline_add_menus.txt");
    struct BrokenAlias {
        const std::wstring name = L"壊れたエイリアス";
        const std::wstring file = System::FileName::expanded(L"%Alias%\\" + name + L".object");
        BrokenAlias() {
            CreateDirectoryW(System::FileName::expanded(L"%Alias%").c_str(), nullptr);
            // A figure with a scene change after it: the second effect is refused once the object exists.
            std::ofstream(file.c_str(), std::ios::binary)
                << System::toUtf8(L"[Object]\r\nframe=0,9\r\n[Object.0]\r\neffect.name=図形\r\n"
                                  L"[Object.1]\r\neffect.name=シーンチェンジ\r\n");
            Effect::EffectService::current().reloadAliases();
        }
        ~BrokenAlias() {
            DeleteFileW(file.c_str());
            Effect::EffectService::current().reloadAliases();
        }
    } broken;
    const int x = 200;
    const int32_t frame = timeline().frameAtX(x);
    std::vector<std::vector<std::wstring>> items;
    {
        Window::PopupMenu menu;
        area().buildMenu(menu, x, rowY(1));
        for (int i = 0, n = GetMenuItemCount(menu.handle()); i < n; ++i) {
            wchar_t label[256] = {};
            GetMenuStringW(menu.handle(), UINT(i), label, 256, MF_BYPOSITION);
            if (HMENU sub = GetSubMenu(menu.handle(), i); sub && std::wstring(label).ends_with(L"を追加"))
                collectItems(sub, {label}, items);
        }
    }
    area().restoreOverlay();
    ASSERT_GT(items.size(), 40u);
    // Empties layer 1 and the selection; a list that keeps an object it does not hold fails.
    auto emptyLayer = [&] {
        Edit::Scene& sc = scene();
        for (int tries = 0; tries < 8 && !sc.getLayerObjectList(1).objects.empty(); ++tries)
            sc.removeObjectNow(sc.getLayerObjectList(1).objects.front());
        for (const auto& object : std::vector(sc.selection.objects)) sc.unselectObject(object);
        sc.refreshObjectList();
        return sc.getLayerObjectList(1).objects.empty();
    };
    bool sceneChanges = false, brokenAliasListed = false, cameraFilters = false;
    for (const auto& path : items) {
        const std::wstring& name = path.back();
        const std::string shown = System::toUtf8(path.front() + L" > " + name);
        const bool fails = name == broken.name;
        brokenAliasListed |= fails;
        Effect::EffectDefine* define = fails ? nullptr : &Effect::EffectService::current().findEffect(name);
        const bool filterObjects = path.front() == L"フィルタオブジェクトを追加";
        // A camera script marked as a filter is its own object: the filter object takes no camera filter.
        const bool cameraFilter = define && define->getMedia() == Effect::kMediaCamera;
        cameraFilters |= filterObjects && cameraFilter;
        const bool wrapped = define && filterObjects && define->getKind() == Effect::kKindFilter && !cameraFilter;
        const size_t at = wrapped || (define && define->getKind() == Effect::kKindOutput) ? 1 : 0;
        sceneChanges |= define && define->getKind() == Effect::kKindControl && path.front() == L"フィルタオブジェクトを追加";
        for (const bool beforeAnObject : {false, true}) {
            ASSERT_TRUE(emptyLayer()) << shown << ": the layer's list keeps an object it does not hold";
            std::shared_ptr<Edit::Object> existing;
            if (beforeAnObject) existing = place(1, frame + 30, frame + 200);
            const std::string boxes = modal.boxes();
            {
                MenuPathAnswer answer(hwnd(), path);
                moveTo(x, rowY(1));
                send(WM_RBUTTONDOWN, x, rowY(1), MK_RBUTTON);
                send(WM_RBUTTONUP, x, rowY(1));
                ASSERT_TRUE(answer.join()) << shown << ": not in the shown menu";
            }
            pump();
            const auto& objects = scene().getLayerObjectList(1).objects;
            for (const auto& object : objects) EXPECT_EQ(object->layer, 1) << shown << ": listed on a layer it left";
            if (fails) {
                EXPECT_EQ(objects.size(), beforeAnObject ? 1u : 0u) << shown;
                if (beforeAnObject) EXPECT_EQ(existing->start, frame + 30) << shown;
                const std::string added = modal.boxes().substr(boxes.size());
                EXPECT_NE(added.find(System::toUtf8(L"エイリアスの読み込みに失敗しました")), std::string::npos) << shown;
                continue;
            }
            EXPECT_EQ(modal.boxes(), boxes) << shown << ": no failure was shown";
            ASSERT_EQ(objects.size(), beforeAnObject ? 2u : 1u) << shown;
            const Edit::Object& added = *objects.front();
            EXPECT_EQ(added.start, frame) << shown;
            if (beforeAnObject) {
                EXPECT_LT(added.end, existing->start) << shown;
                EXPECT_EQ(existing->start, frame + 30) << shown;
            }
            ASSERT_GT(added.effects.size(), at) << shown;
            EXPECT_EQ(std::wstring(added.effects[at]->name), name) << shown;
            if (wrapped) EXPECT_EQ(std::wstring(added.effects.front()->name), L"フィルタオブジェクト") << shown;
        }
    }
    EXPECT_TRUE(sceneChanges) << "the scene changes are among the filter objects";
    EXPECT_TRUE(cameraFilters) << "the camera script marked as a filter is among the filter objects";
    EXPECT_TRUE(brokenAliasListed) << "the alias is among the media objects";
}

TEST_F(Parts, ObjectMenuFollowsTheSelectionAndItsEnableRules) {
    edit->settings().layerObjectMoveSnap = 0;
    auto o = place(0, 100, 199);
    {
        Window::PopupMenu menu;
        area().buildMenu(menu, 500, rowY(1));
        EXPECT_EQ(itemState(menu.handle(), L"空のフレームを挿入"), "on");
        EXPECT_EQ(itemState(menu.handle(), L"貼り付け"), "greyed");
        EXPECT_EQ(itemState(menu.handle(), L"オブジェクト選択"), "greyed") << "only with Ctrl";
        EXPECT_EQ(itemState(menu.handle(), L"分割"), "missing");
        EXPECT_EQ(scene().cursorLayer, 1);
    }
    struct Case {
        int x;
        const char* split;
    } cases[] = {{100, "greyed"}, {101, "on"}, {199, "on"}};
    for (const Case& c : cases) {
        Window::PopupMenu menu;
        area().buildMenu(menu, c.x, rowY(0));
        EXPECT_TRUE(o->selected) << "a right click selects the object";
        EXPECT_EQ(itemState(menu.handle(), L"分割"), c.split) << c.x;
        EXPECT_EQ(itemState(menu.handle(), L"オブジェクト名を変更"), "on");
        EXPECT_EQ(itemState(menu.handle(), L"整列"), "greyed") << "fewer than two selected";
        EXPECT_EQ(itemState(menu.handle(), L"空のフレームを挿入"), "missing");
    }
    {
        Window::PopupMenu menu;
        area().buildMenu(menu, 150, rowY(0));
        run(menu, L"分割");
    }
    EXPECT_EQ(scene().getLayerObjectList(0).objects.size(), 2u);
    Keys ctrl{VK_CONTROL};
    Window::PopupMenu menu;
    area().buildMenu(menu, 150, rowY(0));
    EXPECT_EQ(itemState(menu.handle(), L"オブジェクト名を変更"), "greyed") << "no reference object with Ctrl";
}

TEST_F(Parts, OptionMenuShowsFreshMarksAndTogglesTheirValues) {
    Window::PopupMenu menu;
    timeline().buildContextMenu(menu);
    const std::pair<const wchar_t*, const char*> marks[] = {
        {L"グリッド(BPM)の表示", "on"},
        {L"音声波形の表示", "checked"},
        {L"グリッド(BPM)の設定", "on"},
        {L"選択オブジェクトの追従", "checked"},
        {L"シングルクリックでオブジェクトをフォーカス(レイヤー)", "checked"},
        {L"クリック時にオブジェクトのグループを選択(レイヤー)", "checked"},
        {L"オブジェクトのスナップ(レイヤー)", "checked"},
        {L"カーソル移動のスナップ(レイヤー)", "on"},
        {L"マウスホイールで縦スクロール(レイヤー)", "on"},
        {L"開始終了点移動時に隣接オブジェクトを移動", "checked"},
        {L"マウスホイールの拡大縮小を現在のフレーム基準にする", "checked"},
        {L"オブジェクトの区間変更時に時間を表示", "checked"},
        {L"対象レイヤー範囲を表示", "checked"},
        {L"カーソルをフレーム範囲で表示", "checked"},
        {L"スクロールバーを上側に表示", "on"},
    };
    for (const auto& [label, state] : marks) EXPECT_EQ(itemState(menu.handle(), label), state) << Window::dialogText(label).size();
    run(menu, L"グリッド(BPM)の表示");
    EXPECT_EQ(timeline().options.tempoGrid, 1);
    run(menu, L"スクロールバーを上側に表示");
    EXPECT_LT(timeline().zoomGauge().fullRect().y, timeline().timeGauge().fullRect().y);
    EXPECT_EQ(timeline().verticalBar().fullRect().y, timeline().rect().y) << "the vertical bar keeps the full height";
}

TEST_F(Parts, GridDialogRefusesATempoBelowOneAndStoresTheDefaults) {
    answerTexts(L"0.5\t4\t0");
    timeline().runGridTempoDialog();
    EXPECT_EQ(scene().tempoBpm, 120.0f);
    answerTexts(L"140\t3\t1.5");
    timeline().runGridTempoDialog();
    EXPECT_EQ(scene().tempoBpm, 140.0f);
    EXPECT_EQ(scene().tempoBeat, 3);
    EXPECT_EQ(scene().tempoOffset, 1.5f);
    auto& defaults = System::Singleton<Setting::SettingService>::instance()->projectDefaults();
    EXPECT_EQ(defaults.tempoBeatPerMinute, 140.0f);
    EXPECT_EQ(defaults.tempoBeatTime, 3);
    defaults.tempoBeatPerMinute = 120.0f, defaults.tempoBeatTime = 4, defaults.tempoOffsetTime = 0;
}

TEST_F(Parts, TempoThatIsNotAPositiveNumberDrawsNoGrid) {
    timeline().options.tempoGrid = 1;
    auto beatOf = [&](float tempo) {
        scene().tempoBpm = tempo;
        timeline().procPaint();
        return area().tempoGrid().beat;
    };
    EXPECT_NEAR(beatOf(120.0f), 15.0, 1e-9);  // 30 fps: 15 frames a beat
    for (float tempo : {0.0f, -60.0f, std::nanf(""), INFINITY}) EXPECT_EQ(beatOf(tempo), 0.0) << tempo;
    EXPECT_EQ(area().getSnapFrame(40, 9, false, true, false), 9) << "no grid to snap to";
}

TEST_F(Parts, DroppedImagesGoOnConsecutiveLayersUntilAnUnsupportedFile) {
    wchar_t folder[MAX_PATH];
    GetFullPathNameW(L"data\\ui", MAX_PATH, folder, nullptr);
    const std::wstring dir = folder;
    EXPECT_FALSE(drop({dir + L"\\a.png", dir + L"\\b.png", dir + L"\\c.unknownkind", dir + L"\\a.png"},
                      timeline().frameX(44), rowY(2)));
    ASSERT_EQ(scene().getLayerObjectList(2).objects.size(), 1u);
    ASSERT_EQ(scene().getLayerObjectList(3).objects.size(), 1u);
    EXPECT_TRUE(scene().getLayerObjectList(4).objects.empty()) << "the drop ends at the unsupported file";
    EXPECT_EQ(scene().getLayerObjectList(2).objects[0]->start, 44);
    EXPECT_EQ(scene().getLayerObjectList(3).objects[0]->start, 44);
    std::stringstream all;
    all << std::ifstream("modal.txt").rdbuf();
    EXPECT_NE(all.str().find("このファイルには対応していません"), std::string::npos);
}

// A 64x48, 25 fps video with 22,050 Hz sound dropped alone on an empty scene gives the scene its
// size and rates when the switch is on; with the switch off, a second file or an object already
// on the scene the scene keeps its settings.
TEST_F(Parts, ADroppedVideoAdjustsOnlyAnEmptySceneWithTheSwitchOn) {
    wchar_t folder[MAX_PATH];
    GetFullPathNameW(L"data\\ui", MAX_PATH, folder, nullptr);
    const std::wstring video = std::wstring(folder) + L"\\v.avi", image = std::wstring(folder) + L"\\a.png";
    struct Case {
        const char* name;
        int32_t on;
        bool withObject;
        std::vector<std::wstring> files;
        bool adjusted;
    } cases[] = {
        {"on, empty, one file", 1, false, {video}, true},
        {"off", 0, false, {video}, false},
        {"an object on the scene", 1, true, {video}, false},
        {"two files", 1, false, {video, image}, false},
    };
    for (const Case& c : cases) {
        Edit::Scene& sc = scene();
        for (int layer = 0; layer < 6; ++layer)
            while (!sc.getLayerObjectList(layer).objects.empty()) sc.removeObjectNow(sc.getLayerObjectList(layer).objects.front());
        sc.refreshObjectList();
        sc.width = 320, sc.height = 240, sc.videoRate = 30, sc.videoScale = 1, sc.audioRate = 44100;
        if (c.withObject) place(0, 200, 210);
        edit->settings().adjustSceneByDropFile = c.on;
        Window::DropRecord record;
        record.files = c.files;
        POINT p = client(timeline().frameX(0), rowY(1));
        ClientToScreen(hwnd(), &p);
        record.x = p.x, record.y = p.y;
        SendMessageW(hwnd(), Window::WindowMouseService::kFilesDrop, 0, LPARAM(&record));
        pump();
        Edit::Scene& after = scene();
        EXPECT_EQ(after.width, c.adjusted ? 64 : 320) << c.name;
        EXPECT_EQ(after.height, c.adjusted ? 48 : 240) << c.name;
        EXPECT_DOUBLE_EQ(double(after.videoRate) / after.videoScale, c.adjusted ? 25.0 : 30.0) << c.name;
        EXPECT_EQ(after.audioRate, c.adjusted ? 22050 : 44100) << c.name;
        EXPECT_EQ(after.getLayerObjectList(1).objects.size(), 1u) << c.name << ": the file is still placed";
    }
}

// Only a video with sound has sound to separate: the object menu offers "音声を分離" for it alone,
// and a drop with the separation switch on adds an audio object for it alone, even while another
// object is selected (the dropped file's object is separated, not the selection).
TEST_F(Parts, OnlyAVideoWithSoundOffersAndGetsItsSoundSeparated) {
    wchar_t folder[MAX_PATH];
    GetFullPathNameW(L"data\\ui", MAX_PATH, folder, nullptr);
    struct Case {
        const wchar_t* file;
        const char* offered;
        size_t audioObjects;
    } cases[] = {{L"\\v.avi", "on", 1}, {L"\\mute.avi", "missing", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.audioObjects ? "with sound" : "silent"));
        for (int32_t separate : {0, 1}) {
            Edit::Scene& sc = scene();
            for (int layer = 0; layer < 6; ++layer)
                while (!sc.getLayerObjectList(layer).objects.empty())
                    sc.removeObjectNow(sc.getLayerObjectList(layer).objects.front());
            const auto selected = sc.selection.objects;
            for (const auto& object : selected) sc.unselectObject(object);
            sc.refreshObjectList();
            if (separate) sc.selectObject(place(5, 300, 310));
            timeline().options.separateVideoAudio = separate;
            Window::DropRecord record;
            record.files = {std::wstring(folder) + c.file};
            POINT p = client(timeline().frameX(0), rowY(1));
            ClientToScreen(hwnd(), &p);
            record.x = p.x, record.y = p.y;
            SendMessageW(hwnd(), Window::WindowMouseService::kFilesDrop, 0, LPARAM(&record));
            pump();
            ASSERT_EQ(scene().getLayerObjectList(1).objects.size(), 1u);
            if (separate) {
                EXPECT_EQ(scene().getLayerObjectList(2).objects.size(), c.audioObjects);
                continue;
            }
            Window::PopupMenu menu;
            area().buildMenu(menu, timeline().frameX(1), rowY(1));
            EXPECT_EQ(itemState(menu.handle(), L"音声を分離"), c.offered);
        }
    }
    timeline().options.separateVideoAudio = 0;
}

// After an edit of a video's value (which redraws its row alone), "音声を分離" chosen from the
// object menu draws the new audio object on the row below too: the screen shows what a full
// repaint shows.
TEST_F(Parts, SeparatingTheSoundAfterAnEditDrawsTheNewAudioObject) {
    wchar_t video[MAX_PATH];
    GetFullPathNameW(L"data\\ui\\v.avi", MAX_PATH, video, nullptr);
    drop({video}, timeline().frameX(0), rowY(1));
    ASSERT_EQ(scene().getLayerObjectList(1).objects.size(), 1u);
    const auto object = scene().getLayerObjectList(1).objects.front();
    timeline().refreshDisplay(-1);
    for (const wchar_t* name : {L"編集", L"編集2"}) {  // as the setting window commits a value
        Edit::UpdateSection section(*edit);
        section.objectChanged = 1;
        section.target = object;
        object->name = name;
    }
    const int x = timeline().frameX(1);
    choose(x, rowY(1), {L"音声を分離"});
    ASSERT_EQ(scene().getLayerObjectList(2).objects.size(), 1u) << "the audio object";
    EXPECT_EQ(differingFromFullRepaint(), 0u);
}

// A dropped sound file's object shows its waveform once the cache has built it: a full-scale
// square wave fills the bar below the section strip (past the name), silence leaves nothing.
TEST_F(Parts, AudioObjectsShowTheirWaveformOnceTheCacheHasIt) {
    System::Singleton<Cache::CacheSet>::Holder caches;
    wchar_t folder[MAX_PATH];
    GetFullPathNameW(L"data\\ui", MAX_PATH, folder, nullptr);
    struct Case {
        const wchar_t* file;
        bool drawn;
    } cases[] = {{L"loud.wav", true}, {L"silent.wav", false}};
    for (int layer = 0; layer < 2; ++layer) {
        const Case& c = cases[layer];
        Window::DropRecord record;
        record.files = {std::wstring(folder) + L"\\" + c.file};
        POINT p = client(timeline().frameX(0), rowY(layer));
        ClientToScreen(hwnd(), &p);
        record.x = p.x, record.y = p.y;
        SendMessageW(hwnd(), Window::WindowMouseService::kFilesDrop, 0, LPARAM(&record));
        pump();
        ASSERT_EQ(scene().getLayerObjectList(layer).objects.size(), 1u) << layer;
        const auto object = scene().getLayerObjectList(layer).objects.front();
        for (int i = 0; i < 200 && !object->effects.front()->getWaveform(); ++i) Sleep(50), pump();
        ASSERT_TRUE(object->effects.front()->getWaveform()) << "the waveform was not built";
        ASSERT_GT(timeline().frameX(int64_t(object->end) + 1), 250);
        const int x = 240, y = area().layerHeight() * layer + area().layerHeight() - 3;
        timeline().options.displayWaveform = 1;
        const COLORREF shown = pixel(x, y);
        timeline().options.displayWaveform = 0;
        const COLORREF plain = pixel(x, y);
        EXPECT_EQ(shown != plain, c.drawn) << layer;
    }
}

TEST_F(Parts, ScrollRangeGrowsUntilForcedAndZoomKeepsTheCursorPixel) {
    auto distant = place(0, 100, 5000);
    const int32_t range = timeline().frameRange();
    EXPECT_GE(range, 5000);
    scene().removeObjectNow(distant);
    scene().refreshObjectList();
    timeline().refreshDisplay(2);
    EXPECT_EQ(timeline().frameRange(), range) << "the range does not shrink while editing";
    timeline().procMove();
    EXPECT_LT(timeline().frameRange(), range) << "a re-layout forces it";

    place(0, 0, 3000);
    timeline().setDisplayPosition(0, 200);
    scene().cursorFrame = 300;
    const int32_t x = timeline().frameX(300);
    timeline().setZoom(20000, 300, false);
    EXPECT_EQ(timeline().frameX(300), x);
    timeline().setZoom(100, 300, false);
    EXPECT_EQ(timeline().firstFrame(), 0) << "a first frame below 0 is clamped";
}

TEST_F(Parts, RowHeightPresetsStepToTheNeighbours) {
    auto& layout = System::Singleton<Setting::SettingService>::instance()->styleConfig();
    auto set = [&](const char* key, const char* value) { layout.getOrCreateValue("Layout", key).text = value; };
    set("LayerHeightMenu0", "小,24");
    set("LayerHeightMenu1", "中,32");
    set("LayerHeightMenu2", "大,48");
    timeline().loadLayerHeightMenu();
    timeline().setLayerHeight(40);
    timeline().changeLayerHeightRelative(1);
    EXPECT_EQ(timeline().layerHeight(), 48);
    timeline().setLayerHeight(40);
    timeline().changeLayerHeightRelative(-1);
    EXPECT_EQ(timeline().layerHeight(), 32);
    EXPECT_EQ(area().layerHeight(), 32);
    set("LayerHeightMenu1", "");
    timeline().loadLayerHeightMenu();
    EXPECT_EQ(timeline().presets().size(), 1u) << "reading stops at the first missing key";
    set("LayerHeightMenu0", "");
    set("LayerHeightMenu2", "");
    timeline().setLayerHeight(24);
}

TEST_F(Parts, PaintOpensNoUpdateSectionWhenTheLayerListIsLongEnough) {
    timeline().procPaint();
    const uint64_t edits = Edit::UpdateSection::editCounter();
    timeline().procPaint();
    timeline().objectArea().paintLayer(1);
    EXPECT_EQ(Edit::UpdateSection::editCounter(), edits);
}

// Presses on the time gauge go to the object area: a click puts the cursor there, a drag with
// Shift selects a frame range that the gauge shows as its two bands, and a double click on the
// gauge or its menu's item clears the range.
TEST_F(Parts, GaugePressesMoveTheCursorAndShiftDragsSelectARangeThatItsBandsShow) {
    edit->settings().moveFrameSelectRangeMode = 1;
    place(0, 0, 999);
    const Window::Rect& g = timeline().timeGauge().fullRect();
    const int bandY = g.y + g.h * 7 / 8 - area().fullRect().y;  // the gauge's lowest eighth, area coordinates
    auto press = [&](UINT message, int x, WPARAM keys) {
        SendMessageW(hwnd(), message, keys, MAKELPARAM(g.x + x, g.y + g.h * 7 / 8));
    };
    auto gaugeDrag = [&](int x0, int x1, WPARAM keys) {
        press(WM_MOUSEMOVE, x0 - 1, keys);
        press(WM_MOUSEMOVE, x0, keys);
        press(WM_LBUTTONDOWN, x0, keys | MK_LBUTTON);
        for (int i = 1; i <= 4; ++i) press(WM_MOUSEMOVE, x0 + (x1 - x0) * i / 4, keys | MK_LBUTTON);
        press(WM_LBUTTONUP, x1, keys);
        pump();
    };
    auto range = [&] { return std::make_pair(scene().frameRangeStart, scene().frameRangeEnd); };
    const COLORREF background = TimelineTest::styleColor("Background");
    // The bands are translucent over the background: the selected one bluer, the other darker.
    auto selectBand = [](COLORREF c) { return GetBValue(c) > GetRValue(c) + 30; };
    auto outsideBand = [&](COLORREF c) { return GetRValue(c) < GetRValue(background) && GetGValue(c) < GetGValue(background); };

    gaugeDrag(100, 100, 0);
    EXPECT_EQ(scene().cursorFrame, 100);
    EXPECT_EQ(range(), std::make_pair(-1, -1));
    EXPECT_EQ(pixel(155, bandY), background);
    {
        Keys shift{VK_SHIFT};
        gaugeDrag(101, 300, MK_SHIFT);
    }
    EXPECT_EQ(scene().cursorFrame, 300);
    EXPECT_EQ(range(), std::make_pair(100, 300));
    EXPECT_TRUE(selectBand(pixel(155, bandY)));
    EXPECT_TRUE(outsideBand(pixel(55, bandY, false)));
    EXPECT_TRUE(outsideBand(pixel(405, bandY, false)));

    // A double click without Shift clears it; the pair's first press moves the cursor.
    const UINT doubleClickTime = GetDoubleClickTime();
    SetDoubleClickTime(2000);
    press(WM_MOUSEMOVE, 400, 0);
    for (int i = 0; i < 2; ++i) {
        press(WM_LBUTTONDOWN, 400, MK_LBUTTON);
        press(WM_LBUTTONUP, 400, 0);
    }
    pump();
    SetDoubleClickTime(doubleClickTime);
    EXPECT_EQ(scene().cursorFrame, 400);
    EXPECT_EQ(range(), std::make_pair(-1, -1));
    EXPECT_EQ(pixel(155, bandY), background);

    // A right click on the gauge opens its menu, which offers the clearing only while a range
    // exists.
    {
        Keys shift{VK_SHIFT};
        gaugeDrag(251, 120, MK_SHIFT);
    }
    EXPECT_EQ(range(), std::make_pair(120, 400));
    auto rightDrag = [&](int x0, int x1) {
        press(WM_MOUSEMOVE, x0, 0);
        press(WM_RBUTTONDOWN, x0, MK_RBUTTON);
        for (int i = 1; i <= 4 && x1 != x0; ++i) press(WM_MOUSEMOVE, x0 + (x1 - x0) * i / 4, MK_RBUTTON);
        press(WM_RBUTTONUP, x1, 0);
        pump();
    };
    TestSupport::waitPastDoubleClickTime();
    TestSupport::PopupCount popups;
    {
        TestSupport::MenuAnswer answer(hwnd(), 1);
        rightDrag(305, 305);
        ASSERT_TRUE(answer.join()) << "no gauge menu";
        EXPECT_EQ(answer.greyed(L"フレーム範囲選択を解除"), 0);
    }
    EXPECT_EQ(range(), std::make_pair(-1, -1));
    EXPECT_EQ(pixel(305, bandY), background);
    TestSupport::waitPastDoubleClickTime();
    {
        TestSupport::MenuAnswer answer(hwnd(), -1);
        rightDrag(305, 305);
        ASSERT_TRUE(answer.join()) << "no gauge menu";
        EXPECT_EQ(answer.greyed(L"フレーム範囲選択を解除"), 1);
    }
    EXPECT_EQ(popups.count(), 2);

    // A right drag on the gauge is the object area's: it pans the timeline and opens no menu.
    timeline().setDisplayPosition(0, 300);
    pump();
    const int32_t before = timeline().firstFrame();
    ASSERT_GT(before, 0);
    TestSupport::waitPastDoubleClickTime();
    rightDrag(300, 400);
    EXPECT_EQ(timeline().firstFrame(), std::max(0, before - 100 * 10000 / timeline().zoom()));
    EXPECT_EQ(popups.count(), 2) << "a drag's release opens no menu";
}

TEST(TimeGauge, TicksAndLabels) {
    using Component::TimeGaugeControl;
    EXPECT_EQ(TimeGaugeControl::tickStep(10000, 1.0f), 10);
    EXPECT_EQ(TimeGaugeControl::tickStep(100000, 1.0f), 1);
    EXPECT_EQ(TimeGaugeControl::tickStep(200000, 1.0f), 1);
    EXPECT_EQ(TimeGaugeControl::tickStep(10000, 1.5f), 15) << "wider with LogPixels=144";
    EXPECT_EQ(TimeGaugeControl::label(4500, 30, 1), L"00:02:30.00");
    EXPECT_EQ(TimeGaugeControl::label(45, 30, 1), L"00:00:01.50");
    EXPECT_EQ(TimeGaugeControl::label(108000 * 2 + 15, 30, 1), L"02:00:00.50");
}

}  // namespace
