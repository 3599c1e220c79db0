/*
 * Runs one popup list box shared by all callers, with its state in a single file-level object. A
 * caller goes through initialize(), addItem() for each row and then show(); a click or
 * moveSelection() runs the chosen row's command through chooseCurrent(). Losing the focus, Escape
 * or a plain click closes the list, which also drops its rows and commands, so it must be filled
 * again before the next show().
 */
#include "window/ListBox.h"

#include <commctrl.h>

#include <algorithm>
#include <unordered_map>

#include "core/Exception.h"
#include "core/UserInterface.h"
#include "media/StyleResource.h"
#include "window/ToolTips.h"
#include "window/WindowMenu.h"

namespace Window {
namespace {

// The commands are keyed by row index. The list is created without sorting, so new rows go to the
// end and earlier indices stay right.
struct State {
    HWND window = nullptr;
    WNDPROC listProcedure = nullptr;
    bool shown = false;
    const void* owner = nullptr;
    std::unordered_map<int32_t, std::function<void()>> commands;
    int32_t selected = -1;
} state;

int32_t itemCount() { return int32_t(SendMessageW(state.window, LB_GETCOUNT, 0, 0)); }

}  // namespace

void ListBox::initialize() {
    if (!state.window) {
        state.window = CreateWindowExW(0, L"ListBox", nullptr, WS_POPUP | WS_BORDER | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 0, 0, 0, 0,
                                       System::UserInterface::mainWindow(), nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!state.window) throw System::makeLastErrorException("CreateWindowExW", "Window::ListBox::initialize");
        state.listProcedure = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(state.window, GWLP_WNDPROC, LONG_PTR(&ListBox::windowProcedure)));
        // Static because the list box does not take ownership of the font, which must outlive the
        // window's use of it.
        static Resource::GdiFontList fonts;
        SendMessageW(state.window, WM_SETFONT, WPARAM(fonts.normal), FALSE);
    }
    hide();
    // Closing an open list leaves 0 here; -1 means no row is preselected unless addItem() names
    // one.
    state.selected = -1;
}

void ListBox::addItem(const std::wstring& text, std::function<void()> command, bool selected) {
    LRESULT index = SendMessageW(state.window, LB_ADDSTRING, 0, LPARAM(dialogText(text).c_str()));
    if (index < 0) return;
    state.commands[int32_t(index)] = std::move(command);
    if (selected) state.selected = int32_t(index);
}

void ListBox::show(HWND window, int32_t x, int32_t y, int32_t width, int32_t offset, const void* owner) {
    if (state.shown || !state.window) return;
    ToolTips::hide();  // a tooltip would stay over the open list
    state.shown = true;
    state.owner = owner;
    POINT p{x, y};
    ClientToScreen(window, &p);
    RECT main{};
    if (HWND m = System::UserInterface::mainWindow()) GetWindowRect(m, &main);
    int32_t itemHeight = int32_t(SendMessageW(state.window, LB_GETITEMHEIGHT, 0, 0));
    // Ten rows of 20 pixels give 204. A hundred rows under a main window 1200 high are held to 300
    // + 4, and a lower window still allows 256 + 4.
    int32_t height = std::min(itemCount() * itemHeight, std::max<int32_t>((main.bottom - main.top) / 4, 256)) + 4;
    int32_t screenBottom = GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN);
    int32_t top = p.y + offset;
    // A list that would pass the bottom of the virtual screen opens upwards, ending at the given
    // point.
    if (top + height > screenBottom) top = p.y - height;
    SetWindowPos(state.window, HWND_TOP, p.x, top, width, height, SWP_NOACTIVATE);
    SendMessageW(state.window, LB_SETCURSEL, WPARAM(state.selected), 0);
    SendMessageW(state.window, LB_SETTOPINDEX, WPARAM(std::max(state.selected, 0)), 0);
    ShowWindow(state.window, SW_SHOW);
    UpdateWindow(state.window);
    SetFocus(state.window);
}

void ListBox::hide() {
    if (!state.shown) return;
    // Cleared first, because hiding the focused window sends WM_KILLFOCUS, which calls hide()
    // again; that inner call then returns at once.
    state.shown = false;
    ShowWindow(state.window, SW_HIDE);
    SendMessageW(state.window, LB_RESETCONTENT, 0, 0);
    state.commands.clear();
    state.selected = 0;
}

void ListBox::chooseCurrent() {
    if (!state.shown) return;
    int32_t index = int32_t(SendMessageW(state.window, LB_GETCURSEL, 0, 0));
    if (index < 0) return;
    state.selected = index;
    auto it = state.commands.find(index);
    if (it == state.commands.end() || !it->second) return;
    auto command = it->second;  // the command may close the list
    command();
}

void ListBox::moveSelection(int32_t delta) {
    int32_t count = itemCount();
    if (count <= 0) return;
    int32_t current = int32_t(SendMessageW(state.window, LB_GETCURSEL, 0, 0));
    // In a list of five, moving by 1 from row 4 stays on 4, and its command runs again. With no
    // current row, either direction starts at row 0.
    int32_t next = current < 0 ? 0 : std::clamp(current + delta, 0, count - 1);
    SendMessageW(state.window, LB_SETCURSEL, WPARAM(next), 0);
    chooseCurrent();
}

bool ListBox::shown() { return state.shown; }
const void* ListBox::owner() { return state.owner; }
int32_t ListBox::selectedIndex() { return state.selected; }
HWND ListBox::window() { return state.window; }

LRESULT CALLBACK ListBox::windowProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_KEYDOWN:
        if (w == VK_ESCAPE) hide();
        break;
    case WM_MOUSEMOVE: {
        POINT p{short(LOWORD(l)), short(HIWORD(l))};
        // LBItemFromPt expects screen coordinates. The row under the pointer becomes current here,
        // and a click then chooses it.
        ClientToScreen(window, &p);
        int index = LBItemFromPt(window, p, FALSE);
        if (index >= 0) SendMessageW(window, LB_SETCURSEL, WPARAM(index), 0);
        return 0;
    }
    case WM_LBUTTONDOWN:
        chooseCurrent();
        // With Ctrl held the list stays open after the command, and the click goes on to the list
        // box's own procedure.
        if (w & MK_CONTROL) break;
        hide();
        return 0;
    case WM_KILLFOCUS:
        hide();
        break;
    case WM_MOUSEWHEEL: {
        int32_t top = int32_t(SendMessageW(window, LB_GETTOPINDEX, 0, 0));
        int32_t next = GET_WHEEL_DELTA_WPARAM(w) < 0 ? top + 2 : std::max(0, top - 2);
        SendMessageW(window, LB_SETTOPINDEX, WPARAM(next), 0);
        return 0;
    }
    }
    return CallWindowProcW(state.listProcedure, window, message, w, l);
}

}  // namespace Window
