#pragma once
// What the dialog tests share: the texts of a dialog's controls, a language file made for one
// test, and the scripted texts of the unattended seam.
#include <windows.h>
#include <commctrl.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/File.h"
#include "core/FileName.h"
#include "core/Text.h"
#include "core/TranslateService.h"
#include "core/Singleton.h"
#include "common/LanguageFile.h"
#include "tests/window/DialogDriver.h"
#include "tests/window/WindowTestSupport.h"

namespace TestSupport {

inline std::wstring windowText(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

// The direct children of a dialog of the given class ("Static", "Button", "Edit"), in creation
// order, and their texts.
inline std::vector<HWND> children(HWND dialog, const wchar_t* className) {
    std::vector<HWND> found;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[32] = {};
        GetClassNameW(child, name, 32);
        if (lstrcmpiW(name, className) == 0) found.push_back(child);
    }
    return found;
}

inline std::vector<std::wstring> childTexts(HWND dialog, const wchar_t* className) {
    std::vector<std::wstring> texts;
    for (HWND child : children(dialog, className)) texts.push_back(windowText(child));
    return texts;
}

// Replaces a field's text by typing, as a user who selected it all would.
inline void retype(HWND field, const std::wstring& text) {
    click(centreOf(field));
    SendMessageW(field, EM_SETSEL, 0, -1);
    if (text.empty()) key(VK_BACK);
    else typeText(text);
}

inline bool contains(const std::vector<std::wstring>& texts, const std::wstring& text) {
    for (auto& t : texts)
        if (t == text) return true;
    return false;
}

inline std::wstring cueBanner(HWND edit) {
    wchar_t text[64] = {};
    SendMessageW(edit, EM_GETCUEBANNER, WPARAM(text), 64);
    return text;
}

inline std::vector<std::wstring> listRows(HWND list) {
    std::vector<std::wstring> rows;
    int count = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t text[512] = {};
        LVITEMW item{};
        item.iSubItem = 0;
        item.pszText = text;
        item.cchTextMax = 512;
        SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(i), LPARAM(&item));
        rows.push_back(text);
    }
    return rows;
}

// Keys pressed together and released in reverse order.
inline void chord(std::initializer_list<WORD> keys) {
    std::vector<INPUT> in;
    for (WORD k : keys) {
        INPUT down{};
        down.type = INPUT_KEYBOARD;
        down.ki.wVk = k;
        in.push_back(down);
    }
    for (auto k = std::rbegin(keys); k != std::rend(keys); ++k) {
        INPUT up{};
        up.type = INPUT_KEYBOARD;
        up.ki.wVk = *k;
        up.ki.dwFlags = KEYEVENTF_KEYUP;
        in.push_back(up);
    }
    SendInput(UINT(in.size()), in.data(), sizeof(INPUT));
    settle();
}

// The screen centre of a list-view cell and the cell's text.
inline POINT cellCentre(HWND list, int row, int column) {
    RECT r{};
    r.top = column;
    r.left = LVIR_LABEL;
    SendMessageW(list, LVM_GETSUBITEMRECT, WPARAM(row), LPARAM(&r));
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(list, &p);
    return p;
}

inline std::wstring cellText(HWND list, int row, int column) {
    wchar_t text[128] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 128;
    SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(row), LPARAM(&item));
    return text;
}

inline void answerTexts(const wchar_t* texts) { _wputenv_s(L"KELVRA2_MODAL_TEXTS", texts); }


}  // namespace TestSupport
