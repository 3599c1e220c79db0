#pragma once
// The picture area of both preview windows: the last rendered frame as one bitmap, fitted or at
// a zoom percentage owned by the window, centred, scrolled by two bars when larger than the area
// and panned with the middle button. Inside it the video control draws the picture and the
// anchors and hands the pointer to the anchor logic.
#include <cstdint>
#include <functional>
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
    // Fills the control but for the picture's pixels (left, top, width, height).
    void fillAround(float left, float top, float width, float height);
    // Copies the picture into the window's target at (left, top) of this control, clipped to
    // what the control shows; false where the target takes no copy (then it is drawn instead).
    bool copyIntoTarget(ID2D1Bitmap* bitmap, float left, float top);

    PreviewControl& owner_;
};

class PreviewControl : public Window::WindowControlRenderTarget {
public:
    static constexpr int32_t kZoomSteps[] = {10, 15, 20, 30, 50, 75, 100, 150, 200, 300, 400, 600, 800, 1200,
                                             1600, 2400, 3200, 4000};
    struct FrameRect {
        float left = 0, top = 0, right = 0, bottom = 0;
    };
    // What the size a frame is shown at depends on: the control's size and the zoom.
    struct ShownArea {
        int32_t width = 0, height = 0, zoom = 0;
    };
    struct PixelSize {
        uint32_t width = 0, height = 0;
        bool operator==(const PixelSize&) const = default;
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
    // The pixels a frame of this size covers on the screen when they are fewer than the frame's
    // on both axes (fitted into a smaller area, or zoomed below 100%); 0 x 0 when the frame is
    // shown whole or enlarged. Any thread.
    static PixelSize shownSize(uint32_t frameWidth, uint32_t frameHeight, const ShownArea& area);
    ShownArea shownArea() const { return {fullRect().w, fullRect().h, zoom}; }
    // Called when the bitmap holds a frame shrunk to a size the picture no longer shows (a
    // resize or another zoom): the window asks for the frame again at the new size.
    std::function<void()> shownSizeChanged;
    // The bitmap held and the size wanted of it; asks for a new frame (once for each size).
    bool bitmapFitsShownSize();

    int32_t& zoom;
    ID2D1Bitmap* bitmap() const { return bitmap_ ? bitmap_->object : nullptr; }
    // Pixel size of the frame shown (0 x 0 without one).
    uint32_t frameWidth() const { return frameWidth_; }
    uint32_t frameHeight() const { return frameHeight_; }
    // Pixel size of the bitmap: the frame's, or the size it was shrunk to before it came.
    PixelSize bitmapSize() const { return bitmapSize_; }
    bool bitmapShrunk() const { return !(bitmapSize_ == PixelSize{frameWidth_, frameHeight_}); }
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
    PixelSize bitmapSize_;
    uint32_t bitmapFormat_ = 0;  // the image format the bitmap was made from
    PixelSize askedSize_{UINT32_MAX, UINT32_MAX};  // the shown size a new frame was last asked for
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
