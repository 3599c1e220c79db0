#pragma once
// The running editor's menu bar driven as a user drives it: a menu opened (its rules applied),
// items found by label and chosen, shortcut keys pressed on the main window, over a fresh
// project of one scene.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "common/MessagePump.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "window/Shortcut.h"
#include "window/WindowMenu.h"
#include "window/WindowService.h"

namespace MenuTest {

using TestSupport::pump;

inline std::wstring itemText(HMENU menu, int position) {
    wchar_t buffer[512] = {};
    MENUITEMINFOW info{sizeof info, MIIM_STRING | MIIM_FTYPE | MIIM_SUBMENU};
    info.dwTypeData = buffer;
    info.cch = 511;
    GetMenuItemInfoW(menu, UINT(position), TRUE, &info);
    if (info.fType & MFT_SEPARATOR) return L"-";
    return buffer;
}

// The labels of a menu, separators as "-", key texts cut off.
inline std::vector<std::wstring> labels(HMENU menu) {
    std::vector<std::wstring> list;
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
        std::wstring text = itemText(menu, i);
        list.push_back(text.substr(0, text.find(L'\t')));
    }
    return list;
}

// The whole text of a menu and its submenus, for comparing two builds.
inline std::wstring dump(HMENU menu) {
    std::wstring text;
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
        text += itemText(menu, i) + L"\n";
        if (HMENU sub = GetSubMenu(menu, i)) text += L"{" + dump(sub) + L"}";
    }
    return text;
}

struct Fixture : ::testing::Test {
    Fixture() {
        System::Singleton<Window::WindowService>::instance()->setInputEnabled(true, nullptr);
        edit().clearProject();
        pump();
    }
    ~Fixture() override {
        setKeys({});
        edit().clearProject();
        pump();
    }

    static Edit::EditService& edit() { return *System::Singleton<Edit::EditService>::instance(); }
    static Undo::UndoService& undo() { return *System::Singleton<Undo::UndoService>::instance(); }
    static Edit::Scene& scene() { return *edit().currentScene; }
    static Window::WindowMenuManager& bar() { return System::Singleton<Window::WindowService>::instance()->menu(); }
    static HMENU top(int position) { return bar().topMenu(position).handle(); }
    static HWND hwnd() { return Window::WindowService::mainWindow(); }

    // The item of a label anywhere in the menu (its submenus searched too), or 0.
    static UINT find(HMENU menu, const std::wstring& label, HMENU* holder = nullptr) {
        for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
            if (HMENU sub = GetSubMenu(menu, i)) {
                if (UINT id = find(sub, label, holder)) return id;
                continue;
            }
            std::wstring text = itemText(menu, i);
            if (text.substr(0, text.find(L'\t')) == label) {
                if (holder) *holder = menu;
                return GetMenuItemID(menu, i);
            }
        }
        return 0;
    }
    // Opens the menu (every rule of the bar is applied) and tells the item's state.
    static UINT state(int position, const std::wstring& label) {
        SendMessageW(hwnd(), WM_INITMENUPOPUP, WPARAM(top(position)), 0);
        HMENU holder = nullptr;
        UINT id = find(top(position), label, &holder);
        EXPECT_NE(id, 0u) << "no item " << label.size();
        return id ? GetMenuState(holder, id, MF_BYCOMMAND) : 0;
    }
    static bool greyed(int position, const std::wstring& label) { return state(position, label) & MF_GRAYED; }
    static bool checked(int position, const std::wstring& label) { return state(position, label) & MF_CHECKED; }
    // Chooses the item as a click in the open menu does.
    static void choose(int position, const std::wstring& label) {
        UINT id = find(top(position), label);
        ASSERT_NE(id, 0u);
        SendMessageW(hwnd(), WM_COMMAND, id, 0);
        pump();
    }
    // Presses a key on the main window with the modifiers held.
    static void press(UINT key, std::initializer_list<int> held = {}) {
        setKeys(held);
        SendMessageW(hwnd(), WM_KEYDOWN, key, 1);
        SendMessageW(hwnd(), WM_KEYUP, key, 0xC0000001);
        setKeys({});
        pump();
    }
    static void setKeys(std::initializer_list<int> held) {
        BYTE keys[256] = {};
        for (int key : held) keys[key] = 0x80;
        SetKeyboardState(keys);
    }
    static const Window::Shortcut::Entry* shortcut(const std::wstring& name) {
        for (const auto& entry : System::Singleton<Window::Shortcut>::instance()->entries())
            if (entry.name == name) return &entry;
        return nullptr;
    }

    std::shared_ptr<Edit::Object> place(int32_t layer, int32_t start, int32_t end, const wchar_t* effect = L"図形") {
        auto object = scene().createObject(effect, layer, start, end);
        scene().refreshObjectList();
        return object;
    }
};

}  // namespace MenuTest
