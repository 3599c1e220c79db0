#pragma once
// The small controls around a preview picture: the time counter of the player strip and the
// vertical audio level meter (left and right bars with their peak, hold and RMS marks).
#include <cstdint>
#include <functional>

#include "media/ResourceService.h"
#include "render/LevelMeter.h"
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
