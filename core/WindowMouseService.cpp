/*
 * Turns the messages of a system window into calls on receivers, which are plain rectangles
 * without windows of their own. dispatchMessage is the entry; it picks a receiver by hit test and
 * tracks which one holds the capture, the hover, the focus, a file drag or a colour pick. A press
 * makes its receiver the capture, and a press handler that wants a drag calls beginCapture.
 * Handlers may destroy receivers, so removeWindowMouse clears every slot, and code after a handler
 * call asks the slots again. Each dispatch opens a DispatchScope before its hit test.
 */
#include "core/WindowMouseService.h"

#include <imm.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "core/Exception.h"
#include "core/Singleton.h"

namespace Window {

namespace {
// The last left press was taken as a right press (Alt held): its release ends it as a right release.
bool altRightPress = false;

// Set while a receiver handed out by a hit test is being dispatched: messages dispatched from
// inside a handler (a modal loop it opens) reach no receiver.
bool dispatching = false;

// At least 1, because GetSystemMetrics gives 0 on failure and the drag test asks for a distance
// strictly below this value: with 0 even an unmoved axis would count as outside.
int32_t dragWidth() { return std::max(1, GetSystemMetrics(SM_CXDRAG)); }
int32_t dragHeight() { return std::max(1, GetSystemMetrics(SM_CYDRAG)); }

// The macros keep the sign. During a capture the pointer can be left of or above the window, and
// -5 must not turn into 65531.
POINT pointOf(LPARAM l) { return {GET_X_LPARAM(l), GET_Y_LPARAM(l)}; }

// A null id means no pointer is shown. The flag program tells loadCursor to look in the
// executable's resources instead of among the system cursors.
struct CursorId {
    LPCWSTR id;
    bool program;
};

CursorId cursorId(WindowMouseService::Cursor cursor) {
    using C = WindowMouseService::Cursor;
    switch (cursor) {
    case C::None: return {nullptr, false};
    case C::Arrow: return {IDC_ARROW, false};
    case C::SizeWE: return {IDC_SIZEWE, false};
    case C::SizeNS: return {IDC_SIZENS, false};
    case C::SizeAll: return {IDC_SIZEALL, false};
    case C::Hand: return {IDC_HAND, false};
    case C::IBeam: return {IDC_IBEAM, false};
    case C::No: return {IDC_NO, false};
    case C::Wait: return {IDC_WAIT, false};
    case C::AppStarting: return {IDC_APPSTARTING, false};
    case C::Program129: return {MAKEINTRESOURCEW(129), true};
    case C::Program130: return {MAKEINTRESOURCEW(130), true};
    case C::Program143: return {MAKEINTRESOURCEW(143), true};
    case C::ColorPick: return {MAKEINTRESOURCEW(130), true};
    case C::System32652: return {MAKEINTRESOURCEW(32652), false};
    case C::System32653: return {MAKEINTRESOURCEW(32653), false};
    case C::System32657: return {MAKEINTRESOURCEW(32657), false};
    case C::System32658: return {MAKEINTRESOURCEW(32658), false};
    }
    return {IDC_ARROW, false};
}

HCURSOR loadCursor(WindowMouseService::Cursor cursor) {
    // One cached handle for each enumerator, loaded on first use. The array is sized by
    // System32658, so that has to stay the enumerator with the highest value.
    static HCURSOR loaded[size_t(WindowMouseService::Cursor::System32658) + 1] = {};
    size_t index = size_t(cursor);
    CursorId id = cursorId(cursor);
    if (!id.id) return nullptr;
    if (!loaded[index]) {
        loaded[index] = LoadCursorW(id.program ? GetModuleHandleW(nullptr) : nullptr, id.id);
        if (!loaded[index])
            throw System::makeLastErrorException("LoadCursor",
                                                 "Window::WindowMouseService::MouseCursor::updateWindowCursor");
    }
    return loaded[index];
}

// The next queued key message for the window is a key-down of the same key (an auto-repeat
// burst). A release queued in between makes it a second press, which counts: looking at the
// key-downs alone would drop a key pressed twice before the first press was handled. Character
// messages (which this key-down itself made) are not looked at.
bool repeatQueued(HWND window, UINT message, WPARAM key) {
    MSG next;
    // The range message to message + 1 covers the key-down and its matching key-up. PM_NOREMOVE
    // leaves the found message queued, so it is still handled in its turn.
    return PeekMessageW(&next, window, message, message + 1, PM_NOREMOVE) && next.message == message &&
           next.wParam == key;
}

}  // namespace

// Clears the re-entrancy guard when the dispatch that set it ends.
class WindowMouseService::DispatchScope {
public:
    // Remembers whether an outer dispatch had already set the guard. A nested scope then leaves it
    // set, and only the outermost one opens the hit test again.
    DispatchScope() : outer_(dispatching) {}
    ~DispatchScope() {
        if (!outer_) dispatching = false;
    }

private:
    bool outer_;
};

// The rectangle is held by reference: it must outlive the receiver, and a change to it takes
// effect at the next hit test without registering again. Registration happens while the derived
// class is still unbuilt, so addWindowMouse may store the pointer but call no handler.
WindowMouse::WindowMouse(HWND window, const Rect& hitRect, int32_t priority)
    : service_(System::Singleton<WindowMouseService>::instance()), hitRect_(hitRect), priority_(priority),
      window_(window) {
    if (service_) service_->addWindowMouse(this);
}

WindowMouse::~WindowMouse() {
    // The service may have gone first; the stored pointer is used only while the singleton is
    // still that same service.
    if (service_ && System::Singleton<WindowMouseService>::instance() == service_) service_->removeWindowMouse(this);
}

WindowMouseService::WindowMouseService() = default;

void WindowMouseService::bindWindow(HWND window) {
    mainWindow_ = window;
    default_ = current_ = Cursor::Arrow;
}

void WindowMouseService::addWindowMouse(WindowMouse* receiver) { receivers_.push_back(receiver); }

void WindowMouseService::removeWindowMouse(WindowMouse* receiver) {
    auto it = std::find(receivers_.begin(), receivers_.end(), receiver);
    if (it != receivers_.end()) {
        *it = receivers_.back();
        // The last entry fills the gap, so removal moves nothing else but does not keep the
        // registration order.
        receivers_.pop_back();
    }
    // A tooltip of a receiver that goes does not stay behind it.
    if ((receiver == hover_ || receiver == capture_) && hideToolTipOfCause) hideToolTipOfCause();
    // The slots are emptied without a farewell call: this runs from the base destructor, where the
    // derived handlers no longer exist.
    for (WindowMouse** slot : {&focus_, &capture_, &hover_, &fileDrag_, &keyWatch_, &colorPick_, &lastWheel_})
        if (*slot == receiver) *slot = nullptr;
    if (selectControl == receiver) releaseSelection();
}

WindowMouse* WindowMouseService::hitTest(HWND window, int32_t x, int32_t y) {
    return hitTestWith(window, x, y, [](WindowMouse&) { return true; });
}

// A capture takes everything, whatever its window, its rectangle or the accept test say. Otherwise
// the highest priority wins, and at equal priority the nearer centre, measured as horizontal plus
// vertical distance. With the pointer at (90,10), a rectangle at x 0 with w 100 and h 20 is 40
// away and one at x 80 with w 40 and h 20 is 10 away, so the second is hit.
WindowMouse* WindowMouseService::hitTestWith(HWND window, int32_t x, int32_t y,
                                             const std::function<bool(WindowMouse&)>& accept) {
    WindowMouse* result = capture_;
    if (!result) {
        auto distance = [x, y](const WindowMouse* m) {
            const Rect& r = m->hitRect();
            return std::abs(r.x + r.w / 2 - x) + std::abs(r.y + r.h / 2 - y);
        };
        WindowMouse* best = nullptr;
        for (WindowMouse* m : receivers_) {
            if (m->window() != window || !m->visible || !m->hitRect().contains(x, y) || !accept(*m)) continue;
            if (!best || m->priority() > best->priority() ||
                (m->priority() == best->priority() && distance(m) < distance(best)))
                best = m;
        }
        // A disabled winner still covers what lies beneath it: the result is null, not the next
        // best receiver.
        result = best && best->enabled ? best : nullptr;
    }
    // A hit closes the guard as a side effect. Callers need a DispatchScope opened beforehand;
    // without one the guard would stay closed and later hit tests would find nothing.
    if (!result || dispatching) return nullptr;
    dispatching = true;
    return result;
}

void WindowMouseService::updateWindowCursor() {
    if (appliedOnce_ && current_ == applied_) return;
    // Loaded before the state is noted: if the load throws, applied_ keeps its old value and the
    // next call tries again.
    HCURSOR cursor = loadCursor(current_);
    applied_ = current_;
    appliedOnce_ = true;
    SetCursor(cursor);
    // The class cursor is changed as well, because the default handling of WM_SETCURSOR would
    // otherwise put the old one back at the next pointer move.
    if (mainWindow_) SetClassLongPtrW(mainWindow_, GCLP_HCURSOR, LONG_PTR(cursor));
}

// Called with the receiver's own coordinates, as its press handler got them. The origin is stored
// in client pixels: a press at 5 in a receiver at x 100 gives 105, and a later pointer at 112 is
// reported to procMouseDrag as 7. Without a pressed receiver, a running capture only changes its
// cursor.
void WindowMouseService::beginCapture(int32_t x, int32_t y, Cursor cursor) {
    if (capture_) {
        capture_->pressed = true;
        capturing_ = true;
        dragStarted_ = false;
        dragOrigin_ = {x + capture_->hitRect().x, y + capture_->hitRect().y};
    } else if (!capturing_) {
        return;
    }
    current_ = cursor;
    // A hidden pointer means an endless drag: onMouseMove keeps putting the pointer back to this
    // screen position.
    if (cursor == Cursor::None) GetCursorPos(&pinned_);
}

void WindowMouseService::endCaptureOf(WindowMouse* receiver) {
    if (receiver && receiver->pressed) {
        // What the press or the drag showed ends with it.
        if (hideToolTipOfCause) hideToolTipOfCause();
        // Cleared before the call, so a handler that ends the capture again from inside does not
        // get a second procCaptureEnd.
        receiver->pressed = false;
        receiver->procCaptureEnd();
    }
}

void WindowMouseService::switchCapture(WindowMouse* receiver) {
    if (receiver == capture_) return;
    // The old receiver hears of the end while it still sits in the slot; only then does the new
    // one move in.
    endCaptureOf(capture_);
    capturing_ = false;
    capture_ = receiver;
}

// Ends the drag but leaves capture_ in place, so the receiver keeps the pointer until the button
// goes up. With pressed cleared, neither further drags nor the release reach its handlers.
void WindowMouseService::cancelCapture() {
    if (capture_) {
        capture_->pressed = false;
        if (capturing_) {
            capturing_ = false;
            capture_->procDragCancel();
        }
    }
    current_ = default_;
}

// True only when a receiver really lost the focus. The next receiver is merely named to the loser;
// it does not become focused here and has to call takeFocus itself.
bool WindowMouseService::releaseFocus(WindowMouse* next) {
    if (!focus_ || focus_ == next) return false;
    WindowMouse* lost = focus_;
    lost->focused = false;
    lost->procFocusLost(next);
    dissociateIme();
    focus_ = nullptr;
    // A watch on kFocusKey waits for the loss of focus instead of a key, so it is due now. The
    // slot is emptied before the call, which lets the handler start a new watch.
    if (keyWatch_ && keyWatchKey_ == kFocusKey) {
        WindowMouse* watcher = std::exchange(keyWatch_, nullptr);
        watcher->procKeyRelease();
    }
    current_ = default_;
    updateWindowCursor();
    return true;
}

void WindowMouseService::takeFocus(WindowMouse* receiver) {
    // A receiver that takes the focus again while holding it also goes through procFocusLost
    // first.
    releaseFocus(nullptr);
    focus_ = receiver;
    receiver->focused = true;
    SetFocus(receiver->window());
    associateIme(receiver->window());
}

void WindowMouseService::associateIme(HWND window) {
    if (ime_.associated) return;
    ImmAssociateContextEx(window, nullptr, IACE_DEFAULT);
    ime_ = {true, window};
}

void WindowMouseService::dissociateIme() {
    if (!ime_.associated) return;
    ImmAssociateContextEx(ime_.window, nullptr, 0);
    ime_.associated = false;
}

void WindowMouseService::watchKeyRelease(WindowMouse* receiver, UINT key) {
    // One watch at a time: a second request is dropped until the first has fired or its receiver
    // is gone.
    if (keyWatch_) return;
    keyWatch_ = receiver;
    keyWatchKey_ = key;
}

void WindowMouseService::checkKeyRelease() {
    if (!keyWatch_) return;
    // The high bit of GetKeyState is set while the key is down. This check runs on activation,
    // since a key released while another window was active sends no WM_KEYUP here.
    bool released = keyWatchKey_ == kFocusKey ? !focus_ : !(GetKeyState(int(keyWatchKey_)) & 0x8000);
    if (!released) return;
    WindowMouse* watcher = std::exchange(keyWatch_, nullptr);
    watcher->procKeyRelease();
}

void WindowMouseService::startColorPick(WindowMouse* receiver) {
    if (colorPick_ == receiver) return;
    // The earlier picker is told that it got no colour, then capture and hover are given up so no
    // receiver stays pressed or lit during the pick.
    if (colorPick_) colorPick_->procColorPick(nullptr);
    endCaptureOf(capture_);
    capture_ = nullptr;
    capturing_ = false;
    cancelHover();
    colorPick_ = receiver;
    current_ = Cursor::ColorPick;
}

bool WindowMouseService::endColorPick() {
    if (!colorPick_) return false;
    WindowMouse* picker = std::exchange(colorPick_, nullptr);
    POINT p = pointOf(lastMovePos_);
    // A click on the picker itself ends the pick without a colour. Elsewhere the pixel is read
    // from the screen device context, so it can belong to another program's window.
    if (picker->hitRect().contains(p.x, p.y)) {
        picker->procColorPick(nullptr);
    } else {
        POINT screen;
        GetCursorPos(&screen);
        HDC dc = GetDC(nullptr);
        COLORREF c = GetPixel(dc, screen.x, screen.y);
        ReleaseDC(nullptr, dc);
        uint8_t rgb[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
        picker->procColorPick(rgb);
    }
    current_ = default_;
    return true;
}

void WindowMouseService::cancelColorPick() {
    if (!colorPick_) return;
    std::exchange(colorPick_, nullptr)->procColorPick(nullptr);
    current_ = default_;
}

void WindowMouseService::cancelHover() {
    if (!hover_ || !hover_->hovered) return;
    // The slot is emptied before procMouseLeave runs, so a handler that gets back here finds
    // nothing left to cancel.
    WindowMouse* left = std::exchange(hover_, nullptr);
    // The pointer left what showed the tooltip; a drag's tooltip stays with the drag.
    if (!capturing_ && hideToolTipOfCause) hideToolTipOfCause();
    left->hovered = false;
    left->procMouseLeave();
    TRACKMOUSEEVENT track{sizeof track, TME_CANCEL | TME_HOVER | TME_LEAVE, left->window(), HOVER_DEFAULT};
    TrackMouseEvent(&track);
}

void WindowMouseService::refreshHover() {
    // A drag keeps its hover even when the pointer is outside the rectangle.
    if (!hover_ || capturing_) return;
    POINT p = pointOf(lastMovePos_);
    if (!hover_->visible || !hover_->hitRect().contains(p.x, p.y)) cancelHover();
}

void WindowMouseService::cancelFileDrag() {
    if (!fileDrag_) return;
    if (hideToolTip) hideToolTip();
    std::exchange(fileDrag_, nullptr)->procFileDragLeave();
}

void WindowMouseService::setHover(HWND window, WindowMouse* receiver) {
    if (receiver == hover_) return;
    cancelHover();
    if (!receiver) return;
    hover_ = receiver;
    receiver->hovered = true;
    receiver->procMouseEnter();
    // Windows drops a tracking request once it has fired, so each new hover receiver asks again
    // for its WM_MOUSEHOVER and WM_MOUSELEAVE.
    TRACKMOUSEEVENT track{sizeof track, TME_HOVER | TME_LEAVE, window, HOVER_DEFAULT};
    TrackMouseEvent(&track);
}

void WindowMouseService::recordButtonPress(HWND window, UINT message, LPARAM l) {
    // A click ends every tooltip but a timed message; the press handler may show its own.
    if (hideToolTipOfCause) hideToolTipOfCause();
    if (hideToolTipOnMove) hideToolTipOnMove();
    if (GetFocus() != window) SetFocus(window);
    ULONGLONG now = GetTickCount64();
    // A double click needs the same button, the same position and less than the system's
    // double-click time. The stored press is left alone then, so the time keeps counting from the
    // first click.
    if (message == lastPressMessage_ && now - lastPressTick_ < GetDoubleClickTime() && l == lastPressPos_) {
        doubleClick_ = true;
        return;
    }
    lastPressMessage_ = message;
    lastPressTick_ = now;
    lastPressPos_ = l;
    doubleClick_ = false;
    // A press can arrive at a place no move has reported. The made-up move brings hover and
    // lastMovePos_ up to date before the press is dispatched.
    if (l != lastMovePos_) dispatchMessage(window, WM_MOUSEMOVE, 0, l);
}

bool WindowMouseService::onMouseMove(HWND window, LPARAM l) {
    if (l != lastMovePos_ && hideToolTipOnMove) hideToolTipOnMove();
    bool endless = capturing_ && current_ == Cursor::None;
    if (!endless) {
        // Windows also sends moves without motion; they stop here. An endless drag skips this test
        // because its pointer keeps returning to the same position.
        if (l == lastMovePos_) return true;
        lastMovePos_ = l;
    }
    POINT p = pointOf(l);
    if (endless && dragStarted_) {
        POINT screen;
        GetCursorPos(&screen);
        if (screen.x != pinned_.x || screen.y != pinned_.y) {
            // Motion is moved into the origin before the pointer jumps back. With the pin at 500
            // and the pointer at 510 the origin drops by 10, so the move that the jump causes
            // reports a drag 10 larger.
            dragOrigin_.x += pinned_.x - screen.x;
            SetCursorPos(pinned_.x, pinned_.y);
            return true;
        }
    }
    // The position is already stored, and endColorPick needs it; no receiver sees the move.
    if (colorPick_) return true;
    DispatchScope scope;
    if (capturing_) {
        if (!dragStarted_) {
            POINT press = pointOf(lastPressPos_);
            int32_t dx = p.x - press.x, dy = p.y - press.y;
            bool inRect = std::abs(dx) < dragWidth() && std::abs(dy) < dragHeight();
            bool early = GetTickCount64() - lastPressTick_ < GetDoubleClickTime();
            // A short shake of the hand is no drag. With a drag width of 4 and a double-click time
            // of 500 ms, 2 pixels after 120 ms are ignored, but 2 pixels after 600 ms or 4 pixels
            // at once start it.
            if ((dx == 0 && dy == 0) || (inRect && early)) return true;
            dragStarted_ = true;
        }
        if (WindowMouse* m = hitTest(window, p.x, p.y); m && m->pressed)
            m->procMouseDrag(p.x - dragOrigin_.x, p.y - dragOrigin_.y);
        updateWindowCursor();
        return true;
    }
    // Back to the default first, so a cursor lasts only as long as the handler under the pointer
    // keeps asking for it.
    current_ = default_;
    WindowMouse* m = hitTest(window, p.x, p.y);
    setHover(window, m);
    if (m) m->procMouseMove(p.x - m->hitRect().x, p.y - m->hitRect().y);
    updateWindowCursor();
    return true;
}

bool WindowMouseService::onButtonDown(HWND window, UINT message, LPARAM l) {
    if (message == WM_LBUTTONDOWN && colorPick_) {
        // The click that picks the colour is used up and presses nothing.
        endColorPick();
        return false;
    }
    if (message != WM_LBUTTONDOWN) cancelColorPick();
    // A press ends a wheel gesture: the next notch goes to whatever is under the pointer then
    // (a choice list the press opened), not to the window the last notches scrolled.
    lastWheel_ = nullptr;
    lastWheelTick_ = 0;
    // Must come before the scope below: the move it may dispatch needs the guard open and closes
    // it again when done.
    recordButtonPress(window, message, l);
    SetCapture(window);
    altRightPress = message == WM_LBUTTONDOWN && altLeftClickToRightClick && (GetKeyState(VK_MENU) & 0x8000);
    if (altRightPress) message = WM_RBUTTONDOWN;
    POINT p = pointOf(l);
    DispatchScope scope;
    // The accept test runs before priorities are compared, so a right or middle press falls
    // through a receiver without the flag to one below that has it.
    WindowMouse* m = hitTestWith(window, p.x, p.y, [message](WindowMouse& r) {
        return message == WM_RBUTTONDOWN ? r.acceptsRightButton
               : message == WM_MBUTTONDOWN ? r.acceptsMiddleButton
                                           : true;
    });
    bool moved = releaseFocus(m);
    if (message == WM_RBUTTONDOWN) rightPressMovedFocus_ = moved;
    switchCapture(m);
    // A second button pressed during a drag does not start another press on the same receiver.
    if (m && !m->pressed) {
        int32_t x = p.x - m->hitRect().x, y = p.y - m->hitRect().y;
        if (message == WM_LBUTTONDOWN) m->procLButtonDown(x, y);
        else if (message == WM_RBUTTONDOWN) m->procRButtonDown(x, y);
        else m->procMButtonDown(x, y);
    }
    // The handler may have handed the press on to another receiver.
    WindowMouse* pressed = capture_;
    updateWindowCursor();
    // True only when the captured receiver is pressed, which beginCapture arranges; a press
    // handler that does not call it leaves the press unhandled.
    return pressed && pressed->pressed;
}

bool WindowMouseService::onButtonUp(HWND window, UINT message, LPARAM l) {
    POINT p = pointOf(l);
    bool handled = false;
    // The release of a press taken as a right press ends it as a right release.
    const bool altRight = message == WM_LBUTTONUP && std::exchange(altRightPress, false);
    if (altRight) message = WM_RBUTTONUP;
    {
        DispatchScope scope;
        WindowMouse* m = hitTestWith(window, p.x, p.y, [message](WindowMouse& r) {
            return message == WM_RBUTTONUP ? r.acceptsRightButton : message == WM_MBUTTONUP ? r.acceptsMiddleButton : true;
        });
        if (m && m->pressed) {
            int32_t x = p.x - m->hitRect().x, y = p.y - m->hitRect().y;
            if (message == WM_LBUTTONUP) m->procLButtonUp(x, y);
            else if (message == WM_RBUTTONUP) m->procRButtonUp(x, y);
            else m->procMButtonUp(x, y);
        }
        // The handler may have destroyed the receiver: ask the capture slot, which forgets it.
        bool stillPressed = capture_ && capture_ == m && m->pressed;
        handled = stillPressed && dragStarted_;
        // A right click that took the focus away from a receiver counts as handled, so it opens no
        // context menu below.
        if (message == WM_RBUTTONUP && rightPressMovedFocus_) handled = true;
    }
    updateWindowCursor();
    // Windows answers with WM_CAPTURECHANGED, and that case clears pressed and calls
    // procCaptureEnd. It comes after the release handler, which still needs the drag state.
    ReleaseCapture();
    if (altRight && !handled) {
        // What the system does after an unhandled right release: ask for the context menu.
        POINT screen = p;
        ClientToScreen(window, &screen);
        SendMessageW(window, WM_CONTEXTMENU, WPARAM(window), MAKELPARAM(screen.x, screen.y));
        return true;
    }
    return handled;
}

bool WindowMouseService::onKeyDown(HWND window, UINT message, WPARAM w, LPARAM l) {
    // Bit 30 is set when the key was already down. A repeat gets the answer of the first press and
    // does not run the shortcut again.
    if (message == WM_SYSKEYDOWN && (l & (1 << 30))) return sysKeyResult_;
    if (repeatQueued(window, message, w)) return false;
    cancelColorPick();
    UINT key = UINT(w);
    if (message == WM_SYSKEYDOWN) {
        sysKeyResult_ = shortcutHook && shortcutHook(key);
        return sysKeyResult_;
    }
    if (capturing_ && capture_) {
        // An arrow key can move a drag too, so the drag counts as started and its release as
        // handled even if the pointer never moved.
        if (key >= VK_LEFT && key <= VK_DOWN) dragStarted_ = true;
        if (capture_->procDragKey(key)) return true;
    }
    // A focused receiver gets the key alone; the shortcuts are not tried even when it declines.
    if (focus_) return focus_->procKeyDown(key);
    return shortcutHook && shortcutHook(key);
}

bool WindowMouseService::onWheel(HWND window, WPARAM w, LPARAM l) {
    // WM_SYSKEYUP answers with this flag, so letting go of Alt after turning the wheel counts as
    // handled.
    sysKeyResult_ = true;
    POINT p = pointOf(l);
    ScreenToClient(window, &p);
    ULONGLONG now = GetTickCount64();
    // A last target that is gone or no longer takes the wheel (its list closed) holds no gesture.
    if (!lastWheel_ || !(lastWheel_->acceptsWheel && lastWheel_->isWheelTarget())) {
        lastWheel_ = nullptr;
        lastWheelTick_ = 0;
    }
    DispatchScope scope;
    // Quick notches stay with the receiver that took the last one. With a double-click time of 500
    // ms, another panel under the pointer is refused after 200 ms and accepted after 600 ms.
    WindowMouse* m = hitTestWith(window, p.x, p.y, [this, now](WindowMouse& r) {
        return r.acceptsWheel && r.isWheelTarget() && (&r == lastWheel_ || now - lastWheelTick_ > GetDoubleClickTime());
    });
    releaseFocus(m);
    if (m) {
        lastWheel_ = m;
        lastWheelTick_ = now;
        m->procMouseWheel(p.x - m->hitRect().x, p.y - m->hitRect().y, GET_WHEEL_DELTA_WPARAM(w));
        // A panel scrolled under a still pointer takes the hovered control, and its tooltip, away.
        refreshHover();
    }
    updateWindowCursor();
    return true;
}

bool WindowMouseService::onFiles(HWND window, UINT message, LPARAM l) {
    if (message == kFilesDragLeave) {
        cancelFileDrag();
        return true;
    }
    auto* record = reinterpret_cast<DropRecord*>(l);
    if (!record || record->files.empty()) return true;
    POINT p{record->x, record->y};
    ScreenToClient(window, &p);
    DispatchScope scope;
    WindowMouse* m = hitTestWith(window, p.x, p.y, [](WindowMouse& r) { return r.acceptsFiles; });
    if (message == kFilesDrop && hideToolTip) hideToolTip();
    // The former target gets its leave call before the new one hears of the drag.
    if (m != fileDrag_) cancelFileDrag();
    fileDrag_ = m;
    if (!m) return true;
    int32_t x = p.x - m->hitRect().x, y = p.y - m->hitRect().y;
    if (message == kFilesDragOver) {
        if (m->procFileDragOver(x, y, *record)) {
            record->accepted = true;
            if (GetForegroundWindow() != window) SetForegroundWindow(window);
        }
    } else if (m->procFileDrop(x, y, *record)) {
        record->accepted = true;
    }
    return true;
}

bool WindowMouseService::dispatchMessage(HWND window, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_ACTIVATE:
        // Losing activation ends a colour pick with the pixel under the pointer, which is how a
        // click in another program's window is picked.
        if (LOWORD(w) != WA_INACTIVE) checkKeyRelease();
        else endColorPick();
        return false;
    case WM_KILLFOCUS:
        releaseFocus(nullptr);
        return true;
    case WM_CONTEXTMENU: {
        cancelColorPick();
        POINT p = pointOf(l);
        ScreenToClient(window, &p);
        DispatchScope scope;
        if (WindowMouse* m = hitTestWith(window, p.x, p.y, [](WindowMouse& r) { return r.acceptsContextMenu; }))
            m->procContextMenu(p.x - m->hitRect().x, p.y - m->hitRect().y);
        return true;
    }
    case WM_NCMOUSEMOVE:
    case WM_MOUSELEAVE:
        cancelHover();
        return true;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        return onKeyDown(window, message, w, l);
    case WM_KEYUP:
        if (keyWatch_ && keyWatchKey_ == UINT(w)) std::exchange(keyWatch_, nullptr)->procKeyRelease();
        return false;
    case WM_CHAR:
        return focus_ && focus_->procChar(wchar_t(w));
    case WM_SYSKEYUP:
    // Both follow the decision made for the key-down, so one key stroke is handled or passed on as
    // a whole.
    case WM_SYSCHAR:
        return sysKeyResult_;
    case WM_IME_STARTCOMPOSITION:
        // Without a focused receiver that agrees, the input context is detached from the window.
        if (!focus_ || !focus_->procFocusIme(ime_)) dissociateIme();
        return false;
    case WM_IME_COMPOSITION:
        if ((l & GCS_RESULTSTR) && focus_ && ime_.associated) {
            HIMC context = ImmGetContext(focus_->window());
            LONG bytes = ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0);
            // The first call returns the length in bytes, not characters: 6 bytes make 3
            // characters. An error gives a negative value, which becomes an empty text.
            std::wstring text(size_t(std::max<LONG>(bytes, 0)) / sizeof(wchar_t), L'\0');
            if (bytes > 0) ImmGetCompositionStringW(context, GCS_RESULTSTR, text.data(), DWORD(bytes));
            ImmReleaseContext(focus_->window(), context);
            if (!text.empty()) focus_->procImeText(text);
        }
        return false;
    case WM_IME_CHAR:
        // The composed text has already gone to procImeText; reporting these as handled keeps the
        // characters from arriving twice.
        return true;
    case WM_MOUSEMOVE:
        return onMouseMove(window, l);
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        return onButtonDown(window, message, l);
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        return onButtonUp(window, message, l);
    case WM_MOUSEWHEEL:
        return onWheel(window, w, l);
    case WM_CAPTURECHANGED:
        // Reached after ReleaseCapture and also when another window takes the capture, so a drag
        // that is cut off still gets its procCaptureEnd.
        endCaptureOf(capture_);
        capture_ = nullptr;
        capturing_ = false;
        current_ = default_;
        updateWindowCursor();
        return true;
    case WM_MOUSEHOVER:
        if (hover_ && !hover_->pressed) hover_->procMouseHover();
        return true;
    case kFilesDragOver:
    case kFilesDrop:
    case kFilesDragLeave:
        return onFiles(window, message, l);
    }
    return false;
}

}  // namespace Window
