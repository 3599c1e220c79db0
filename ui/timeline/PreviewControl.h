#pragma once
// The picture area of both preview windows: the last rendered frame as one bitmap, fitted or at
// a zoom percentage owned by the window, centred, scrolled by two bars when larger than the area
// and panned with the middle button. Inside it the video control draws the picture and the
// anchors and hands the pointer to the anchor logic.
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/EventService.h"
#include "effect/AnchorList.h"
#include "media/ComResource.h"
#include "ui/timeline/AnchorControl.h"
#include "window/WindowControlRenderTarget.h"

namespace Control {
class LayoutControl;
class ScrollBarControl;
}  // namespace Control
namespace Media {
class FrameCapture;
}
namespace Window {
class MenuBase;
}

namespace Component {

class PreviewControl;

// What a render worker hands a preview with a frame: the anchors, swapped in under the mutex.
struct AnchorHandOff {
    Anchor::AnchorList list;
    std::mutex mutex;
    bool arrived = false;
};

class PreviewVideoControl : public Anchor::AnchorControl, public Event::EventInstance {
public:
    PreviewVideoControl(PreviewControl& owner, Window::WindowControl& parent);
    ~PreviewVideoControl() override;

    void procMouseMove(int32_t x, int32_t y) override;
    void procMouseDrag(int32_t dx, int32_t dy) override;
    void procDragCancel() override;
    bool procDragKey(UINT key) override;
    void procKeyRelease() override;
    void procLButtonDown(int32_t x, int32_t y) override;
    void procRButtonDown(int32_t x, int32_t y) override;
    void procMouseLeave() override;
    void procCaptureEnd() override;
    void procMouseHover() override { showAnchorToolTip(); }
    void procPaint() override;

private:
    PreviewControl& owner_;
};

class PreviewControl : public Window::WindowControlRenderTarget {
public:
    static constexpr int32_t kZoomSteps[] = {10, 15, 20, 30, 50, 75, 100, 150, 200, 300, 400, 600, 800, 1200,
                                             1600, 2400, 3200, 4000};
    struct FrameRect {
        float left = 0, top = 0, right = 0, bottom = 0;
    };

    PreviewControl(int32_t& zoom, Window::ControlContainer& container, int32_t y, int32_t w, int32_t h);
    ~PreviewControl() override;

    void setFrame(Media::FrameCapture& frame, AnchorHandOff& record);
    void setFrameOnly(Media::FrameCapture& frame);
    int32_t getWindowSizeZoom() const;
    void stepZoom(int32_t direction);
    void addZoomMenuItems(Window::MenuBase& menu);
    FrameRect getFrameRect();
    void showScrollBars(bool show, int32_t contentWidth, int32_t contentHeight);
    void scrollTo(int32_t x, int32_t y);
    // Remembers both bars' view starts as the start of a pan.
    void beginPan();

    void procMouseDrag(int32_t dx, int32_t dy) override;
    void procMButtonDown(int32_t x, int32_t y) override;
    void procPaint() override;
    void procMove() override;

    // The zoom step after `current` in the direction (the list's ends hold).
    static int32_t nextZoomStep(int32_t current, int32_t direction);

    int32_t& zoom;
    ID2D1Bitmap* bitmap() const { return bitmap_ ? bitmap_->object : nullptr; }
    // Pixel size of the frame shown (0 x 0 without one).
    uint32_t frameWidth() const { return frameWidth_; }
    uint32_t frameHeight() const { return frameHeight_; }
    bool scrollBarsShown() const { return scrollBarsShown_; }
    PreviewVideoControl& video() { return *video_; }
    // The area holding the video and the scroll bars.
    Control::LayoutControl& area() { return *area_; }
    Control::ScrollBarControl& horizontalBar() { return *hbar_; }
    Control::ScrollBarControl& verticalBar() { return *vbar_; }

private:
    void takeBitmap(Media::FrameCapture& frame);
    void layoutChildren(bool scrolled);

    std::unique_ptr<Media::ComResource<ID2D1Bitmap>> bitmap_;
    ID2D1RenderTarget* bitmapTarget_ = nullptr;  // the target the bitmap was made for
    uint64_t heldSerial_ = 0;                     // the capture whose pixels the bitmap holds (0: unknown)
    uint32_t frameWidth_ = 0, frameHeight_ = 0;
    Window::ControlContainer children_;
    std::unique_ptr<Control::LayoutControl> area_;
    std::unique_ptr<PreviewVideoControl> video_;
    std::unique_ptr<Control::ScrollBarControl> hbar_, vbar_;
    int32_t scrollBarSize_ = 20;
    bool scrollBarsShown_ = true;
    int32_t contentWidth_ = -1, contentHeight_ = -1;
    int32_t panX_ = 0, panY_ = 0;
};

}  // namespace Component
