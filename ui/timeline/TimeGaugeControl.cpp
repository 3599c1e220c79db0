/*
 * Paints a time ruler from the current scene and passes mouse input on to the owner's object area.
 * Frame range, cursor and video rate are read from the scene at each paint, and owner_ turns frame
 * numbers into x positions, so no view state is kept here. Tick spacing comes from tickStep and
 * label text from label, which depend only on their arguments. The menu command writes to the
 * scene directly, then repaints and notifies listeners.
 */
#include "ui/timeline/TimeGaugeControl.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/SettingService.h"
#include "core/Singleton.h"
#include "media/ResourceService.h"
#include "core/WindowMouseService.h"
#include "project/EditService.h"
#include "project/Scene.h"
#include "ui/timeline/EditComponent.h"
#include "ui/timeline/EditLayerObjectControl.h"
#include "window/WindowMenu.h"

namespace Component {

namespace {

// Callers need a live EditService with a current scene, as both pointers are followed directly.
// The scene is looked up at each call, so don't hold the reference across a change of scene.
Edit::Scene& currentScene() { return *System::Singleton<Edit::EditService>::instance()->currentScene; }

}  // namespace

TimeGaugeControl::TimeGaugeControl(EditComponent& owner, Window::WindowControl& parent, int32_t left)
    : WindowControlRenderTarget(parent, left, 0, 0, 0), owner_(owner) {
    acceptsRightButton = true;
    acceptsWheel = true;
    acceptsContextMenu = true;
}

// Spacing shrinks as zoom grows: at scale 1.0 and zoom 10000, r is 10 and the step is 100000 /
// 10000 = 10 frames; at scale 1.5 it is 15. Zoom 200000 divides to 0, which the lower bound lifts
// to 1. The paint loop advances by this value and takes remainders by ten times it, so it must
// stay positive.
int32_t TimeGaugeControl::tickStep(int32_t zoom, float dpiScale) {
    const int64_t r = std::llround(double(dpiScale) * 10.0);
    return int32_t(std::max<int64_t>(1, r * 10000 / std::max(1, zoom)));
}

// Cuts off instead of rounding: frame 4000 at rate 30 and scale 1 is 133.33 seconds, giving
// 00:02:13.33. A rate below 1 counts as 1, which keeps the division defined.
std::wstring TimeGaugeControl::label(int64_t frame, int32_t rate, int32_t scale) {
    const double t = double(frame) * scale / std::max(1, rate);
    const int64_t s = int64_t(t);
    const int64_t hundredths = int64_t(t * 100) % 100;
    char text[128];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", int(s / 3600), int(s % 3600 / 60), int(s % 60),
                  int(hundredths));
    // The text is plain ASCII, so widening it character by character loses nothing.
    return std::wstring(text, text + std::strlen(text));
}

