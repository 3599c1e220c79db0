#pragma once
// An edit preview filling the test's main window over a fresh project, with helpers that wait
// for the frame the window asked for, read window pixels and drive the picture with mouse
// messages through the window's own procedure (the mouse service's dispatch).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "common/ClientSize.h"
#include "common/MessagePump.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"
#include "effect/EffectBase.h"
#include "render/RenderService.h"
#include "ui/timeline/PlayerNavigateControl.h"
#include "ui/timeline/PreviewControl.h"
#include "ui/timeline/PreviewEditComponent.h"
#include "ui/timeline/PreviewSmallControls.h"
#include "ui/tools/menus/EditMenu.h"
#include "window/WindowControl.h"
#include "window/WindowMenu.h"
#include "window/WindowService.h"

namespace PreviewTest {

using TestSupport::pump;

// Holds keys down in the thread's keyboard state, as GetKeyState reads it, until destroyed.
class Keys {
public:
    explicit Keys(std::initializer_list<int> keys) : keys_(keys) { set(0x80); }
    ~Keys() { set(0); }

private:
    void set(BYTE value) {
        BYTE state[256];
        GetKeyboardState(state);
        for (int k : keys_) state[k] = value;
        SetKeyboardState(state);
    }
    std::vector<int> keys_;
};

// The menu bar's Edit menu with its key bindings (Ctrl+Z, the keypad keys) while the object lives.
class EditMenuBuilt {
public:
    EditMenuBuilt() { menu_.createMenu(); }
    ~EditMenuBuilt() { bar_.deleteMenuItems(); }

private:
    Window::WindowMenuManager& bar_ = System::Singleton<Window::WindowService>::instance()->menu();
    Menu::EditMenu menu_{bar_.topMenu(1)};
};

struct Fixture : ::testing::Test {
    static constexpr int kWidth = 700, kHeight = 460;

    struct FreshSettings {
        FreshSettings() {
            auto& user = System::Singleton<Setting::SettingService>::instance()->userSetting();
            user.removeSection("Window.preview");
        }
    } fresh;

    Fixture() {
        HWND main = Window::WindowService::mainWindow();
        System::Singleton<Window::WindowService>::instance()->setInputEnabled(true, nullptr);
        TestSupport::setClientSize(main, kWidth, kHeight);
        edit().clearProject();
        scene().width = 320, scene().height = 180;
        render().player.visibleLevelMeter = 1;
        render().player.levelMeterOnlyPlayback = 0;
        System::Singleton<Component::PreviewEditComponent>::acquire();
        preview().layout = {0, 0, 1, 1, 4};
        System::Singleton<Window::WindowService>::instance()->updateLayout();
        preview().updateLayout(true);
        pump();
    }
    ~Fixture() override {
        render().player.stop(false);
        System::Singleton<Component::PreviewEditComponent>::release();
        System::Singleton<Window::WindowMouseService>::instance()->releaseSelection();
        pump();
    }

    static Edit::EditService& edit() { return *System::Singleton<Edit::EditService>::instance(); }
    static Render::RenderService& render() { return *System::Singleton<Render::RenderService>::instance(); }
    static Undo::UndoService& undo() { return *System::Singleton<Undo::UndoService>::instance(); }
    Edit::Scene& scene() { return *edit().currentScene; }
    Component::PreviewEditComponent& preview() { return *Component::PreviewEditComponent::instance(); }
    Component::PreviewControl& picture() { return preview().picture(); }
    Component::PreviewVideoControl& video() { return picture().video(); }
    HWND hwnd() const { return Window::WindowService::mainWindow(); }

