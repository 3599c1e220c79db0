/*
 * Runs the main window: its message loop, its window procedure, the dock of client windows and the
 * footer. The window procedure finds its target object in the window's user data and passes a
 * message through the input lock, the popup list and the mouse service before the object's
 * procMessage sees it. A size change or a layout request ends in relayoutClients, which normalises
 * the dock, places the visible clients and paints. The registry knows clients by section whether
 * docked or floating, while dock_.docked holds the docked ones only. Handler exceptions are stored
 * and rethrown by the message loop.
 */
#include "window/WindowService.h"

#include <commctrl.h>
#include <imm.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/EventService.h"
#include "core/Exception.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "core/UserInterface.h"
#include "core/WindowMouseService.h"
#include "project/EditService.h"
#include "core/SettingService.h"
#include "render/RenderService.h"
#include "media/Direct2DService.h"
#include "window/DropTarget.h"
#include "window/ListBox.h"
#include "window/NotifyIcon.h"
#include "window/Shortcut.h"
#include "window/ToolTips.h"
#include "window/WindowClient.h"
#include "window/WindowFloating.h"
#include "window/WindowGroupTab.h"

namespace Window {
namespace {

// An exception of a handler, carried out of the window procedure to the message loop so it
// never unwinds through the system's dispatch code.
std::exception_ptr pending;

// The exchange empties the slot before throwing, so the same exception is not raised again after
// the next message.
void rethrowPending() {
    if (pending) std::rethrow_exception(std::exchange(pending, nullptr));
}

// The window service as the user interface of the areas below it.
class Host : public System::UserInterfaceHost {
public:
    explicit Host(WindowService& service) : service_(service) {}
    HWND mainWindow() override { return WindowService::mainWindow(); }
    void setProgress(const std::wstring& text, const wchar_t* detail, double ratio) override {
        WindowFooter::setProgress(text, detail, ratio);
    }
    void setInputEnabled(bool enabled, InputHook hook) override { service_.setInputEnabled(enabled, std::move(hook)); }
    void addWaitHandle(HANDLE handle, std::function<void()> callback) override {
        service_.addWaitHandle(handle, std::move(callback));
    }
    void removeWaitHandle(HANDLE handle) override { service_.removeWaitHandle(handle); }
    // The main window and the floating ones stay disabled for as long as the caller holds this
    // pointer. shared_ptr<void> still runs the ModalLock destructor, because the deleter is fixed
    // at creation.
    std::shared_ptr<void> modalLock() override { return std::make_shared<ModalLock>(); }
    void showCompletionNotice() override {
        try {
            NotifyIcon::showBalloon();
        } catch (const std::exception& e) {
            System::Log::warn("Window::NotifyIcon::showBalloon", "%s", e.what());
        }
    }

private:
    WindowService& service_;
};

WindowMouseService* mouseService() { return System::Singleton<WindowMouseService>::instance(); }

// What is swallowed while input is disabled: closing, keys, menu commands, mouse and file drags.
// Other messages such as WM_PAINT, WM_SIZE and WM_USER still get through, so the window keeps
// painting and queued commands run.
bool isInputMessage(UINT message) {
    return message == WM_CLOSE || (message >= WM_KEYFIRST && message <= WM_KEYLAST) || message == WM_COMMAND ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WindowMouseService::kFilesDragOver && message <= WindowMouseService::kFilesDragLeave);
}

}  // namespace

// Moves the window only when no part of it lies on the virtual screen; a partly visible window
// stays where it is. On a screen from 0 to 1920, a window 800 wide at x = 2500 goes to
// min(max(2500, 0), 1920 - 800) = 1120.
void keepWindowOnScreen(HWND window) {
    RECT r;
    if (!GetWindowRect(window, &r)) return;
    RECT screen{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN), 0, 0};
    screen.right = screen.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    screen.bottom = screen.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
    RECT overlap;
    if (IntersectRect(&overlap, &r, &screen)) return;
    int32_t width = r.right - r.left, height = r.bottom - r.top;
    int32_t left = std::min<int32_t>(std::max(r.left, screen.left), screen.right - width);
    int32_t top = std::min<int32_t>(std::max(r.top, screen.top), screen.bottom - height);
    SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The order matters: the saved position and size are loaded before the window is created with
// them, and the menu exists before createWindowManager attaches it. The hooks and the host come
// last, when there is a window for them to work on.
WindowService::WindowService()
    : WindowMouse(nullptr, area_, 0), instance_(GetModuleHandleW(nullptr)), uiThread_(GetCurrentThreadId()) {
    config_.add("x", &x, 0).add("y", &y, 0).add("w", &w, 1280).add("h", &h, 720).add("zoom", &zoom, 0);
    config_.loadUser();
    menu_ = std::make_unique<WindowMenuManager>();
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
    if (!InitCommonControlsEx(&controls))
        throw System::makeLastErrorException("InitCommonControlsEx", "Window::WindowService::WindowService");
    registerClass();
    createWindowManager();
    if (auto* shortcuts = System::Singleton<Shortcut>::instance()) {
        shortcuts->runMenuCommand = [this](UINT id) { return menu_->runCommand(id); };
        if (auto* mouse = mouseService()) mouse->shortcutHook = [shortcuts](UINT key) { return shortcuts->processShortcut(key); };
    }
    Event::EventService::setCommandWindow(window_);
    if (auto* events = System::Singleton<Event::EventService>::instance())
        events->setCommandHook(Event::EventService::kCommandUpdateLayout, [this](LPARAM) { updateLayout(); });
    host_ = std::make_unique<Host>(*this);
    System::UserInterface::install(host_.get());
}

