/*
 * Runs the separate top-level window of a floating client. Creation builds the window from the
 * stored layout, extends its system menu, and only then hooks up message handling and the render
 * target. From then on messages flow back to the client: size changes redo its layout, paint
 * requests call its procPaint, and moves are recorded in its layout fields.
 */
#include "window/WindowFloating.h"

#include <dwmapi.h>

#include "core/Exception.h"
#include "core/Singleton.h"
#include "window/WindowClient.h"
#include "window/WindowMenu.h"

namespace Window {

WindowFloating::WindowFloating(WindowClient& client) : client_(client) { createWindow(); }

WindowFloating::~WindowFloating() {
    if (HWND main = WindowService::mainWindow()) SetActiveWindow(main);
    if (window_ && IsWindow(window_)) {
        // DestroyWindow sends messages before it returns; clearing the hook pointer first keeps
        // them from an object already in destruction.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

void WindowFloating::createWindow() {
    const ClientLayout& l = client_.layout;
    // Without WS_VISIBLE the window starts hidden. The main window is its owner, so it stays above
    // it and is hidden when the owner is minimized.
    window_ = CreateWindowExW(0, WindowService::kClassName, client_.getTitle().c_str(),
                              WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX, l.x, l.y,
                              l.w, l.h, WindowService::mainWindow(), nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window_) throw System::makeLastErrorException("CreateWindowExW", "Window::WindowFloating::createWindow");
    keepWindowOnScreen(window_);
    WindowClient* client = &client_;
    // The command captures the client and not this object, because docking back may destroy the
    // floating window while the command runs.
    insertSystemMenuItem(L"ウィンドウを統合", [client] { client->setFloating(false); }, 0);
    InsertMenuW(GetSystemMenu(window_, FALSE), 1, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    if (client_.detachMode() == 2) {
        SetWindowLongPtrW(window_, GWL_STYLE, GetWindowLongPtrW(window_, GWL_STYLE) & ~LONG_PTR(WS_CAPTION));
        // A changed frame style takes effect only after SetWindowPos with SWP_FRAMECHANGED; the
        // other flags leave position, size, order and activation alone.
        SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        BOOL dark = TRUE;
        DwmSetWindowAttribute(window_, 20 /* DWMWA_USE_IMMERSIVE_DARK_MODE */, &dark, sizeof dark);
    }
    // The cast fixes which base address is stored, as the class has two bases and the reader gets
    // only a raw number. Messages sent during creation come before this line, so the client size
    // is fetched explicitly below.
    SetWindowLongPtrW(window_, GWLP_USERDATA, LONG_PTR(static_cast<WindowProcHook*>(this)));
    RECT r{};
    GetClientRect(window_, &r);
    width_ = r.right, height_ = r.bottom;
    createRenderTarget(window_);
}

void WindowFloating::insertSystemMenuItem(const std::wstring& text, std::function<void()> command, UINT position) {
    // Commands are never removed, so counting gives unique identifiers: the first is 50000, the
    // third 50002.
    UINT id = kFirstSystemCommand + UINT(systemCommands_.size());
    systemCommands_[id] = std::move(command);
    InsertMenuW(GetSystemMenu(window_, FALSE), position, MF_BYPOSITION | MF_STRING, id, dialogText(text).c_str());
}

LRESULT WindowFloating::procMessage(HWND window, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_SIZE: {
        int32_t width = LOWORD(l), height = HIWORD(l);
        // Only a real change of the client area resizes the target and redoes the layout; a hidden
        // client gets the new target size but no layout.
        if (width != width_ || height != height_) {
            width_ = width, height_ = height;
            resize(width, height);
            if (!client_.isHidden()) client_.updateLayout(true);
        }
        ValidateRect(window, nullptr);
        return 0;
    }
    case WM_PAINT:
        if (!client_.isHidden()) {
            Media::RenderTarget::Scope scope(drawing());
            if (scope) client_.procPaint();
        }
        ValidateRect(window, nullptr);
        return 0;
    case WM_CLOSE:
        // Returning 0 keeps WM_CLOSE from the default procedure, which would destroy the window.
        if (auto* service = System::Singleton<WindowService>::instance()) service->showClient(client_);
        return 0;
    case WM_WINDOWPOSCHANGED: {
        ClientLayout& layout = client_.layout;
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(l);
        // A maximized window sets only the zoom flag, so x, y, w and h keep the normal placement
        // to return to. A minimized one stores nothing, since its position is off the screen.
        if (IsZoomed(window)) {
            layout.zoom = 1;
        } else if (!IsIconic(window)) {
            layout.zoom = 0;
            if (!(pos->flags & SWP_NOMOVE)) layout.x = pos->x, layout.y = pos->y;
            if (!(pos->flags & SWP_NOSIZE)) layout.w = pos->cx, layout.h = pos->cy;
        }
        // This message must go on to the default procedure, which generates WM_SIZE from it;
        // without that the resize case above would not run.
        return DefWindowProcW(window, message, w, l);
    }
    case WM_SYSCOMMAND:
        if (auto it = systemCommands_.find(UINT(w)); it != systemCommands_.end()) {
            auto command = it->second;  // the command may destroy this window
            command();
            return 0;
        }
        return DefWindowProcW(window, message, w, l);
    }
    return WindowService::defaultProcedure(window, message, w, l);
}

}  // namespace Window
