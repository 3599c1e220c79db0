#pragma once
// Test effects with an item of each edited kind, objects built on the current scene, and the
// object setting window in the test program's main window.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/ClientSize.h"
#include "common/MessagePump.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemText.h"
#include "effect/EffectItemData.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effect/EffectDefine.h"
#include "effect/EffectService.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "ui/setting/SettingComponent.h"
#include "ui/setting/panel/EffectSetting.h"
#include "window/WindowMenu.h"
#include "window/WindowService.h"

inline const wchar_t kSettingInput[] = L"設定テスト入力";
inline const wchar_t kSettingOutput[] = L"設定テスト出力";
inline const wchar_t kSettingFilter[] = L"設定テストフィルタ";
inline const wchar_t kSettingFilter2[] = L"設定テストフィルタ2";
inline const wchar_t kSettingAudioFilter[] = L"設定テスト音声フィルタ";
inline const wchar_t kSettingBothFilter[] = L"設定テスト映像音声フィルタ";
inline const wchar_t kSettingEscape[] = L"..\\設定テスト逃げ";  // a name a script could choose
inline const wchar_t kSettingRows[] = L"設定テスト行";
inline const wchar_t kSettingGrouped[] = L"設定テスト連動";
inline const wchar_t kSettingCamera[] = L"設定テストカメラ";
inline const wchar_t kSettingCameraFilter[] = L"設定テストカメラフィルタ";
inline const wchar_t kSettingFolder[] = L"設定テストフォルダ";

inline const Effect::MovementBase* movementNamed(const wchar_t* name) {
    return Effect::EffectService::current().findMovement(name).movement.get();
}

inline std::shared_ptr<Effect::EffectItemSelect::SharedList> shapeList() {
    static auto list = [] {
        auto l = Effect::EffectItemSelect::SharedList::createSharedList();
        l->addItem(1, L"円");
        l->addItem(3, L"三角");
        l->addItem(5, L"星");
        l->rebuildIndex();
        return l;
    }();
    return list;
}

// X (linear, step 0.1), a check, a choice, the group "詳細" with Y closed by an empty label, an
// integer and a layer range.
class SettingTestEffect : public Effect::EffectBase {
public:
    SettingTestEffect(const wchar_t* name, uint8_t kind, uint8_t media) : EffectBase(name, kind, media) {
        x.setMovement(movementNamed(L"直線移動"));
        y.setMovement(movementNamed(L"直線移動"));
    }
    std::shared_ptr<EffectBase> create() const override {
        return std::make_shared<SettingTestEffect>(name, kind, media);
    }
    Effect::EffectItemLayerRange* getLayerRange() override { return &range; }

    Effect::EffectItemNumber x{items, L"X", 0.0, -100.0, 100.0, 0.1};
    Effect::EffectItemCheck flip{items, L"反転", false};
    Effect::EffectItemSelect shape{items, L"形状", 1, shapeList()};
    Effect::EffectItemGroupLabel detail{items, L"詳細"};
    Effect::EffectItemNumber y{items, L"Y", 0.0, -100.0, 100.0, 1.0};
    Effect::EffectItemGroupLabel detailEnd{items, L""};
    Effect::EffectItemInteger count{items, L"回数", 2, 0, 10};
    Effect::EffectItemLayerRange range{items, L"対象レイヤー数", 0};
};

// X and Y moving linearly in one linked group, as a placement's position.
class GroupedTestEffect : public Effect::EffectBase {
public:
    GroupedTestEffect(const wchar_t* name, uint8_t kind, uint8_t media) : EffectBase(name, kind, media) {
        x.setMovement(movementNamed(L"直線移動"));
        y.setMovement(movementNamed(L"直線移動"));
    }
    std::shared_ptr<EffectBase> create() const override {
        return std::make_shared<GroupedTestEffect>(name, kind, media);
    }
    Effect::EffectItemNumber x{items, L"X", 0.0, -100.0, 100.0, 0.1};
    Effect::EffectItemNumber y{items, L"Y", 0.0, -100.0, 100.0, 0.1};
    Effect::EffectItemNumberGroup position{items, L"Group", {&x, &y}};
};