WindowService::~WindowService() {
    // The host, the layout hook and the menu callback lead back into this object, so they are
    // taken out before its members go away.
    System::UserInterface::install(nullptr);
    if (auto* events = System::Singleton<Event::EventService>::instance())
        events->setCommandHook(Event::EventService::kCommandUpdateLayout, nullptr);
    if (auto* shortcuts = System::Singleton<Shortcut>::instance()) shortcuts->runMenuCommand = nullptr;
    Event::EventService::setCommandWindow(nullptr);
    if (window_ && IsWindow(window_) && !Edit::recovering && !Edit::restarting && !Event::EventService::restartRequested) {
        // Without user data the messages of DestroyWindow go to the static defaultProcedure
        // instead of procMessage on an object that is being destroyed.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

// Null as long as there is no service instance. defaultProcedure relies on this while the main
// window itself is being created.
HWND WindowService::mainWindow() {
    auto* service = System::Singleton<WindowService>::instance();
    return service ? service->window_ : nullptr;
}

void WindowService::registerClass() {
    WNDCLASSEXW wc{sizeof wc};
    wc.lpfnWndProc = &WindowService::windowProcedure;
    wc.hInstance = instance_;
    wc.hIcon = LoadIconW(instance_, MAKEINTRESOURCEW(107));
    wc.lpszClassName = kClassName;
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw System::makeLastErrorException("RegisterClassExW", "Window::WindowService::registerClass");
}

void WindowService::createWindowManager() {
    // No user data is set yet, so messages sent during creation run defaultProcedure. If its
    // WM_CREATE handling throws, creation fails and the stored exception is rethrown below in
    // preference to the less precise last-error one.
    window_ = CreateWindowExW(0, kClassName, title_.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, x, y, w, h,
                              nullptr, nullptr, instance_, nullptr);
    if (!window_) {
        rethrowPending();
        throw System::makeLastErrorException("CreateWindowExW", "Window::WindowService::createWindowManager");
    }
    setWindow(window_);
    // The cast to WindowProcHook comes before the conversion to an integer because windowProcedure
    // reads the value back as that type, and a base class can lie at another address than the
    // object. From here on procMessage receives the messages.
    SetWindowLongPtrW(window_, GWLP_USERDATA, LONG_PTR(static_cast<WindowProcHook*>(this)));
    keepWindowOnScreen(window_);
    if (auto* mouse = mouseService()) {
        mouse->bindWindow(window_);
        mouse->hideToolTipOnMove = &ToolTips::hideOnMove;
        mouse->hideToolTip = &ToolTips::hide;
        mouse->hideToolTipOfCause = &ToolTips::hideUntimed;
    }
    // Detaches the input method from the main window, so keys pressed there are not taken for text
    // composition.
    ImmAssociateContext(window_, nullptr);
    if (!headless) target_.createRenderTarget(window_);
    menu_->setWindowMenu(window_);
    if (headless) return;
    ShowWindow(window_, zoom ? SW_SHOWMAXIMIZED : SW_SHOW);
    UpdateWindow(window_);
}

void WindowService::setTitle(const std::wstring& text) {
    std::wstring next = text.empty() ? std::wstring(kTitle) : text;
    if (next == title_) return;
    title_ = next;
    SetWindowTextW(window_, title_.c_str());
}

// Without wait handles a plain GetMessageW loop is enough. With them the thread waits for handles
// and messages together. The choice is made anew on each pass, so handles added or removed by a
// message or callback count from the next wait. Both branches return on WM_QUIT.
void WindowService::processMessage() {
    MSG msg;
    for (;;) {
        if (waitHandles_.empty()) {
            BOOL got = GetMessageW(&msg, nullptr, 0, 0);
            if (got == 0) return;
            if (got < 0) throw System::makeLastErrorException("GetMessageW", "Window::WindowService::processMessage");
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            rethrowPending();
            continue;
        }
        // Copies: a callback may add or remove handles, its own included.
        std::vector<HANDLE> handles;
        std::vector<std::function<void()>> callbacks;
        for (const auto& [handle, callback] : waitHandles_) {
            handles.push_back(handle);
            callbacks.push_back(callback);
        }
        // MWMO_INPUTAVAILABLE: messages already in the queue (seen by an earlier peek) also end the
        // wait, so a posted quit or command is never left waiting for the next input.
        DWORD r = MsgWaitForMultipleObjectsEx(DWORD(handles.size()), handles.data(), INFINITE,
                                              QS_ALLINPUT | QS_POINTER | QS_TOUCH, MWMO_INPUTAVAILABLE);
        // Windows allows at most 63 handles next to the message queue in this wait. More make the
        // call fail and end up here.
        if (r == WAIT_FAILED)
            throw System::makeLastErrorException("MsgWaitForMultipleObjects", "Window::WindowService::processMessage");
        // With two handles, results 0 and 1 are indexes into callbacks and 2 means that messages
        // are waiting. One signalled handle is served per pass, and then the copies are made
        // again.
        if (r == WAIT_OBJECT_0 + handles.size()) {
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) return;
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
                rethrowPending();
            }
        } else if (r < WAIT_OBJECT_0 + handles.size()) {
            if (callbacks[r - WAIT_OBJECT_0]) callbacks[r - WAIT_OBJECT_0]();
        }
    }
}

