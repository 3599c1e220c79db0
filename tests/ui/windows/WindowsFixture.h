/*
 * Supplies test effects and helpers that act on the running program. The helpers keep no state:
 * each call reaches the singletons, the current scene or the main window afresh, so the services
 * must already be up. A test adds an object, takes its effect through inputOf, sends mouse
 * messages and then compares undo steps or screen pixels. The scene outlives a single test, and
 * resetScene empties it.
 */
#pragma once
// The colour, time-control and text setting windows in the test program's main window, with a
// test effect that carries two colours and a linked pair of curve-driven numbers.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "common/MessagePump.h"
#include "common/ScreenRead.h"
#include "core/Singleton.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemText.h"
#include "effect/EffectService.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "window/WindowService.h"

inline const wchar_t kWindowsInput[] = L"窓テスト入力";
inline const wchar_t kWindowsOutput[] = L"窓テスト出力";

class WindowsTestEffect : public Effect::EffectBase {
public:
    WindowsTestEffect(const wchar_t* name, uint8_t kind, uint8_t media) : EffectBase(name, kind, media) {
        // Needs a started EffectService that knows this movement. The members x and y are already
        // built when this body runs, and both get the same curve.
        const auto* curve = Effect::EffectService::current().findMovement(L"直線移動(時間制御)").movement.get();
        x.setMovement(curve);
        y.setMovement(curve);
    }
    // The new effect starts from the default item values; only name, kind and media are carried
    // over.
    std::shared_ptr<EffectBase> create() const override {
        return std::make_shared<WindowsTestEffect>(name, kind, media);
    }

    Effect::EffectItemColor fill{items, L"色", 0xff0000};
    Effect::EffectItemColor edge{items, L"縁色", 0x0000ff, Effect::kItemColorOptional};
    Effect::EffectItemNumber x{items, L"X", 0.0, -100.0, 100.0, 0.1};
    Effect::EffectItemNumber y{items, L"Y", 0.0, -100.0, 100.0, 0.1};
    // Declared after x and y, so both are built before the group receives their addresses.
    Effect::EffectItemNumberGroup position{items, L"座標", {&x, &y}};
};

// An input of another kind that carries a text item of its own: not the text object.
inline const wchar_t kWindowsTextItemInput[] = L"窓テスト文字項目入力";
class TextItemTestEffect : public Effect::EffectBase {
public:
    using EffectBase::EffectBase;
    std::shared_ptr<EffectBase> create() const override {
        return std::make_shared<TextItemTestEffect>(name, kind, media);
    }
    Effect::EffectItemText text{items, L"テキスト", L"own"};
};

namespace WindowsTest {

inline Edit::EditService& edit() { return *System::Singleton<Edit::EditService>::instance(); }
inline Undo::UndoService& undo() { return *System::Singleton<Undo::UndoService>::instance(); }
inline Edit::Scene& scene() { return *edit().currentScene; }
inline HWND mainWindow() { return Window::WindowService::mainWindow(); }

using TestSupport::pump;

// SendMessageW returns only after the window has handled the message, so a test can check the
// outcome on its next line. Mouse moves and button messages take client coordinates.
inline LRESULT sendAt(UINT message, int x, int y, WPARAM w = 0) {
    return SendMessageW(mainWindow(), message, w, MAKELPARAM(x, y));
}

// With from at x 10 and a path of 20 and 30, this sends a move and a press at 10, moves to 20 and
// 30, and the release at 30. An empty path releases at from, which is how click works.
inline void drag(POINT from, const std::vector<POINT>& path) {
    sendAt(WM_MOUSEMOVE, from.x, from.y);
    sendAt(WM_LBUTTONDOWN, from.x, from.y, MK_LBUTTON);
    for (POINT p : path) sendAt(WM_MOUSEMOVE, p.x, p.y, MK_LBUTTON);
    POINT last = path.empty() ? from : path.back();
    sendAt(WM_LBUTTONUP, last.x, last.y);
}

inline void click(POINT p) { drag(p, {}); }

inline std::shared_ptr<Edit::Object> addObject(int32_t layer, int32_t start, int32_t end) {
    auto object = scene().createEmptyObject(layer, start, end);
    object->addEffectByName(kWindowsInput);
    object->setNumberItemsSection(object->sectionCount());
    return object;
}

// The cast is unchecked: the object must have a first effect and it must be a WindowsTestEffect,
// as addObject makes it.
inline WindowsTestEffect& inputOf(const Edit::Object& object) {
    return static_cast<WindowsTestEffect&>(*object.effects.front());
}

inline void resetScene() {
    // Selection and focus are let go before the layers are emptied. Steps and position are reset
    // together, because undoSteps subtracts one from the other.
    scene().selection = {};
    scene().focus.reset();
    scene().clearAllLayers();
    scene().undoHistory.steps.clear();
    scene().undoHistory.position = 0;
    undo().setHistory(&scene().undoHistory);
}

// Five steps at position 2 give 3. The position must not exceed the number of steps, or the
// unsigned difference wraps.
inline size_t undoSteps() { return scene().undoHistory.steps.size() - size_t(scene().undoHistory.position); }

// The main window's client area at a known size.
inline void sizeMainWindow(int width, int height) {
    HWND main = mainWindow();
    ShowWindow(main, SW_RESTORE);
    RECT outer, client;
    GetWindowRect(main, &outer);
    GetClientRect(main, &client);
    // SetWindowPos takes the outer size, so the frame is added: an outer width of 816 around a
    // client width of 800 makes 16, and a request for 1280 sets 1296.
    SetWindowPos(main, HWND_TOP, 0, 0, width + (outer.right - outer.left) - client.right,
                 height + (outer.bottom - outer.top) - client.bottom, SWP_NOACTIVATE);
    pump();
}

// 0xRRGGBB of a client pixel as the screen shows it.
inline uint32_t screenPixel(int x, int y) {
    const COLORREF c = TestSupport::readWhenDrawn([&] {
        HDC dc = GetDC(mainWindow());
        const COLORREF read = GetPixel(dc, x, y);
        ReleaseDC(mainWindow(), dc);
        return read;
    });
    // A COLORREF keeps red in its lowest byte, so the channels are put in reverse order: 0x0000FF
    // becomes 0xFF0000.
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

}  // namespace WindowsTest