void TimeGaugeControl::procPaint() {
    const Window::Rect& r = fullRect();
    if (r.w <= 0 || r.h <= 0) return;
    DrawScope scope(*this);
    if (!scope) return;
    const Edit::Scene& s = currentScene();
    Media::RenderTarget& d = drawing();
    const float w = float(r.w), h = float(r.h);
    // For a height of 40 these are 20 and 30. Label ticks start at half, the other ticks at
    // quarter, and the range band one pixel below half.
    const int32_t half = int32_t(std::floor(h * 0.5)), quarter = int32_t(std::floor(h * 0.75));
    d.fillRect(brush("Background"), 0, 0, w, h);
    if (s.frameRangeStart >= 0 && s.frameRangeEnd >= 0) {
        d.fillRect(brush("FrameRangeOutside"), 0, float(half + 1), w, h - float(half + 1));
        // The range end is inclusive, so the band runs to the left edge of the following frame; a
        // range from 10 to 10 still covers one frame.
        const int32_t a = owner_.frameX(s.frameRangeStart), b = owner_.frameX(int64_t(s.frameRangeEnd) + 1);
        d.fillRect(brush("FrameRangeSelect"), float(a), float(half + 1), float(b - a), h - float(half + 1));
    }
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    const int64_t step = tickStep(owner_.zoom(), settings ? settings->dpiScale() : 1.0f);
    const int64_t labelStep = step * 10;
    auto& textFormat = Resource::ResourceService::Get().textFormatList[Resource::ResourceService::kTimeGauge];
    IDWriteTextFormat* format = textFormat.get();
    const float lineHeight = textFormat.getHeight();
    const float labelY = std::round(h * 0.5f - lineHeight) + 1;
    const int64_t first = owner_.firstFrame();
    // Starts at the label tick at or before the first frame, because its text can reach into view
    // while the tick itself lies left of the edge. With step 10 and first frame 250 that is 200.
    // Only the x test ends the loop, so frameX must grow with f.
    for (int64_t f = first - first % labelStep;; f += step) {
        const int32_t x = owner_.frameX(f);
        if (x >= r.w) break;
        const bool isLabel = f % labelStep == 0;
        if (isLabel)
            owner_.texts.draw(d, format, label(f, s.videoRate, s.videoScale), brush("Text"), float(x), labelY, 200.0f,
                              lineHeight + 4);
        if (x >= 0)
            d.drawLine(brush("Border"), float(x) + 0.5f, float(isLabel ? half : quarter), float(x) + 0.5f, h);
    }
    const int32_t x0 = owner_.frameX(s.cursorFrame), x1 = owner_.frameX(int64_t(s.cursorFrame) + 1);
    if (x1 < 0 || x0 >= r.w) return;
    // A frame at most one pixel wide gets the plain line, whatever displayFrameCursorWide says.
    if (x1 - x0 <= 1) {
        d.drawLine(brush("FrameCursor"), float(x0) + 0.5f, 0, float(x0) + 0.5f, h);
    } else if (owner_.options.displayFrameCursorWide) {
        d.fillRect(brush("FrameCursorWide"), float(x0), 0, float(x1 - x0), h);
    } else {
        d.drawLine(brush("FrameCursor"), float(x0) + 0.5f, 0, float(x0) + 0.5f, h);
        d.fillRect(brush("FrameCursorWide"), float(x0), float(quarter + 1), float(x1 - x0), h - float(quarter + 1));
    }
}

void TimeGaugeControl::procLButtonDown(int32_t x, int32_t y) {
    auto* mouse = System::Singleton<Window::WindowMouseService>::instance();
    EditLayerObjectControl& area = owner_.objectArea();
    // The capture moves before the press is forwarded, so that a drag begun on the ruler continues
    // in the object area.
    if (mouse->captureReceiver() == this) mouse->setCaptureReceiver(&area);
    // Rebases the point from this control to the area: with the ruler at y 30 and the area at y
    // 60, a press at y 10 arrives as -20. The area's handler must therefore accept negative y.
    area.procLButtonDown(x + fullRect().x - area.fullRect().x, y + fullRect().y - area.fullRect().y);
}

void TimeGaugeControl::procRButtonDown(int32_t x, int32_t y) {
    auto* mouse = System::Singleton<Window::WindowMouseService>::instance();
    EditLayerObjectControl& area = owner_.objectArea();
    if (mouse->captureReceiver() == this) mouse->setCaptureReceiver(&area);
    area.procRButtonDown(x + fullRect().x - area.fullRect().x, y + fullRect().y - area.fullRect().y);
}

void TimeGaugeControl::procMouseWheel(int32_t x, int32_t y, int32_t delta) {
    EditLayerObjectControl& area = owner_.objectArea();
    area.procMouseWheel(x + fullRect().x - area.fullRect().x, y + fullRect().y - area.fullRect().y, delta);
}

void TimeGaugeControl::buildMenu(Window::PopupMenu& menu) {
    const Edit::Scene& s = currentScene();
    // The command fetches the scene again when it runs instead of keeping s. It writes -1 to both
    // ends, the unset state that procPaint tests for, before listeners are told.
    Window::MenuItem clear = menu.insertItem(L"フレーム範囲選択を解除", [this] {
        Edit::Scene& scene = currentScene();
        if (scene.frameRangeStart < 0 && scene.frameRangeEnd < 0) return;
        scene.frameRangeStart = scene.frameRangeEnd = -1;
        repaint();
        if (auto* e = System::Singleton<Event::EventService>::instance()) e->selectionRangeChanged.notify(-1, -1);
    });
    if (s.frameRangeStart < 0 || s.frameRangeEnd < 0) EnableMenuItem(clear.menu, clear.id, MF_BYCOMMAND | MF_GRAYED);
    menu.insertSeparator();
    // The qualified call runs the WindowClient version even if EditComponent overrides it, so only
    // the general window items follow the separator.
    owner_.Window::WindowClient::buildContextMenu(menu);
}

void TimeGaugeControl::procContextMenu(int32_t, int32_t) {
    Window::PopupMenu menu;
    buildMenu(menu);
    menu.show();
}

}  // namespace Component