// Not counted: one call that enables input undoes any number of calls that disabled it. A second
// disabling call changes nothing, and its hook is dropped in favour of the first.
void WindowService::setInputEnabled(bool enabled, InputHook hook) {
    if (enabled == inputEnabled_) return;
    inputEnabled_ = enabled;
    inputHook_ = enabled ? nullptr : std::move(hook);
    menu_->setTopMenusEnabled(enabled);
}

// A handle that is already registered keeps its first callback. The service does not close
// handles; removeWaitHandle merely forgets them.
void WindowService::addWaitHandle(HANDLE handle, std::function<void()> callback) {
    waitHandles_.try_emplace(handle, std::move(callback));
}

void WindowService::removeWaitHandle(HANDLE handle) { waitHandles_.erase(handle); }

// A window without user data gets the default treatment. For the others the order decides who
// wins: the input lock first, then an open popup list, then the mouse service, and the window's
// own procMessage only for what is left. Only the first pending exception is kept, since later
// ones are often its consequence.
LRESULT CALLBACK WindowService::windowProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    auto* hook = reinterpret_cast<WindowProcHook*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!hook) {
        try {
            return defaultProcedure(window, message, w, l);
        } catch (...) {
            if (!pending) pending = std::current_exception();
            // A result of -1 for WM_CREATE makes CreateWindowExW fail, which is how
            // createWindowManager learns of the exception.
            return message == WM_CREATE ? -1 : 0;
        }
    }
    try {
        auto* service = System::Singleton<WindowService>::instance();
        if (service && !service->inputEnabled_) {
            if (service->inputHook_) {
                // Called through a copy, because a hook that enables input again clears inputHook_
                // while it is still running. The hook sees all messages, and those it declines
                // still meet the input filter.
                auto inputHook = service->inputHook_;
                if (inputHook(window, message, w, l)) return 0;
            }
            if (isInputMessage(message)) return 0;
        }
        if (ListBox::shown()) {
            if (message == WM_LBUTTONDOWN) {
                // The press that closes the list goes no further than the system's default
                // handling, so it does not also act on the client below it.
                ListBox::hide();
                return DefWindowProcW(window, message, w, l);
            }
            if (message == WM_RBUTTONDOWN || message == WM_CONTEXTMENU) return DefWindowProcW(window, message, w, l);
        }
        if (auto* mouse = mouseService(); mouse && mouse->dispatchMessage(window, message, w, l)) return 0;
        return hook->procMessage(window, message, w, l);
    } catch (...) {
        if (!pending) pending = std::current_exception();
        return 0;
    }
}

LRESULT WindowService::defaultProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_CREATE:
        DropTarget::Register(window);
        return 0;
    case WM_DESTROY: {
        DropTarget::Revoke(window);
        HWND main = mainWindow();
        // Ends the message loop when the main window goes, or when there is no service or main
        // window left. Destroying another window while the main one lives, such as a floating one,
        // does not quit.
        if (!System::Singleton<WindowService>::instance() || window == main || !main) PostQuitMessage(0);
        return 0;
    }
    case WM_ENTERMENULOOP:
        ToolTips::hide();
        break;
    case WM_MOUSEACTIVATE:
        // The click that takes the activation away from the popup list is not delivered.
        if (ListBox::window() && GetActiveWindow() == ListBox::window()) return MA_ACTIVATEANDEAT;
        break;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(l);
        HWND main = mainWindow();
        // This message arrives during window creation before the handle is known, so a null main
        // is taken for the main window being created and gets its larger minimum.
        int32_t minimum = (!main || window == main) ? 256 : 128;
        info->ptMinTrackSize = {minimum, minimum};
        break;
    }
    }
    return DefWindowProcW(window, message, w, l);
}

