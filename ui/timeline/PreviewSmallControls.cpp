/*
 * Implements the small controls around the preview picture: volume, zoom, time counter and level
 * meter. The volume button and the meter work on the render service's movie player and fall back
 * to fixed values when there is none, while the zoom button changes the zoom and scroll position
 * of the picture control it was given. Drags are computed from the values noted at the button
 * press, not from step to step. The meter's procMove must run before its paint, since it prepares
 * the sizes and colour borders that painting uses.
 */
#include "ui/timeline/PreviewSmallControls.h"

#include <algorithm>
#include <cmath>

#include "core/Singleton.h"
#include "core/Text.h"
#include "core/WindowMouseService.h"
#include "media/XAudio2Service.h"
#include "render/RenderService.h"
#include "ui/timeline/PreviewControl.h"
#include "window/ScrollBarControl.h"
#include "window/StyleBitmapLookup.h"
#include "window/ToolTips.h"
#include "window/WindowMenu.h"

namespace Component {
namespace {

// Null while no render service exists, so each caller checks the result.
Render::MoviePlayer* player() {
    auto* render = System::Singleton<Render::RenderService>::instance();
    return render ? &render->player : nullptr;
}

// The player keeps the value that getValue reads back, and XAudio2 applies it to the sound. Either
// may be absent without stopping the other.
void applyVolume(int32_t volume) {
    if (Render::MoviePlayer* p = player()) p->volume = volume;
    if (auto* xaudio = System::Singleton<Media::XAudio2Service>::instance()) xaudio->setVolume(volume);
}

// A zoom of 0 is the mode that fits the picture to the window, not a percentage.
std::wstring zoomText(int32_t zoom) { return zoom == 0 ? std::wstring(L"WindowSize") : std::to_wstring(zoom) + L"%"; }

}  // namespace

// ---- volume button

VolulmeButtonControl::VolulmeButtonControl(Window::WindowControl& parent, int32_t size)
    : SliderButtonControl(parent, 0, 0, size, 0) {
    acceptsContextMenu = true;
    bitmap = Window::findStyleBitmap(bitmaps(), 142);
}

int32_t VolulmeButtonControl::getValue() {
    Render::MoviePlayer* p = player();
    return p ? p->volume : 100;
}

std::wstring VolulmeButtonControl::getValueText() { return std::to_wstring(getValue()) + L"%"; }

// The delta counts from the value at the start of the drag: start 90 and delta 25 give 115, held
// to 100.
void VolulmeButtonControl::setValue(int32_t start, int32_t delta) { applyVolume(std::clamp(start + delta, 0, 100)); }

void VolulmeButtonControl::procContextMenu(int32_t, int32_t) {
    Window::PopupMenu menu;
    const int32_t current = getValue();
    // Offers steps of ten; a volume in between, such as 35, leaves every item unchecked.
    for (int32_t v = 0; v <= 100; v += 10) {
        wchar_t text[16];
        std::swprintf(text, 16, L"%d%%", v);
        const Window::MenuItem item = menu.insertItem(text, [v] { applyVolume(v); });
        if (v == current) CheckMenuItem(item.menu, item.id, MF_BYCOMMAND | MF_CHECKED);
    }
    menu.show();
}

void VolulmeButtonControl::procCaptureEnd() {
    repaint();
    if (Window::ToolTips::shown()) Window::ToolTips::hide();
}

// ---- zoom button

ZoomButtonControl::ZoomButtonControl(PreviewControl& picture, Window::WindowControl& parent, int32_t x, int32_t width)
    : BitmapButtonControl(parent, x, 0, width, 0), picture_(picture) {
    acceptsContextMenu = true;
    acceptsRightButton = true;
    bitmap = Window::findStyleBitmap(bitmaps(), 149);
}

// Upward movement enlarges. Every two pixels make one step of 1 percent, compounded: start 100 and
// dy -20 give e = 10 and 100 * 1.01^10, rounded to 110. At small zooms rounding can swallow a step
// (20 * 1.01 is still 20), so the result is then pushed one percent the way of the drag. The range
// is 10 to 4000.
int32_t ZoomButtonControl::dragZoom(int32_t start, int32_t dy) {
    const int32_t e = -(dy / 2);
    int32_t z = int32_t(std::lround(double(start) * std::pow(1.01, e)));
    if (z == start && e != 0) z = e > 0 ? start + 1 : start - 1;
    return std::clamp(z, 10, 4000);
}

void ZoomButtonControl::procLButtonDown(int32_t x, int32_t y) {
    if (auto* mouse = System::Singleton<Window::WindowMouseService>::instance())
        mouse->beginCapture(x, y, Window::WindowMouseService::Cursor::Program143);
    repaint();
    panning_ = false;
    startZoom_ = picture_.zoom;
    showToolTip(zoomText(startZoom_));
}

// The right button pans instead of zooming; the scroll positions noted here are the base for the
// whole drag.
void ZoomButtonControl::procRButtonDown(int32_t x, int32_t y) {
    if (auto* mouse = System::Singleton<Window::WindowMouseService>::instance())
        mouse->beginCapture(x, y, Window::WindowMouseService::Cursor::SizeAll);
    repaint();
    panning_ = true;
    startX_ = picture_.horizontalBar().viewStart;
    startY_ = picture_.verticalBar().viewStart;
}

void ZoomButtonControl::procMouseDrag(int32_t dx, int32_t dy) {
    if (panning_) {
        // Subtracting makes the picture follow the pointer: dragging 15 to the right from scroll
        // position 100 gives 85.
        picture_.scrollTo(startX_ - dx, startY_ - dy);
        return;
    }
    // Window-size mode has no percentage to multiply, and starting from 0 would jump to the lower
    // limit of 10. The fitted percentage is taken at the first movement, so a press without a drag
    // leaves the mode on.
    if (startZoom_ == 0) startZoom_ = picture_.getWindowSizeZoom();
    picture_.zoom = dragZoom(startZoom_, dy);
    picture_.repaint();
    showToolTip(zoomText(picture_.zoom));
}

void ZoomButtonControl::procCaptureEnd() {
    repaint();
    if (Window::ToolTips::shown()) Window::ToolTips::hide();
}

void ZoomButtonControl::procContextMenu(int32_t, int32_t) {
    Window::PopupMenu menu;
    picture_.addZoomMenuItems(menu);
    menu.show();
}

// ---- time counter

TimeCounterControl::TimeCounterControl(Window::WindowControl& parent, int32_t x)
    : WindowControlRenderTarget(parent, x, 0, 1, 0) {
    // The width comes from a sample in the counter's own font plus 2 spare pixels, so it does not
    // change with the time shown.
    const Window::MeasuredText sample((*textFormatList)[Resource::ResourceService::kPreviewTime].get(), L"00:00:00.00");
    setLayoutSpec(x, 0, int32_t(sample.width) + 2, 0);
}

std::wstring TimeCounterControl::timeText(double seconds) {
    wchar_t text[16];
    System::formatTimeCentiseconds(text, seconds);
    return text;
}

void TimeCounterControl::procPaint() {
    if (!visible || fullRect().w <= 0 || fullRect().h <= 0) return;
    DrawScope scope(*this);
    if (!scope) return;
    fillArea(brush("Background"));
    // Shows zero while no time source is set. The centring below uses whole pixels: text 61 wide
    // in 80 starts at 9.
    const Window::MeasuredText text((*textFormatList)[Resource::ResourceService::kPreviewTime].get(),
                                    timeText(timeSource ? timeSource() : 0.0));
    text.draw(drawing(), brush("Text"), float((fullRect().w - int32_t(text.width)) / 2),
              float((fullRect().h - int32_t(text.height)) / 2));
}

// ---- level meter

LevelMeterControl::LevelMeterControl(Window::ControlContainer& container, int32_t x, int32_t y, int32_t height)
    : WindowControlRenderTarget(container, x, y, 0, height) {}

// Maps -60 to 0 dB linearly onto 0 to height, counted from the bottom, and clamps beyond both
// ends. At height 300, -20 dB gives 200 and -3 dB gives 285.
int32_t LevelMeterControl::levelPixel(float decibel, int32_t height) {
    const float f = std::clamp((decibel + 60.0f) / 60.0f, 0.0f, 1.0f);
    return int32_t(std::lround(float(height) * f));
}

// Prepares what drawBar uses, so a threshold change needs another call. The 6 pixels are the
// margins and the gap, 2 each: width 16 gives bars of 5, at 2 to 7 and 9 to 14.
void LevelMeterControl::procMove() {
    const int32_t w = fullRect().w, h = fullRect().h;
    meterHeight_ = std::max(h, 1);
    barWidth_ = std::max((w - 6) / 2, 1);
    markHeight_ = std::max(h / 200, 3);
    Render::MoviePlayer* p = player();
    const int32_t yellow = p ? p->levelMeterThresholdYellow : -20, red = p ? p->levelMeterThresholdRed : -3;
    yellow_ = levelPixel(float(std::min(std::max(yellow, -60), 0)), meterHeight_);
    red_ = levelPixel(float(std::min(std::max(red, -60), 0)), meterHeight_);
}

// Fills the bar in zones, with brush variant 0 up to the level and variant 1 above it. With yellow
// at 200, red at 285 and height 300, a level of 250 gives green 0 to 200 and yellow 200 to 250 in
// variant 0, then yellow to 285 and red to 300 in variant 1.
void LevelMeterControl::drawBar(int32_t x0, int32_t x1, const float (&channel)[4]) {
    const int32_t H = fullRect().h, Hm = meterHeight_, Y = yellow_, R = red_;
    const float left = float(x0), width = float(x1 - x0);
    auto span = [&](const char* key, int variant, int32_t from, int32_t to) {
        // Spans count upwards while drawing coordinates count downwards, hence H - to as the top
        // edge. Empty spans are skipped.
        if (to > from) drawing().fillRect(brushes().brush(key, variant), left, float(H - to), width, float(to - from));
    };
    const int32_t p = levelPixel(channel[0], Hm);
    if (p < Y) {
        span("LevelMeterGreen", 0, 0, p), span("LevelMeterGreen", 1, p, Y);
        span("LevelMeterYellow", 1, Y, R), span("LevelMeterRed", 1, R, Hm);
    } else if (p < R) {
        span("LevelMeterGreen", 0, 0, Y), span("LevelMeterYellow", 0, Y, p);
        span("LevelMeterYellow", 1, p, R), span("LevelMeterRed", 1, R, Hm);
    } else {
        span("LevelMeterGreen", 0, 0, Y), span("LevelMeterYellow", 0, Y, R);
        span("LevelMeterRed", 0, R, p), span("LevelMeterRed", 1, p, Hm);
    }
    // Cuts a line every 5 dB across the bar. It comes after the fills, which would cover it, and
    // before the two marks, which stay on top.
    for (int32_t v = -5; v >= -55; v -= 5) {
        const float y = float(H - levelPixel(float(v), Hm));
        drawing().fillRect(brush("Background"), left, y, width, 1.0f);
    }
    const int32_t hold = levelPixel(channel[2], Hm);
    const char* zone = hold < Y ? "LevelMeterGreen" : hold < R ? "LevelMeterYellow" : "LevelMeterRed";
    // The mark lies just under the hold level in the colour of the zone that level falls in; at
    // level 0 the span is empty and nothing is drawn.
    span(zone, 0, std::max(hold - markHeight_, 0), hold);
    const int32_t rms = levelPixel(channel[1], Hm);
    span("Background", 0, std::max(rms - markHeight_, 0), rms);
}

void LevelMeterControl::procPaint() {
    if (!visible || fullRect().w <= 0 || fullRect().h <= 0) return;
    DrawScope scope(*this);
    if (!scope) return;
    const int32_t W = fullRect().w, H = fullRect().h, B = barWidth_;
    drawing().fillRect(brush("Background"), 0, 0, float(W), float(H));
    drawBar(2, 2 + B, levels.channel[0]);
    drawBar(B + 4, 2 * B + 4, levels.channel[1]);
    Render::MoviePlayer* p = player();
    // The scale numbers appear only while the pointer is over the meter and the player is running.
    if (!hovered || !p || !p->isPlaying()) return;
    IDWriteTextFormat* format = (*textFormatList)[Resource::ResourceService::kLevelMeter].get();
    for (int32_t v = 0; v >= -55; v -= 5) {
        const Window::MeasuredText text(format, std::to_wstring(v));
        const float x = float(W) - text.width, y = float(H - levelPixel(float(v), meterHeight_));
        // Four copies in the background colour, one pixel above, left, right and below the final
        // position at x - 1, outline the number so it stays readable over the bars.
        for (auto [ox, oy] : {std::pair{-1, -1}, {-2, 0}, {0, 0}, {-1, 1}})
            text.draw(drawing(), brush("Background"), x + float(ox), y + float(oy));
        text.draw(drawing(), brush("Text"), x - 1, y);
    }
}

}  // namespace Component