// One item of each remaining row kind: colours (one optional), two toggle buttons sharing a
// row, a string, a text, a push button, a scene, a file, a medium, a figure and a mask whose
// scene-length check exists only while it refers to a scene.
class RowTestEffect : public Effect::EffectBase {
public:
    RowTestEffect(const wchar_t* name, uint8_t kind, uint8_t media) : EffectBase(name, kind, media) {
        left.layout[0] = 0.0f, left.layout[1] = 0.5f;
        right.layout[0] = 0.5f, right.layout[1] = 1.0f;
        text.notify = 1;
    }
    std::shared_ptr<EffectBase> create() const override { return std::make_shared<RowTestEffect>(name, kind, media); }

    Effect::EffectItemColor color{items, L"色", 0x102030};
    Effect::EffectItemColor optional{items, L"縁色", 0x000000, Effect::kItemColorOptional};
    Effect::EffectItemCheckButton left{items, L"左", false};
    Effect::EffectItemCheckButton right{items, L"右", false};
    Effect::EffectItemString label{items, L"名札", L"ab"};
    Effect::EffectItemText text{items, L"本文", L"line"};
    Effect::EffectItemButton button{items, L"実行", [this] { ++pressed; }};
    Effect::EffectItemScene scene{items, L"シーン", 0};
    Effect::EffectItemFile file{items, L"ファイル", L"All\0*.*\0"};
    Effect::EffectItemMediaFile medium{items, L"素材"};
    Effect::EffectItemFigureSelect figure{items, L"図形"};
    Effect::EffectItemMaskSelect mask{items, L"マスク", &sceneLength};
    Effect::EffectItemCheck sceneLength{items, L"シーンの長さを合わせる", false};
    int pressed = 0;
};

// A filter with one folder row, as a plug-in that asks for a folder gives it.
class FolderTestEffect : public Effect::EffectBase {
public:
    using EffectBase::EffectBase;
    std::shared_ptr<EffectBase> create() const override { return std::make_shared<FolderTestEffect>(name, kind, media); }

    Effect::EffectItemFolder folder{items, L"フォルダ"};
};

namespace SettingTest {

inline Edit::EditService& edit() { return *System::Singleton<Edit::EditService>::instance(); }
inline Undo::UndoService& undo() { return *System::Singleton<Undo::UndoService>::instance(); }
inline Component::SettingComponent& window() { return *System::Singleton<Component::SettingComponent>::instance(); }
inline Edit::Scene& scene() { return *edit().currentScene; }

using TestSupport::pump;

inline HWND mainWindow() { return Window::WindowService::mainWindow(); }
inline LRESULT send(UINT message, WPARAM w = 0, LPARAM l = 0) { return SendMessageW(mainWindow(), message, w, l); }
inline LRESULT sendAt(UINT message, int x, int y, WPARAM w = 0) { return send(message, w, MAKELPARAM(x, y)); }

// An object with the input and output chain and the given filters, on the current scene.
inline std::shared_ptr<Edit::Object> addObject(int32_t layer, int32_t start, int32_t end,
                                               const std::vector<std::wstring>& filters,
                                               std::vector<int32_t> sections = {}) {
    auto object = scene().createEmptyObject(layer, start, end);
    object->sections = std::move(sections);
    object->addEffectByName(kSettingInput);
    for (const auto& name : filters) object->addEffectByName(name);
    object->setNumberItemsSection(object->sectionCount());
    return object;
}

inline SettingTestEffect& effectAt(const Edit::Object& object, size_t index) {
    return static_cast<SettingTestEffect&>(*object.effects[index]);
}

// Empties the scene, the selection and the history, and shows nothing.
inline void resetScene() {
    window().setObject(nullptr);
    scene().selection = {};
    scene().focus.reset();
    scene().clearAllLayers();
    scene().undoHistory.steps.clear();
    scene().undoHistory.position = 0;
    undo().setHistory(&scene().undoHistory);
}

// The window shown full size in the main window's client area at a known size.
inline void showWindow(int width = 480, int height = 640) {
    TestSupport::setClientSize(mainWindow(), width, height);
    window().setVisible(true);
    pump();
}

inline void focus(const std::shared_ptr<Edit::Object>& object) {
    scene().focus = object;
    window().setObject(object);
}

inline void select(const std::vector<std::shared_ptr<Edit::Object>>& objects) {
    scene().selection = {};
    for (const auto& o : objects) scene().selectObject(o);
}

// The centre of a control, in the main window's client area.
inline POINT centre(const Window::WindowControl& control) {
    const Window::Rect& r = control.visibleRect();
    return {r.x + r.w / 2, r.y + r.h / 2};
}

inline void click(POINT p) {
    sendAt(WM_MOUSEMOVE, p.x, p.y);
    sendAt(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
    sendAt(WM_LBUTTONUP, p.x, p.y);
}

// A press, moves through the points, and the release at the last one.
inline void drag(POINT from, const std::vector<POINT>& path) {
    sendAt(WM_MOUSEMOVE, from.x, from.y);
    sendAt(WM_LBUTTONDOWN, from.x, from.y, MK_LBUTTON);
    for (POINT p : path) sendAt(WM_MOUSEMOVE, p.x, p.y, MK_LBUTTON);
    POINT last = path.empty() ? from : path.back();
    sendAt(WM_LBUTTONUP, last.x, last.y);
}

inline size_t undoSteps() { return scene().undoHistory.steps.size() - size_t(scene().undoHistory.position); }

// The nth row of the item of that name in a panel of the window.
template <class T>
T& rowOf(size_t panelIndex, const wchar_t* itemName, size_t nth = 0) {
    for (const auto& control : window().panels.at(panelIndex)->controls()) {
        Effect::EffectItem* item = control->getItem();
        if (item && item->name == itemName && nth-- == 0) return dynamic_cast<T&>(*control);
    }
    throw std::runtime_error("no row");
}

// A menu item's command by its label (a key name after a tab left out), looking into the
// submenus; 0 when there is none.
inline UINT findMenuItem(HMENU menu, const std::wstring& text) {
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            if (UINT id = findMenuItem(sub, text)) return id;
            continue;
        }
        wchar_t buffer[128] = {};
        GetMenuStringW(menu, UINT(i), buffer, 128, MF_BYPOSITION);
        const std::wstring label = buffer;
        if (label.substr(0, label.find(L'\t')) == text) return GetMenuItemID(menu, i);
    }
    return 0;
}