LRESULT WindowService::procMessage(HWND window, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_SIZE:
        resizeLayout(LOWORD(l), HIWORD(l));
        return 0;
    case WM_PAINT:
        paint();
        // Painting goes through the render target without BeginPaint. Unless the area is validated
        // here, the system would keep sending WM_PAINT.
        ValidateRect(window, nullptr);
        return 0;
    case WM_CLOSE:
        if (auto* edit = System::Singleton<Edit::EditService>::instance(); edit && !edit->confirmSaveProject()) return 0;
        return defaultProcedure(window, message, w, l);
    case WM_WINDOWPOSCHANGED: {
        if (!IsIconic(window)) {
            const auto* pos = reinterpret_cast<const WINDOWPOS*>(l);
            if (IsZoomed(window)) {
                zoom = 1;
            } else {
                zoom = 0;
                if (!(pos->flags & SWP_NOMOVE)) x = pos->x, y = pos->y;
                if (!(pos->flags & SWP_NOSIZE)) w = pos->cx, h = pos->cy;
            }
        }
        // The default handling of this message is what sends WM_SIZE and WM_MOVE. Without it
        // resizeLayout would not hear of a new size.
        return DefWindowProcW(window, message, w, l);
    }
    case WM_COMMAND:
        // A control puts its handle in l, so zero means a menu item. Its identifier is the low
        // word, which is why RootMenu stops at 65535.
        if (l == 0) menu_->runCommand(LOWORD(w));
        return 0;
    case WM_INITMENUPOPUP:
        ToolTips::hide();  // a tooltip would stay over the open menu
        menu_->initMenuPopup();
        return 0;
    case WM_USER:
        if (auto* events = System::Singleton<Event::EventService>::instance()) events->processEventCommandMessage(w, l);
        return 0;
    }
    return defaultProcedure(window, message, w, l);
}

// ---- the dock

void WindowService::registerClient(WindowClient* client) {
    // The ordinal is the number of entries before the insertion, so the first section gets 0. A
    // section seen before keeps its entry and ordinal and only has its client pointer replaced, so
    // reopening a window does not change its place in registeredKeys.
    auto [it, added] = registry_.try_emplace(client->section(), ClientReference{registry_.size(), client});
    if (!added) it->second.client = client;
    if (!client->layout.floating) dock_.docked.push_back(client);
}

// The entry stays with a null client so that its ordinal survives and later ones remain unique. It
// is cleared only if it still points to this client, since a newer one may have registered under
// the same section. The dock lists drop the pointer too, or layout and painting would use a dead
// client.
void WindowService::unregisterClient(WindowClient* client) {
    if (auto it = registry_.find(client->section()); it != registry_.end() && it->second.client == client)
        it->second.client = nullptr;
    std::erase(dock_.docked, client);
    std::erase(dock_.dragList, client);
}

WindowClient* WindowService::findClient(const std::string& key) const {
    auto it = registry_.find(key);
    return it == registry_.end() ? nullptr : it->second.client;
}

std::vector<WindowClient*> WindowService::registeredClients() const {
    std::vector<WindowClient*> clients;
    for (const auto& [title, reference] : registry_)
        if (reference.client) clients.push_back(reference.client);
    return clients;
}

std::vector<std::string> WindowService::registeredKeys() const {
    std::vector<std::pair<size_t, std::string>> alive;
    for (const auto& [key, reference] : registry_)
        if (reference.client) alive.emplace_back(reference.ordinal, key);
    std::sort(alive.begin(), alive.end());
    std::vector<std::string> keys;
    for (auto& [ordinal, key] : alive) keys.push_back(std::move(key));
    return keys;
}

void WindowService::resizeLayout(int32_t width, int32_t height) {
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    target_.resize(width, height);
    area_ = {0, 0, width, height};
    readStyle();
    // The dock counts one separator after every window, so its size includes one that falls past
    // the edge. For a client area of 1280 by 720, separators of 5 and a footer of 24, W is 1280 +
    // 5 - 2 = 1283 and H is 720 + 5 - 24 = 701.
    dock_.S = separatorSize_;
    dock_.W = width + separatorSize_ - 2;
    dock_.H = height + separatorSize_ - footerHeight_;
    Media::RenderTarget::Scope scope(target_.drawing());
    relayoutClients();
    ValidateRect(window_, nullptr);
}

void WindowService::updateLayout() {
    RECT r{};
    GetClientRect(window_, &r);
    // Makes the stored size differ from the real one, as resizeLayout would otherwise return early
    // and skip the new layout and the reread style.
    width_ = -1;
    resizeLayout(r.right, r.bottom);
    for (const auto& [title, reference] : registry_) {
        WindowFloating* floating = reference.client ? reference.client->floatingWindow() : nullptr;
        if (!floating) continue;
        if (reference.client->isHidden()) {
            ShowWindow(floating->window(), SW_HIDE);
            continue;
        }
        if (!IsWindowVisible(floating->window())) ShowWindow(floating->window(), SW_SHOWNA);
        Media::RenderTarget::Scope scope(floating->drawing());
        reference.client->updateLayout(true);
    }
}

// Shared by resizing, layout requests and separator drags. normalize has to come first, since the
// clients take their rectangles from the dock. The loop runs over a copy, so a client that docks
// or undocks during its layout call cannot invalidate the iteration.
void WindowService::relayoutClients() {
    dock_.normalize();
    for (WindowClient* client : std::vector<WindowClient*>(dock_.docked)) {
        if (client->isHidden()) continue;
        client->updateLayout(true);
        if (WindowGroupTab* tab = client->groupTab()) tab->container().updateChildLayout();
    }
    paint();
    // A window hidden or moved from under the pointer ends its hover and the hover's tooltip.
    if (auto* mouse = mouseService()) mouse->refreshHover();
}

