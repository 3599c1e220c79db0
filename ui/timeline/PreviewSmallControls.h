#pragma once
// The small controls around a preview picture: the time counter of the player strip and the
// vertical audio level meter (left and right bars with their peak, hold and RMS marks).
#include <cstdint>
#include <functional>

#include "media/ResourceService.h"
#include "render/LevelMeter.h"
#include "window/SliderButtonControl.h"
#include "window/WindowControlRenderTarget.h"

namespace Component {

class TimeCounterControl : public Window::WindowControlRenderTarget, protected Resource::FontResource {
public:
    TimeCounterControl(Window::WindowControl& parent, int32_t x);
    void procPaint() override;
    // The text shown for a time in seconds.
    static std::wstring timeText(double seconds);

    std::function<double()> timeSource;
};

class PreviewControl;

// The player's volume as a slider button: a vertical drag changes it by one per two pixels.
class VolulmeButtonControl : public SliderButtonControl {
public:
    VolulmeButtonControl(Window::WindowControl& parent, int32_t size);
    int32_t getValue() override;
    std::wstring getValueText() override;
    void setValue(int32_t start, int32_t delta) override;
    void procContextMenu(int32_t x, int32_t y) override;
    void procCaptureEnd() override;
};

// The picture's zoom: a left drag up zooms in by 1 % per two pixels (compounded, at least one
// percent), a right drag pans the picture, the context menu holds the zoom items.
class ZoomButtonControl : public Control::BitmapButtonControl {
public:
    ZoomButtonControl(PreviewControl& picture, Window::WindowControl& parent, int32_t x, int32_t width);
    void procMouseDrag(int32_t dx, int32_t dy) override;
    void procLButtonDown(int32_t x, int32_t y) override;
    void procRButtonDown(int32_t x, int32_t y) override;
    void procCaptureEnd() override;
    void procContextMenu(int32_t x, int32_t y) override;
    // The zoom a drag of dy pixels (down positive) gives from a start zoom.
    static int32_t dragZoom(int32_t start, int32_t dy);

private:
    PreviewControl& picture_;
    bool panning_ = false;
    int32_t startZoom_ = 0, startX_ = 0, startY_ = 0;
};

class LevelMeterControl : public Window::WindowControlRenderTarget, protected Resource::FontResource {
public:
    LevelMeterControl(Window::ControlContainer& container, int32_t x, int32_t y, int32_t height);
    void procMove() override;
    void procPaint() override;
    void procMouseEnter() override { repaint(); }
    void procMouseLeave() override { repaint(); }

    // The pixel of a level counted up from the bottom: round(height * clamp((v + 60) / 60, 0, 1)).
    static int32_t levelPixel(float decibel, int32_t height);
    // Resets the shown levels to silence.
    void clear() { levels = Render::LevelMeterFrame{}; }

    Render::LevelMeterFrame levels;
    int32_t meterHeight() const { return meterHeight_; }
    int32_t yellowPixel() const { return yellow_; }
    int32_t redPixel() const { return red_; }

private:
    void drawBar(int32_t x0, int32_t x1, const float (&channel)[4]);

    int32_t meterHeight_ = 1, barWidth_ = 1, markHeight_ = 3, yellow_ = 0, red_ = 0;
};

}  // namespace Component