    // Runs a change of the model as an edit does, under the model lock: a frame still rendering
    // holds it shared and would otherwise read an object or effect list while it grows.
    template <class Change>
    static void change(Change&& apply) {
        Edit::UpdateSection section(edit());
        apply();
        section.close();
    }
    // An object of the effect, made under the model lock (the caller refreshes the scene's lists).
    std::shared_ptr<Edit::Object> create(const wchar_t* effect, int32_t layer, int32_t start, int32_t end,
                                         Edit::Scene* target = nullptr) {
        Edit::Scene& into = target ? *target : scene();
        std::shared_ptr<Edit::Object> object;
        change([&] { object = into.createObject(effect, layer, start, end); });
        return object;
    }
    // An image object of the test picture (120 x 80, yellow left half, blue right half), placed
    // the way a dropped file is, in the edited scene unless another is given.
    std::shared_ptr<Edit::Object> place(int32_t layer, int32_t start, int32_t end, Edit::Scene* target = nullptr) {
        Edit::Scene& into = target ? *target : scene();
        wchar_t full[MAX_PATH];
        GetFullPathNameW(L"data\\ui\\preview.png", MAX_PATH, full, nullptr);
        Edit::UpdateSection section(edit());
        auto object = into.createObject(L"画像ファイル", layer, start, end);
        Effect::ItemEvent event;
        event.type = Effect::ItemEvent::kFileDropped;
        event.path = full;
        event.section = &section;
        event.object = object;
        event.effect = object->effects.front();
        object->effects.front()->onItemEvent(event);
        section.close();
        into.refreshObjectList();
        return object;
    }
    // Pumps messages until the window took a frame of its own (task type 1) or a time-out.
    bool waitFrame(DWORD timeoutMs = 20000) {
        bool arrived = false;
        auto* events = System::Singleton<Event::EventService>::instance();
        events->frameUpdated.add(this, [&](int type, int) { arrived = arrived || type == 1; });
        const ULONGLONG end = GetTickCount64() + timeoutMs;
        while (!arrived && GetTickCount64() < end) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            pump();
        }
        events->removeHandlers(this);
        return arrived;
    }
    // Lets the render workers finish what they were asked and takes their messages.
    void settle() {
        Render::RenderService& r = render();
        r.videoWorker.frameWorker.waitAll();
        r.videoWorker.objectWorker.waitAll();
        r.audioWorker.sectionWorker.waitAll();
        r.audioWorker.objectWorker.waitAll();
        pump();
    }
    // Asks for the cursor frame and waits until it is shown.
    bool showCursorFrame() {
        preview().requestRender(scene().cursorFrame);
        return waitFrame();
    }
    // Client point of a point of the picture's video control.
    POINT client(int x, int y) { return {x + video().fullRect().x, y + video().fullRect().y}; }
    void send(UINT message, int x, int y, WPARAM keys = 0) {
        const POINT p = client(x, y);
        SendMessageW(hwnd(), message, keys, MAKELPARAM(p.x, p.y));
    }
    // A press at (x0, y0), moves in steps to (x1, y1), the release there.
    // The pointer comes from a pixel beside the press: the mouse service drops a move to where
    // the last one ended, and the end of a capture looks at the real cursor.
    void drag(int x0, int y0, int x1, int y1, WPARAM keys = 0, int steps = 4) {
        send(WM_MOUSEMOVE, x0 - 1, y0, keys);
        send(WM_MOUSEMOVE, x0, y0, keys);
        send(WM_LBUTTONDOWN, x0, y0, keys | MK_LBUTTON);
        for (int i = 1; i <= steps; ++i)
            send(WM_MOUSEMOVE, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, keys | MK_LBUTTON);
        send(WM_LBUTTONUP, x1, y1, keys);
        pump();
    }
    // The window pixel of a video-control point after two full paints (Wine's window target
    // shows a paint on the screen once the next one is presented).
    COLORREF pixel(int x, int y) { return clientPixel(client(x, y)); }
    // The same for a point of the main window's client area.
    COLORREF clientPixel(POINT p) {
        preview().procPaint();
        preview().procPaint();
        HDC dc = GetDC(hwnd());
        const COLORREF c = GetPixel(dc, p.x, p.y);
        ReleaseDC(hwnd(), dc);
        return c;
    }
    // The window's pixels over the video control's top left w x h, as BGRA rows.
    std::vector<uint8_t> grabScreen(int w, int h) {
        std::vector<uint8_t> pixels(size_t(w) * h * 4);
        HDC window = GetDC(hwnd());
        HDC memory = CreateCompatibleDC(window);
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB};
        void* bits = nullptr;
        HBITMAP shot = CreateDIBSection(window, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(memory, shot);
        const POINT origin = client(0, 0);
        BitBlt(memory, 0, 0, w, h, window, origin.x, origin.y, SRCCOPY);
        SelectObject(memory, old);
        std::memcpy(pixels.data(), bits, pixels.size());
        DeleteObject(shot);
        DeleteDC(memory);
        ReleaseDC(hwnd(), window);
        return pixels;
    }
    // Mouse messages at a client point of a window, as the pointer sends them. The pointer
    // arrives from the pixel beside it: the mouse service drops a move to where the last one ended.
    static void mouseAt(HWND w, UINT message, POINT p, WPARAM keys = 0) {
        SendMessageW(w, message, keys, MAKELPARAM(p.x, p.y));
    }
    static void arriveAt(HWND w, POINT p) {
        mouseAt(w, WM_MOUSEMOVE, {p.x - 1, p.y});
        mouseAt(w, WM_MOUSEMOVE, p);
    }
    static void clickAt(HWND w, POINT p) {
        arriveAt(w, p);
        mouseAt(w, WM_LBUTTONDOWN, p, MK_LBUTTON);
        mouseAt(w, WM_LBUTTONUP, p);
        pump();
    }
    static void rightClickAt(HWND w, POINT p) {
        arriveAt(w, p);
        mouseAt(w, WM_RBUTTONDOWN, p, MK_RBUTTON);
        mouseAt(w, WM_RBUTTONUP, p);
        pump();
    }
    static POINT centreOf(const Window::WindowControl& c) {
        return {c.fullRect().x + c.fullRect().w / 2, c.fullRect().y + c.fullRect().h / 2};
    }
    // Runs the program's message loop (the player's timer included) until the condition holds
    // after a shown playback frame of the task type, or the time-out.
    static bool playUntil(int type, std::function<bool()> done, UINT timeoutMs = 30000) {
        bool reached = false;
        auto* events = System::Singleton<Event::EventService>::instance();
        events->frameUpdated.add(&done, [&](int shown, int) {
            if (shown == type && !reached && done()) {
                reached = true;
                PostQuitMessage(0);
            }
        });
        const UINT_PTR limit = SetTimer(nullptr, 0, timeoutMs, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            PostQuitMessage(0);
        });
        System::Singleton<Window::WindowService>::instance()->processMessage();
        KillTimer(nullptr, limit);
        events->removeHandlers(&done);
        return reached;
    }
    size_t undoSteps() {
        const Undo::UndoHistory& h = *undo().history();
        return h.steps.size() - size_t(h.position);
    }
};

}  // namespace PreviewTest