void WindowService::readStyle() {
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    if (!settings) return;
    auto layout = settings->styleConfig().getSection("Layout");
    separatorSize_ = layout.findValue("WindowSeparatorSize").toIntOr(5);
    footerHeight_ = layout.findValue("FooterHeight").toIntOr(24);
}

// The order is the stacking order: clients first, separators and borders over them last. The three
// later steps are tried one by one, so a failure in the footer does not cost the separators.
void WindowService::paint() {
    Media::RenderTarget::Scope scope(target_.drawing());
    if (!scope) return;
    paintClients();
    // A colour missing from the style file fails its brush; a later paint tries again.
    for (void (WindowService::*step)() : {&WindowService::paintEmptyFrame, &WindowService::paintFooter,
                                          &WindowService::paintSeparators}) {
        try {
            (this->*step)();
        } catch (const std::exception& e) {
            System::Log::warn("Window::WindowService::paint", "%s", e.what());
        }
    }
}

void WindowService::paintClients() {
    for (WindowClient* client : std::vector<WindowClient*>(dock_.docked)) {
        if (client->isHidden()) continue;
        client->procPaint();
        if (WindowGroupTab* tab = client->groupTab()) {
            try {
                tab->control().procPaint();
            } catch (const std::exception& e) {
                System::Log::warn("Window::WindowService::paint", "%s", e.what());
            }
        }
    }
}

void WindowService::paintEmptyFrame() {
    for (WindowClient* client : dock_.docked)
        if (!client->isHidden()) return;
    Media::RenderTarget& d = target_.drawing();
    float W = float(dock_.W), H = float(dock_.H), S = float(dock_.S);
    // Drawn only when no docked client is visible. With W = 1283, H = 701 and S = 5 the fill is
    // 1279 wide from x = 1, up to the right edge at 1280, and 696 high, which is where the footer
    // begins in a window 720 high.
    d.fillRect(target_.brushes().brush("Background"), 1, 0, W - S + 1, H - S);
    d.drawRect(target_.brushes().brush("WindowBorder"), 0, -1, W - S + 2, H - S + 1);
}

void WindowService::paintSeparators() {
    Media::RenderTarget& d = target_.drawing();
    auto* mouse = mouseService();
    bool dragging = mouse && mouse->captureReceiver() == this;
    for (WindowClient* client : dock_.docked) {
        if (client->isHidden()) continue;
        const Rect& r = client->rect();
        int32_t g = client->groupTabHeight();
        // Separators are drawn only between windows. With S = 5 and W = 1283, a window ending at x
        // = 600 gets one since 605 is below 1283, while one ending at 1278 reaches the edge and
        // gets none. The tab strip lies above the client rectangle, hence the offset by g.
        if (r.x + r.w + dock_.S < dock_.W)
            d.fillRect(target_.brushes().brush("WindowSeparator"), float(r.x + r.w), float(r.y - g), float(dock_.S),
                       float(r.h + g));
        if (r.y + r.h + dock_.S < dock_.H)
            d.fillRect(target_.brushes().brush("WindowSeparator"), float(r.x), float(r.y + r.h), float(r.w + dock_.S),
                       float(dock_.S));
    }
    // Borders need a second pass, because a separator drawn later in a single pass could cover the
    // border of a window already finished.
    for (WindowClient* client : dock_.docked) {
        if (client->isHidden()) continue;
        const Rect& r = client->rect();
        int32_t g = client->groupTabHeight();
        bool focus = dragging && std::find(dock_.dragList.begin(), dock_.dragList.end(), client) != dock_.dragList.end();
        d.drawRect(target_.brushes().brush(focus ? "BorderFocus" : "WindowBorder"), float(r.x - 1), float(r.y - g - 1),
                   float(r.w + 2), float(r.h + g + 2));
    }
}

void WindowService::paintFooter() {
    Media::RenderTarget& d = target_.drawing();
    StyleBrushList& brushes = target_.brushes();
    float width = float(width_), height = float(footerHeight_), top = float(height_ - footerHeight_);
    const std::wstring& progress = WindowFooter::progressText();
    if (progress.empty()) {
        d.fillRect(brushes.brush("Footer"), 0, top, width, height);
    } else {
        d.fillRect(brushes.brush("FooterProgress", 0), 0, top, width, height);
        if (WindowFooter::progressRatio() > 0)
            d.fillRect(brushes.brush("FooterProgress", 1), 0, top, width * WindowFooter::progressRatio(), height);
    }
    float margin = height / 3;
    IDWriteTextFormat* format = target_.textFormat();
    format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
    float rightEdge = width;
    if (!WindowFooter::rightText().empty()) {
        format->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_TRAILING);
        d.drawText(format, WindowFooter::rightText(), brushes.brush("Text"), 0, top, width - margin, height);
        rightEdge = width - margin - textWidth(WindowFooter::rightText());
    }
    format->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
    const std::wstring& left = progress.empty() ? WindowFooter::leftText() : progress;
    // Keeps the left text clear of the right one. At width 1280 and margin 8, a right text 100
    // wide starts at 1172, so the left text gets min(1280, 1164) - 8 = 1156 and ends at 1164, one
    // margin before it. In a narrow window the result stops at 0.
    float clip = std::max(0.0f, std::min(width, rightEdge - margin) - margin);
    if (!left.empty()) d.drawText(format, left, brushes.brush("Text"), margin, top, clip, height);
}