// Runs the window's context menu item of that label (in a submenu too) as a click on it does.
inline void chooseFromWindowMenu(const std::wstring& text) {
    Window::PopupMenu menu;
    window().buildContextMenu(menu);
    const UINT id = findMenuItem(menu.handle(), text);
    ASSERT_NE(id, 0u) << System::toUtf8(text);
    menu.runCommand(id);
}

// A right press at p, moves up by dy (down when negative) in four steps, the release.
inline void rightDrag(POINT p, int dy) {
    sendAt(WM_MOUSEMOVE, p.x - 1, p.y);
    sendAt(WM_MOUSEMOVE, p.x, p.y);
    sendAt(WM_RBUTTONDOWN, p.x, p.y, MK_RBUTTON);
    for (int i = 1; i <= 4; ++i) sendAt(WM_MOUSEMOVE, p.x, p.y - dy * i / 4, MK_RBUTTON);
    sendAt(WM_RBUTTONUP, p.x, p.y - dy);
    pump();
}

// Every effect menu entry hidden while it lives (a test shows the ones it needs); the menu
// settings restored when it goes.
class HiddenMenuEntries {
public:
    HiddenMenuEntries() {
        for (Effect::EffectMenuDefine* define : Effect::EffectService::current().getMenuDefineList(0, 0)) {
            saved_.push_back({define, define->label, define->order, define->hide});
            define->hide = 1;
        }
    }
    ~HiddenMenuEntries() {
        for (auto& s : saved_) {
            s.define->label = s.label;
            s.define->order = s.order;
            s.define->hide = s.hide;
        }
    }
    HiddenMenuEntries(const HiddenMenuEntries&) = delete;
    HiddenMenuEntries& operator=(const HiddenMenuEntries&) = delete;

private:
    struct Saved {
        Effect::EffectMenuDefine* define;
        std::wstring label;
        int32_t order, hide;
    };
    std::vector<Saved> saved_;
};

// An object whose input is the named effect, shown in the window.
inline std::shared_ptr<Edit::Object> showInput(const wchar_t* name) {
    auto object = scene().createEmptyObject(0, 0, 99);
    object->addEffectByName(name);
    object->setNumberItemsSection(object->sectionCount());
    focus(object);
    return object;
}

}  // namespace SettingTest
