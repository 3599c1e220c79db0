/*
 * Turns pointer positions into zoom values by interpolating between neighbouring table entries,
 * and paints the cells with the same geometry. procMove derives the cell width and margin that
 * both picking and painting read. Press, move, drag and wheel all end in applyZoom, which hands a
 * differing value to changeFunction and leaves zoom and level untouched.
 */
#include "window/ZoomGaugeControl.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/GlobalTables.h"
#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "window/ToolTips.h"

namespace Control {

namespace {
Window::WindowMouseService& mouse() { return *System::Singleton<Window::WindowMouseService>::instance(); }
const int32_t* const kTable = System::Table::kTimelineZoomLevels;
// One less than the number of entries, so kTable[i + 1] stays in range for every i below kCells.
constexpr int32_t kCells = int32_t(std::size(System::Table::kTimelineZoomLevels)) - 1;
}  // namespace

ZoomGaugeControl::ZoomGaugeControl(Window::ControlContainer& container, int32_t x, int32_t y, int32_t w, int32_t h)
    : WindowControlRenderTarget(container, x, y, w, h) {
    acceptsWheel = true;
}

ZoomGaugeControl::ZoomGaugeControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t w, int32_t h)
    : WindowControlRenderTarget(parent, x, y, w, h) {
    acceptsWheel = true;
}

void ZoomGaugeControl::procMove() {
    int32_t w = fullRect().w;
    cell_ = w / kCells;
    // Keeps the width at least 1, since setZoomFromX divides by it.
    if (cell_ < 2) cell_ = 1;
    // Centres the pixels left over by the integer division.
    margin_ = (w - kCells * cell_) / 2;
}

void ZoomGaugeControl::setZoomFromX(int32_t x) {
    // The + 1 makes cell 0 start at entry 1: with margin 0 and cell width 10, x = 25 gives 3.5,
    // halfway between entries 3 and 4.
    float q = float(x - margin_) / float(cell_) + 1;
    int32_t i = int32_t(q);
    float f = q - float(i);
    // From kCells upwards there is no next entry to blend with, so the last one is used.
    int32_t value = i < 0 || i >= kCells ? kTable[std::clamp(i, 0, kCells)]
                                         : int32_t(std::lround((1 - f) * kTable[i] + f * kTable[i + 1]));
    Edit::FrameZoom next;
    next.handler = [](int32_t v) { return std::clamp(v, 20, 100000); };
    next.set(value);
    applyZoom(next);
}

// next is a copy, so changeFunction may alter it without touching zoom.
void ZoomGaugeControl::applyZoom(Edit::FrameZoom next) {
    if (next.get() != zoom.get()) changeFunction(*this, next);
}

void ZoomGaugeControl::procLButtonDown(int32_t x, int32_t y) {
    mouse().beginDrag(x, y, mouse().currentCursor());
    // procMouseDrag receives offsets, so it needs this start to rebuild the position.
    pressX_ = x;
    setZoomFromX(x);
}

void ZoomGaugeControl::procMouseMove(int32_t x, int32_t) {
    if (pressed) setZoomFromX(x);
}

// While pressed the dispatcher reports drags from the press point.
void ZoomGaugeControl::procMouseDrag(int32_t dx, int32_t) { setZoomFromX(pressX_ + dx); }

void ZoomGaugeControl::procMouseWheel(int32_t, int32_t, int32_t delta) {
    applyZoom(Edit::FrameZoom::stepZoom(zoom.get(), delta <= 0 ? -1 : 1));
}

void ZoomGaugeControl::procMouseHover() { Window::ToolTips::showAtCursor(L"レイヤー表示の拡大率を変更", -1); }

void ZoomGaugeControl::procPaint() {
    DrawScope scope(*this);
    if (!scope) return;
    float h = float(fullRect().h);
    drawing().fillRect(brush("Background"), 0, 0, float(fullRect().w), h);
    for (int32_t i = 0; i < kCells; ++i) {
        const char* key = i < level ? (hovered ? "ZoomGaugeHover" : "ZoomGauge")
                                    : (hovered ? "ZoomGaugeOffHover" : "ZoomGaugeOff");
        // Drawing one pixel less than the cell width leaves a gap between neighbours.
        drawing().fillRect(brush(key), float(margin_ + i * cell_), 2, float(cell_ - 1), h - 4);
    }
}

}  // namespace Control