// The layout box is 65536 wide so that footer text does not wrap and the result is its length on
// one line. Without DirectWrite, or when the layout fails, 13 per character is assumed: 4
// characters give 52.
float WindowService::textWidth(const std::wstring& text) {
    Microsoft::WRL::ComPtr<IDWriteTextLayout> layout;
    IDWriteFactory* dwrite = nullptr;
    if (auto* d2d = System::Singleton<Media::Direct2DService>::instance()) dwrite = d2d->writeFactory();
    if (!dwrite || FAILED(dwrite->CreateTextLayout(text.c_str(), UINT32(text.size()), target_.textFormat(), 65536.0f,
                                                    65536.0f, &layout)))
        return float(text.size()) * 13.0f;
    DWRITE_TEXT_METRICS metrics{};
    layout->GetMetrics(&metrics);
    return std::ceil(metrics.widthIncludingTrailingWhitespace);
}

// Toggles the client. Room in the dock is settled before the visibility flips, so makeRoomInArea
// and giveBackRoom run while the client still has its old state. A floating client takes no room
// and skips that part. Hiding a grouped client gives nothing back, since the group keeps its
// place.
void WindowService::showClient(WindowClient& client) {
    bool show = client.isHidden();
    if (!client.floatingWindow()) {
        if (show && client.layout.group) {
            takeGroupPlace(client);
        } else if (show) {
            dock_.makeRoomInArea(client);
        } else if (!client.layout.group) {
            dock_.giveBackRoom(client);
        } else {
            // The member shown next takes the same place.
            for (WindowClient* member : groupMembers(client.layout.area)) {
                if (!member->isHidden()) continue;
                ClientLayout& l = member->layout;
                l.left = client.layout.left, l.top = client.layout.top;
                l.right = client.layout.right, l.bottom = client.layout.bottom;
            }
        }
    }
    client.setVisible(show);
    updateLayout();
    // A floating window shown on request comes up in front, where the keys go.
    if (show && client.floatingWindow()) SetForegroundWindow(client.floatingWindow()->window());
}

std::vector<WindowClient*> WindowService::groupMembers(int32_t area) const {
    std::vector<WindowClient*> members;
    for (WindowClient* c : dock_.docked)
        if (c->layout.group != 0 && c->layout.area == area) members.push_back(c);
    return members;
}

// Copies the edges of the visible member and hides it, so the dock does not change shape. If no
// other member is visible there is no place to inherit, and room is made as for an ungrouped
// client.
void WindowService::takeGroupPlace(WindowClient& client) {
    bool took = false;
    for (WindowClient* member : groupMembers(client.layout.area)) {
        if (member == &client || member->isHidden()) continue;
        ClientLayout& l = client.layout;
        l.left = member->layout.left, l.top = member->layout.top;
        l.right = member->layout.right, l.bottom = member->layout.bottom;
        member->setVisible(false);
        took = true;
    }
    if (!took) dock_.makeRoomInArea(client);
}

void WindowService::setGrouping(WindowClient& client, bool grouped) {
    if (grouped) {
        // The large step puts a new member behind the existing ones until sortGroup renumbers
        // them: joining members 1, 2 and 3 with 10000, it comes out as 4.
        client.layout.group += 10000;
    } else {
        client.layout.group = 0;
        // A client that leaves the group while hidden behind another member is shown, as it no
        // longer has a tab to bring it back.
        if (client.isHidden()) client.layout.hide = 0;
    }
    auto members = groupMembers(client.layout.area);
    bool anyVisible = false;
    for (WindowClient* member : members) {
        if (grouped && member == &client) member->layout.hide = 0;
        else if (grouped && !member->isHidden()) member->setVisible(false);
        anyVisible = anyVisible || !member->isHidden();
    }
    // If the visible member has just left the group, the rest would have no shown window and thus
    // no tab strip, so the first one in docking order is shown.
    if (!anyVisible && !members.empty()) members.front()->layout.hide = 0;
    updateLayout();
}

// ---- separators

void WindowService::procMouseMove(int32_t px, int32_t py) {
    if (!dock_.hitTestSeparator(px, py)) return;
    if (auto* mouse = mouseService()) mouse->setCursor(dock_.vertical ? WindowMouseService::Cursor::SizeWE
                                                                      : WindowMouseService::Cursor::SizeNS);
    dock_.endDrag();
}

void WindowService::procLButtonDown(int32_t px, int32_t py) {
    if (!dock_.pressSeparator(px, py)) return;
    // Capture begins before the repaint because paintSeparators highlights the dragged windows
    // only while this object holds the capture.
    if (auto* mouse = mouseService())
        mouse->beginCapture(px, py, dock_.vertical ? WindowMouseService::Cursor::SizeWE
                                                   : WindowMouseService::Cursor::SizeNS);
    paint();
}

// The cursor is chosen from the direction before drag runs, and the result then decides the rest.
// A blocked drag changes only the cursor. After a swap the drag origin moves to the point the dock
// gives, so that later distances are measured from the new arrangement. A cancelled drag releases
// the capture and lays the windows out again.
void WindowService::procMouseDrag(int32_t dx, int32_t dy) {
    auto* mouse = mouseService();
    using Cursor = WindowMouseService::Cursor;
    Cursor resize = dock_.vertical ? Cursor::SizeWE : Cursor::SizeNS;
    switch (dock_.drag(dx, dy)) {
    case DockLayout::DragResult::Moved:
        if (mouse) mouse->setCursor(resize);
        relayoutClients();
        break;
    case DockLayout::DragResult::Blocked:
        if (mouse) mouse->setCursor(dock_.vertical ? Cursor::System32653 : Cursor::System32652);
        break;
    case DockLayout::DragResult::Swapped:
        if (mouse) mouse->moveDragOrigin(dock_.continueX, dock_.continueY);
        relayoutClients();
        break;
    case DockLayout::DragResult::Cancelled:
        if (mouse) mouse->cancelCapture();
        relayoutClients();
        break;
    case DockLayout::DragResult::None:
        if (mouse) mouse->setCursor(resize);
        break;
    }
}

void WindowService::procCaptureEnd() {
    dock_.endDrag();
    paint();
}

// ---- the placement menu

void WindowService::moveInArea(WindowClient& client, int step) {
    auto sorted = dock_.sortedAreaClients(client.layout.area);
    auto it = std::find(sorted.begin(), sorted.end(), &client);
    if (it == sorted.end()) return;
    size_t k = size_t(it - sorted.begin());
    // Windows in areas 0 and 1 are stacked vertically, so edges 1 and 3, top and bottom, are the
    // ones that move; the other areas run from left to right along edges 0 and 2.
    bool alongY = client.layout.area == 0 || client.layout.area == 1;
    int s0 = alongY ? 1 : 0, s1 = alongY ? 3 : 2;
    auto swapRects = [](ClientLayout& a, ClientLayout& b) {
        std::swap(a.left, b.left), std::swap(a.top, b.top), std::swap(a.right, b.right), std::swap(a.bottom, b.bottom);
    };
    if (step == -1 && k > 0) swapRects(client.layout, sorted[k - 1]->layout);
    if (step == 1 && k + 1 < sorted.size()) swapRects(client.layout, sorted[k + 1]->layout);
    if (step == -2 || step == 2) {
        // Moving to an end shifts the windows passed over by the client's length. With windows at
        // 0-100, 100-250 and 250-300, moving the third to the front puts the first two at 50-150
        // and 150-300 and the third at 0-50. The box is measured before the shifting, which would
        // otherwise distort it.
        FRect box = dock_.bounds([&](const WindowClient& c) { return c.layout.area == client.layout.area; });
        float length = client.layout.edge(s1) - client.layout.edge(s0);
        float start = client.layout.edge(s0);
        for (WindowClient* other : sorted) {
            if (other == &client) continue;
            bool before = other->layout.edge(s0) < start;
            if (step == -2 && before) other->layout.edge(s0) += length, other->layout.edge(s1) += length;
            if (step == 2 && !before) other->layout.edge(s0) -= length, other->layout.edge(s1) -= length;
        }
        float boxStart = alongY ? box.top : box.left, boxEnd = alongY ? box.bottom : box.right;
        client.layout.edge(s0) = step == -2 ? boxStart : boxEnd - length;
        client.layout.edge(s1) = client.layout.edge(s0) + length;
    }
    dock_.normalize();
    updateLayout();
}

void WindowService::addAreaItems(WindowClient& client, MenuBase& menu) {
    static const wchar_t* const areas[] = {L"左側エリア", L"右側エリア", L"上側エリア", L"下側エリア", L"中央エリア"};
    for (int32_t area = 0; area < 5; ++area) {
        MenuItem item = menu.insertItem(areas[area], [&client, area] { client.setArea(area); });
        MenuBase::setRadioCheckType(item);
        if (client.layout.area == area) CheckMenuItem(item.menu, item.id, MF_BYCOMMAND | MF_CHECKED);
    }
}

void WindowService::addMoveMenu(WindowClient& client, MenuBase& menu) {
    MenuBase move(menu, L"ウィンドウの移動");
    auto sorted = dock_.sortedAreaClients(client.layout.area);
    size_t n = sorted.size();
    // With three windows the first (k = 0) has both upward moves greyed and the last (k = 2) both
    // downward ones; a window alone in its area has all four greyed.
    size_t k = size_t(std::find(sorted.begin(), sorted.end(), &client) - sorted.begin());
    struct Move {
        const wchar_t* text;
        int step;
        bool greyed;
    } moves[] = {{L"先頭に移動", -2, n <= 1 || k == 0},
                 {L"上に移動", -1, n <= 1 || k == 0},
                 {L"下に移動", 1, n <= 1 || k + 1 >= n},
                 {L"最後に移動", 2, n <= 1 || k + 1 >= n}};
    for (const Move& m : moves) {
        MenuItem item = move.insertItem(m.text, [this, &client, step = m.step] { moveInArea(client, step); });
        if (m.greyed) EnableMenuItem(item.menu, item.id, MF_BYCOMMAND | MF_GRAYED);
    }
}

void WindowService::addDetachGroupItems(WindowClient& client, MenuBase& menu) {
    if (client.detachMode() != 0) menu.insertItem(L"ウィンドウを分離", [&client] { client.setFloating(true); });
    bool grouped = client.layout.group != 0;
    // The command uses the state captured when the menu was built, so it does the opposite of what
    // the check mark showed.
    MenuItem group = menu.insertItem(L"ウィンドウのグループ化", [this, &client, grouped] { setGrouping(client, !grouped); });
    if (grouped) CheckMenuItem(group.menu, group.id, MF_BYCOMMAND | MF_CHECKED);
}

void WindowService::buildPlacementMenu(WindowClient& client, MenuBase& menu) {
    MenuBase placement(menu, L"ウィンドウ配置");
    if (client.floatingWindow()) {
        placement.insertItem(L"ウィンドウを統合", [&client] { client.setFloating(false); });
    } else {
        addAreaItems(client, placement);
        placement.insertSeparator();
        addMoveMenu(client, placement);
        addDetachGroupItems(client, placement);
    }
    placement.insertSeparator();
    // showClient toggles, so for a visible client this item hides it.
    placement.insertItem(L"ウィンドウを閉じる", [this, &client] { showClient(client); });
}

// ---- the footer

namespace {
struct FooterState {
    std::wstring left, right, progress;
    float ratio = 0;
} footer;

void repaintFooter() {
    // Only marks the window for repainting, so several footer changes in a row lead to one paint.
    if (HWND main = WindowService::mainWindow()) InvalidateRect(main, nullptr, FALSE);
}
}  // namespace

// A null pointer leaves that side as it is, whereas an empty string clears it.
void WindowFooter::setText(const wchar_t* left, const wchar_t* right) {
    bool changed = false;
    if (left && footer.left != left) footer.left = left, changed = true;
    if (right && footer.right != right) footer.right = right, changed = true;
    if (changed) repaintFooter();
}

void WindowFooter::setProgress(const std::wstring& text, const wchar_t* detail, double ratio) {
    std::wstring next = dialogText(text);
    if (detail) next += L" " + std::wstring(detail);
    // With the same text only the ratio can change, and the cursor is left alone. A new text also
    // switches the cursor: Export with detail 3/10 becomes "Export 3/10" and shows the wait
    // cursor, and an empty text without detail ends the progress and brings the arrow back.
    if (next == footer.progress) {
        if (footer.ratio != float(ratio)) {
            footer.ratio = float(ratio);
            repaintFooter();
        }
        return;
    }
    footer.progress = next;
    if (auto* mouse = mouseService()) {
        mouse->setCursor(next.empty() ? WindowMouseService::Cursor::Arrow : WindowMouseService::Cursor::Wait);
        mouse->updateWindowCursor();
    } else {
        SetCursor(LoadCursorW(nullptr, next.empty() ? IDC_ARROW : IDC_WAIT));
    }
    footer.ratio = float(ratio);
    repaintFooter();
}

const std::wstring& WindowFooter::progressText() { return footer.progress; }
float WindowFooter::progressRatio() { return footer.ratio; }
const std::wstring& WindowFooter::leftText() { return footer.left; }
const std::wstring& WindowFooter::rightText() { return footer.right; }

// ---- modal lock

ModalLock::ModalLock() {
    ToolTips::hide();  // a tooltip would stay over the dialog
    if (auto* render = System::Singleton<Render::RenderService>::instance()) render->stopPlayer();
    if (HWND main = WindowService::mainWindow()) enabled_[main] = IsWindowEnabled(main);
    if (auto* service = System::Singleton<WindowService>::instance())
        for (WindowClient* client : service->registeredClients())
            if (WindowFloating* floating = client->floatingWindow())
                enabled_[floating->window()] = IsWindowEnabled(floating->window());
    // Locks can nest. An inner lock finds the windows already disabled and records false for them,
    // so its destructor leaves them disabled and only the outer lock enables them again.
    for (auto& [window, wasEnabled] : enabled_)
        if (wasEnabled) EnableWindow(window, FALSE);
}

ModalLock::~ModalLock() {
    // What the dialog showed goes with it (a refused value's tooltip).
    ToolTips::hide();
    for (auto& [window, wasEnabled] : enabled_) {
        if (wasEnabled) {
            // Enabled before it is brought to the front, since a disabled window cannot take
            // keyboard or mouse input.
            EnableWindow(window, TRUE);
            if (window == WindowService::mainWindow()) SetForegroundWindow(window);
        }
        // The area the dialog covered is painted at once. A window target shows a picture once
        // the next one is presented, so a second paint follows as soon as the queue is empty.
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        InvalidateRect(window, nullptr, FALSE);
    }
}

}  // namespace Window
