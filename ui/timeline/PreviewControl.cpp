/*
 * Shows the rendered edit frame with its anchors, and handles zoom, scrolling and panning.
 * setFrame copies a captured frame into a Direct2D bitmap and takes over the anchors that arrived
 * with it; the video control paints that bitmap where getFrameRect puts it, then the anchors on
 * top. getFrameRect also shows, hides and sizes the scroll bars, so painting can change the
 * layout. Painting asks through shownSizeChanged for frames of the size on screen, and heldSerial_
 * tells which capture the bitmap contains, so that unchanged rows need not be copied again.
 */
#include "ui/timeline/PreviewControl.h"

#include <algorithm>
#include <cmath>

#include <wrl/client.h>

#include "core/Exception.h"
#include "core/SettingService.h"
#include "core/SettingValue.h"
#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "media/FrameCapture.h"
#include "project/EditService.h"
#include "window/ScrollBarControl.h"
#include "window/TextControl.h"
#include "window/ToolTips.h"
#include "window/WindowMenu.h"

namespace Component {

// ---- the video control

PreviewVideoControl::PreviewVideoControl(PreviewControl& owner, Window::WindowControl& parent)
    : AnchorControl(parent, 0, 0, 0, 0), owner_(owner) {
    acceptsRightButton = true;
    if (Event::EventService* e = eventService())
        e->selectionChanged.add(eventOwner(), [this] { repaint(); });
}

PreviewVideoControl::~PreviewVideoControl() {
    // The handler holds this control's address, so it must not outlive it.
    if (Event::EventService* e = eventService()) e->removeHandlers(eventOwner());
}

void PreviewVideoControl::procMouseMove(int32_t x, int32_t y) { anchorMouseMove(x, y); }
void PreviewVideoControl::procMouseDrag(int32_t dx, int32_t dy) { dragMove(dx, dy); }
void PreviewVideoControl::procDragCancel() { endDrag(); }
bool PreviewVideoControl::procDragKey(UINT key) { return anchorDragKey(key); }
void PreviewVideoControl::procKeyRelease() {
    // The drag ends before the selection is toggled, so no drag carries on with an object that is
    // no longer selected.
    endDrag();
    if (auto* edit = System::Singleton<Edit::EditService>::instance()) edit->toggleSelectObject(this);
}
void PreviewVideoControl::procLButtonDown(int32_t x, int32_t y) { anchorLButtonDown(x, y); }
void PreviewVideoControl::procRButtonDown(int32_t x, int32_t y) { anchorRButtonDown(x, y); }
void PreviewVideoControl::procMouseLeave() { anchorMouseLeave(); }
void PreviewVideoControl::procCaptureEnd() { anchorCaptureEnd(); }

void PreviewVideoControl::procPaint() {
    if (!visible || fullRect().w <= 0 || fullRect().h <= 0) return;
    // Asked before the draw scope opens, because it may show or hide the scroll bars and thereby
    // change this control's own rectangle.
    const PreviewControl::FrameRect r = owner_.getFrameRect();
    DrawScope scope(*this);
    if (!scope) return;
    ID2D1Bitmap* bitmap = owner_.bitmap();
    if (!bitmap || owner_.frameWidth() == 0 || owner_.frameHeight() == 0) {
        fillArea(brush("OutsideDisplay"));
        return;
    }
    ID2D1RenderTarget* target = drawing().target();
    // Three ways to paint: a bitmap already at the shown size goes in unscaled, a full bitmap at
    // 100% or more keeps hard pixel edges, and everything else is smoothed. The test itself may
    // request a frame of another size.
    if (owner_.bitmapFitsShownSize()) {
        // Shrunk on the GPU to the size shown: placed pixel for pixel, at the nearest whole pixel.
        // Only the margins are filled: on a software renderer every filled or drawn pixel costs.
        const auto size = owner_.bitmapSize();
        // Rounds halves upwards on both sides of zero: 10.5 becomes 11 and -3.5 becomes -3.
        const float left = std::floor(r.left + 0.5f), top = std::floor(r.top + 0.5f);
        fillAround(left, top, float(size.width), float(size.height));
        if (!copyIntoTarget(bitmap, left, top))
            target->DrawBitmap(bitmap, D2D1::RectF(left, top, left + float(size.width), top + float(size.height)),
                               1.0f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
    } else if (owner_.zoom >= 100 && !owner_.bitmapShrunk()) {
        fillArea(brush("OutsideDisplay"));
        const D2D1_RECT_F place = D2D1::RectF(r.left, r.top, r.right, r.bottom);
        target->DrawBitmap(bitmap, place, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
    } else {
        fillArea(brush("OutsideDisplay"));
        const D2D1_RECT_F place = D2D1::RectF(r.left, r.top, r.right, r.bottom);
        // Multi-sample interpolation is offered by the device context's DrawBitmap, not by the
        // plain render target's. The reference gained here is given back by Release after the
        // draw.
        ID2D1DeviceContext* context = nullptr;
        const HRESULT hr = target->QueryInterface(__uuidof(ID2D1DeviceContext), reinterpret_cast<void**>(&context));
        if (FAILED(hr) || !context)
            throw System::makeHResultException("getRenderTarget()->QueryInterface",
                                               "Component::PreviewVideoControl::procPaint", hr);
        context->DrawBitmap(bitmap, &place, 1.0f, D2D1_INTERPOLATION_MODE_MULTI_SAMPLE_LINEAR, nullptr, nullptr);
        context->Release();
    }
    const ViewRect frame{r.left, r.top, r.right, r.bottom};
    // Anchors are laid out against the frame's rectangle, so a zoom, scroll or resize has to reach
    // them before they are drawn.
    if (!(frame == view)) {
        view = frame;
        layoutAnchors();
    }
    drawAnchors();
}

// Fills up to four bands around the picture. For a 100 by 80 control with a 60 by 40 picture at
// 20, 20 these are rows 0 to 20 and 60 to 80 at full width, and two side bands 20 wide between
// them.
void PreviewVideoControl::fillAround(float left, float top, float width, float height) {
    ID2D1Brush* outside = brush("OutsideDisplay");
    const float w = float(fullRect().w), h = float(fullRect().h);
    const float right = left + width, bottom = top + height;
    if (top > 0) drawing().fillRect(outside, 0, 0, w, top);
    if (bottom < h) drawing().fillRect(outside, 0, bottom, w, h - bottom);
    // A picture reaching past the control is cut here, so the side bands stay inside it.
    const float bandTop = std::max(0.0f, top), bandBottom = std::min(h, bottom);
    if (bandBottom <= bandTop) return;
    if (left > 0) drawing().fillRect(outside, 0, bandTop, left, bandBottom - bandTop);
    if (right < w) drawing().fillRect(outside, right, bandTop, w - right, bandBottom - bandTop);
}

// Copies the picture straight into the bitmap behind the window. False tells the caller to draw it
// the ordinary way; true also covers a picture that is entirely out of sight.
bool PreviewVideoControl::copyIntoTarget(ID2D1Bitmap* bitmap, float left, float top) {
    ID2D1RenderTarget* target = drawing().target();
    Microsoft::WRL::ComPtr<ID2D1DeviceContext> context;
    if (FAILED(target->QueryInterface(__uuidof(ID2D1DeviceContext), reinterpret_cast<void**>(context.GetAddressOf()))))
        return false;
    Microsoft::WRL::ComPtr<ID2D1Image> image;
    context->GetTarget(image.GetAddressOf());
    Microsoft::WRL::ComPtr<ID2D1Bitmap> picture;
    // The device context may have no target, or one that is not a bitmap and cannot be copied
    // into.
    if (!image || FAILED(image.As(&picture))) return false;
    // A copy moves bytes as they are: both must hold the same pixel format.
    if (picture->GetPixelFormat().format != bitmap->GetPixelFormat().format) return false;
    // Window pixels of the picture, cut to the control's visible rectangle and the target.
    const D2D1_SIZE_U targetSize = picture->GetPixelSize(), size = bitmap->GetPixelSize();
    const auto& v = visibleRect();
    // The position is relative to the control; adding the drawing origin turns it into target
    // pixels.
    const int64_t x = int64_t(std::lround(drawing().originX() + left)), y = int64_t(std::lround(drawing().originY() + top));
    // The copy knows nothing of the control's clip, so the cut is made here. A picture 500 wide at
    // x = -30, in a control visible from 0 to 400, gives x0 = 0 and x1 = 400, read from source
    // columns 30 to 430.
    const int64_t x0 = std::max({x, int64_t(v.x), int64_t(0)}), y0 = std::max({y, int64_t(v.y), int64_t(0)});
    const int64_t x1 = std::min({x + int64_t(size.width), int64_t(v.x) + v.w, int64_t(targetSize.width)});
    const int64_t y1 = std::min({y + int64_t(size.height), int64_t(v.y) + v.h, int64_t(targetSize.height)});
    if (x1 <= x0 || y1 <= y0) return true;
    // No flush first: nothing drawn earlier in the draw covers the picture (controls do not
    // overlap and none clears the window), so a renderer that holds draws back cannot paint over
    // the copy; the anchors drawn after it land on top. A flush cost the software renderer more
    // than the copy.
    const D2D1_POINT_2U to = D2D1::Point2U(UINT32(x0), UINT32(y0));
    const D2D1_RECT_U from = D2D1::RectU(UINT32(x0 - x), UINT32(y0 - y), UINT32(x1 - x), UINT32(y1 - y));
    return SUCCEEDED(picture->CopyFromBitmap(&to, bitmap, &from));
}

// ---- the picture control

PreviewControl::PreviewControl(int32_t& zoomValue, Window::ControlContainer& container, int32_t y, int32_t w,
                               int32_t h)
    : WindowControlRenderTarget(container, 0, y, w, h),
      zoom(zoomValue),
      children_(container.owner, priority() + 1, visibleRect(), fullRect()) {
    acceptsMiddleButton = true;
    scrollBarSize_ = Setting::scrollBarSize.get();
    const int32_t sb = scrollBarSize_;
    area_ = std::make_unique<Control::LayoutControl>(children_, 0, 0, 0, 0);
    video_ = std::make_unique<PreviewVideoControl>(*this, *area_);
    video_->setLayoutSpec(0, 0, -sb, -sb);
    hbar_ = std::make_unique<Control::ScrollBarControl>(*area_, 0, -sb, -sb, sb);
    hbar_->vertical = false;
    vbar_ = std::make_unique<Control::ScrollBarControl>(*area_, -sb, 0, sb, -sb);
    vbar_->vertical = true;
    // Each bar moves its own axis and passes on the other bar's current position, so that axis
    // stays where it is.
    hbar_->scrollFunction = [this](Control::ScrollBarControl&, int position) { scrollTo(position, vbar_->viewStart); };
    vbar_->scrollFunction = [this](Control::ScrollBarControl&, int position) { scrollTo(hbar_->viewStart, position); };
}

PreviewControl::~PreviewControl() {
    // The bars and the video control go before area_, the layout they sit in.
    vbar_.reset();
    hbar_.reset();
    video_.reset();
    area_.reset();
    children_.children.clear();
    bitmap_.reset();
}

// Brings the bitmap up to the captured frame by the cheapest way that works: nothing, the changed
// rows, a whole copy, or a new bitmap. The lock is held throughout because the pixels are read
// from the capture itself.
void PreviewControl::takeBitmap(Media::FrameCapture& frame) {
    std::lock_guard lock(frame.mutex);
    const Media::ImageBuffer& image = frame.image;
    ID2D1RenderTarget* target = drawing().target();
    if (!target || image.width == 0 || image.height == 0) {
        // With no target or an empty image the sizes are reset too, so that getFrameRect reports
        // no frame.
        bitmap_.reset();
        frameWidth_ = frameHeight_ = 0;
        bitmapSize_ = {};
        heldSerial_ = 0;
        return;
    }
    // A frame of the size shown goes into the bitmap held; another size or target makes a new
    // one. Copying a whole frame into a bitmap costs far more than the frame's changed rows, so
    // a capture that follows the one the bitmap holds brings only those.
    const bool kept = bitmap_ && bitmap_->object && target == bitmapTarget_ && image.width == bitmapSize_.width &&
                      image.height == bitmapSize_.height && image.format == bitmapFormat_;
    // The image may already be shrunk, so the frame's real size is kept apart from the bitmap's;
    // zoom and layout work with the real one. A size of 0 means the image is the frame.
    frameWidth_ = frame.frameWidth ? frame.frameWidth : image.width;
    frameHeight_ = frame.frameHeight ? frame.frameHeight : image.height;
    if (kept && frame.serial != 0 && frame.serial == heldSerial_) return;
    // Rows covering most of the frame go whole: a copy into part of a bitmap may cost the
    // platform more per row than a whole one.
    const bool few = uint64_t(frame.changedBottom - frame.changedTop) * 2 <= image.height;
    // Changed rows suffice only on top of the capture right before this one; after a skipped
    // capture the other rows would be stale. With rows 100 to 300 of 1080 changed, 400 is at most
    // 1080, so just those rows are copied.
    if (kept && few && frame.previousSerial != 0 && frame.previousSerial == heldSerial_) {
        const D2D1_RECT_U rows = D2D1::RectU(0, frame.changedTop, image.width, frame.changedBottom);
        // With no changed rows the bitmap is already right, and only the serial moves on.
        if (frame.changedTop >= frame.changedBottom ||
            SUCCEEDED(bitmap_->object->CopyFromMemory(&rows, image.row(frame.changedTop), image.pitch))) {
            heldSerial_ = frame.serial;
            return;
        }
    }
    // Cleared before the copy: if it fails, the contents are unknown and no later partial copy may
    // build on them.
    heldSerial_ = 0;
    if (kept && SUCCEEDED(bitmap_->object->CopyFromMemory(nullptr, image.data.pointer, image.pitch))) {
        heldSerial_ = frame.serial;
        return;
    }
    bitmap_ = image.createRenderTargetBitmap(target, D2D1_ALPHA_MODE_IGNORE);
    bitmapTarget_ = target;
    bitmapSize_ = {image.width, image.height};
    bitmapFormat_ = image.format;
    heldSerial_ = frame.serial;
}

void PreviewControl::setFrame(Media::FrameCapture& frame, AnchorHandOff& record) {
    takeBitmap(frame);
    {
        std::lock_guard lock(record.mutex);
        // When no new anchors have arrived, those already shown stay. takeBitmap has released the
        // frame's lock by now, so the two locks are never held together here.
        if (record.arrived) {
            // Swapping hands the items over without copying them; the old ones end up in the
            // record and are cleared there.
            if (&record.list.items != &video_->items) record.list.items.swap(video_->items);
            record.list.clear();
            record.arrived = false;
        }
    }
    video_->layoutAnchors();
    video_->repaint();
}

void PreviewControl::setFrameOnly(Media::FrameCapture& frame) {
    takeBitmap(frame);
    // Anchors of an earlier frame must not stay on top of a picture that comes without any.
    video_->items.clear();
    video_->layoutAnchors();
    video_->repaint();
}

// The percentage at which the frame fits the window, rounded down: 1920 by 1080 in 960 by 600
// gives the smaller of 50 and 55. stepZoom starts from it when zoom is 0.
int32_t PreviewControl::getWindowSizeZoom() const {
    if (!bitmap_ || frameWidth_ == 0 || frameHeight_ == 0) return 100;
    const uint32_t w = uint32_t(std::max(0, fullRect().w)), h = uint32_t(std::max(0, fullRect().h));
    return int32_t(std::min(h * 100u / frameHeight_, w * 100u / frameWidth_));
}

// The pixel size a shrunk frame has on screen, or 0 by 0 when no shrinking applies. At zoom 0,
// 1920 by 1080 in an 800 by 600 area gives 800 by 450; at zoom 50 it gives 960 by 540 in any area.
PreviewControl::PixelSize PreviewControl::shownSize(uint32_t frameWidth, uint32_t frameHeight, const ShownArea& area) {
    if (frameWidth == 0 || frameHeight == 0 || area.width <= 0 || area.height <= 0 || area.zoom >= 100) return {};
    const float W = float(area.width), H = float(area.height), bw = float(frameWidth), bh = float(frameHeight);
    float w, h;
    if (area.zoom <= 0) {
        // As getFrameRect fits the frame.
        if (bh * W < bw * H)
            w = W, h = bh * W / bw;
        else
            w = bw * H / bh, h = H;
    } else {
        w = bw * float(area.zoom) * 0.01f, h = bh * float(area.zoom) * 0.01f;
    }
    const auto width = uint32_t(std::lround(w)), height = uint32_t(std::lround(h));
    if (width == 0 || height == 0 || width >= frameWidth || height >= frameHeight) return {};
    return {width, height};
}

// True only for a bitmap shrunk to exactly the shown size. A full-size bitmap that is wanted as
// such gives false, and the normal drawing takes it.
bool PreviewControl::bitmapFitsShownSize() {
    const PixelSize shrunk = shownSize(frameWidth_, frameHeight_, shownArea());
    const PixelSize wanted = shrunk.width ? shrunk : PixelSize{frameWidth_, frameHeight_};
    if (bitmapSize_ == wanted) return shrunk.width != 0;
    if (!(wanted == askedSize_) && shownSizeChanged) {
        // Remembered before the call, so that further paints, even one caused by the callback, do
        // not ask again while the new frame is on its way.
        askedSize_ = wanted;
        shownSizeChanged();
    }
    return false;
}

// Relies on kZoomSteps rising. Each loop keeps the last match, which is the nearest step below or,
// scanning backwards, the nearest above. Beyond either end of the table the outermost step is
// returned.
int32_t PreviewControl::nextZoomStep(int32_t current, int32_t direction) {
    int32_t next;
    if (direction < 0) {
        next = kZoomSteps[0];
        for (int32_t step : kZoomSteps)
            if (step < current) next = step;
    } else {
        next = kZoomSteps[std::size(kZoomSteps) - 1];
        for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
            if (*it > current) next = *it;
    }
    return std::clamp(next, 10, 4000);
}

void PreviewControl::stepZoom(int32_t direction) {
    // A zoom of 0 means fit to window, so stepping starts from the percentage actually shown.
    zoom = nextZoomStep(zoom ? zoom : getWindowSizeZoom(), direction);
    repaint();
    POINT p;
    GetCursorPos(&p);
    p.y += GetSystemMetrics(SM_CYCURSOR);
    Window::ToolTips::show(p, std::to_wstring(zoom) + L"%", 0);
}

void PreviewControl::addZoomMenuItems(Window::MenuBase& menu) {
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    if (!settings) return;
    const System::IniFile::VALUE& value = settings->config().findValue("PreviewZoom");
    if (value.text.empty()) return;
    for (const System::IniFile::VALUE& part : value.split(",")) {
        const int32_t n = part.toIntOr(-1);
        // Parts that are not numbers come back as -1 and are left out. A list of 0,50,100 gives
        // WindowSize, 50% and 100%.
        if (n < 0) continue;
        wchar_t text[32];
        std::swprintf(text, 32, L"%d%%", n);
        const Window::MenuItem item = menu.insertItem(n == 0 ? std::wstring(L"WindowSize") : std::wstring(text), [this, n] {
            zoom = n;
            repaint();
        });
        if (n == zoom) CheckMenuItem(item.menu, item.id, MF_BYCOMMAND | MF_CHECKED);
    }
}

// Places the frame in this control's coordinates. It also updates the scroll bars, so it is more
// than a query.
PreviewControl::FrameRect PreviewControl::getFrameRect() {
    const float W = float(fullRect().w), H = float(fullRect().h);
    if (!bitmap_ || frameWidth_ == 0 || frameHeight_ == 0) {
        showScrollBars(false, 0, 0);
        return {};
    }
    const float bw = float(frameWidth_), bh = float(frameHeight_);
    if (zoom <= 0) {
        showScrollBars(false, 0, 0);
        // Compares the aspect ratios without dividing. A 1920 by 1080 frame in 800 by 600 is
        // limited by the width: height 450, top 75.
        if (bh * W < bw * H) {
            const float height = bh * W / bw, top = (H - height) * 0.5f;
            return {0, top, W, top + height};
        }
        const float width = bw * H / bh, left = (W - width) * 0.5f;
        return {left, 0, left + width, H};
    }
    const float w = bw * float(zoom) * 0.01f, h = bh * float(zoom) * 0.01f;
    int32_t left = (fullRect().w - int32_t(w)) / 2, top = (fullRect().h - int32_t(h)) / 2;
    // Overflow on one axis brings up both bars, but only the overflowing axis follows its bar; the
    // other stays centred. viewStart is read after showScrollBars, which may have just changed it.
    if (left < 0 || top < 0) {
        showScrollBars(true, int32_t(std::lround(w)), int32_t(std::lround(h)));
        if (left < 0) left = -hbar_->viewStart;
        if (top < 0) top = -vbar_->viewStart;
    } else {
        showScrollBars(false, 0, 0);
    }
    return {float(left), float(top), float(left) + w, float(top) + h};
}

void PreviewControl::layoutChildren(bool scrolled) {
    const int32_t sb = scrollBarSize_;
    if (scrolled) {
        video_->setLayoutSpec(0, 0, -sb, -sb);
        hbar_->setLayoutSpec(0, -sb, -sb, 0);
        vbar_->setLayoutSpec(-sb, 0, 0, 0);
        hbar_->visible = vbar_->visible = true;
    } else {
        // Hidden bars are also moved out of the area, and the video control takes over their
        // space.
        hbar_->setLayoutSpec(-1, -1, -1, -1);
        vbar_->setLayoutSpec(-1, -1, -1, -1);
        hbar_->visible = vbar_->visible = false;
        video_->setLayoutSpec(0, 0, 0, 0);
    }
    children_.updateChildLayout();
}

void PreviewControl::showScrollBars(bool show, int32_t contentWidth, int32_t contentHeight) {
    if (!show) {
        // getFrameRect calls this at each paint, so an unchanged state must cost nothing and
        // trigger no layout.
        if (!scrollBarsShown_) return;
        scrollBarsShown_ = false;
        contentWidth_ = contentHeight_ = -1;
        layoutChildren(false);
        return;
    }
    if (scrollBarsShown_ && contentWidth == contentWidth_ && contentHeight == contentHeight_) return;
    // The centre of the view as a share of the whole range: for 0 to 999 with a view from 200 to
    // 599 it is 400 / 1000 = 0.4. It is taken before the limits change, so that zooming keeps the
    // same spot in the middle.
    auto ratio = [](const Control::ScrollBarControl& bar) {
        return ((bar.viewStart + bar.viewEnd + 1) * 0.5 - bar.minimum) / double(bar.maximum - bar.minimum + 1);
    };
    double rx = 0.5, ry = 0.5;
    if (scrollBarsShown_ && contentWidth_ >= 0) {
        rx = ratio(*hbar_);
        ry = ratio(*vbar_);
    } else {
        scrollBarsShown_ = true;
        // The layout has to come first, because the bars take space from the video control, whose
        // size becomes the view length below.
        layoutChildren(true);
    }
    contentWidth_ = contentWidth, contentHeight_ = contentHeight;
    auto apply = [](Control::ScrollBarControl& bar, int32_t size, int32_t view, double r) {
        bar.minimum = std::min(size, 0);
        bar.maximum = std::max(size, 0);
        bar.setViewRange(bar.viewStart, bar.viewEnd);
        // Sets the length of the view first; setCenterRatio then moves it to the remembered
        // centre.
        bar.setViewRange(0, view);
        bar.setCenterRatio(r);
    };
    apply(*hbar_, contentWidth, video_->fullRect().w, rx);
    apply(*vbar_, contentHeight, video_->fullRect().h, ry);
    hbar_->repaint();
    vbar_->repaint();
}

void PreviewControl::scrollTo(int32_t x, int32_t y) {
    bool moved = false;
    auto move = [&](Control::ScrollBarControl& bar, int32_t position) {
        if (bar.viewStart == position) return;
        const int32_t page = bar.viewEnd - bar.viewStart;
        // Keeps the whole page inside the range: with limits 0 and 1000 and a page of 400, the
        // position ends at 600.
        position = std::clamp(position, bar.minimum, std::max(bar.minimum, bar.maximum - page));
        bar.setViewRange(position, position + page);
        bar.repaint();
        moved = true;
    };
    move(*hbar_, x);
    move(*vbar_, y);
    if (moved) repaint();
}

// Measured from the positions beginPan stored, not from the last move. The picture follows the
// mouse: 30 pixels to the right from position 200 scrolls to 170.
void PreviewControl::procMouseDrag(int32_t dx, int32_t dy) { scrollTo(panX_ - dx, panY_ - dy); }

void PreviewControl::procMButtonDown(int32_t x, int32_t y) {
    if (auto* mouse = System::Singleton<Window::WindowMouseService>::instance())
        mouse->beginCapture(x, y, Window::WindowMouseService::Cursor::SizeAll);
    beginPan();
}

void PreviewControl::beginPan() {
    panX_ = hbar_->viewStart;
    panY_ = vbar_->viewStart;
}

void PreviewControl::procPaint() {
    DrawScope scope(*this);
    if (!scope) return;
    for (Window::WindowControl* child : children_.children) child->procPaint();
}

void PreviewControl::procMove() {
    // The video control needs its new size before the bars can take their view length from it.
    children_.updateChildLayout();
    if (!scrollBarsShown_ || contentWidth_ < 0) return;
    auto keep = [](Control::ScrollBarControl& bar, int32_t view) {
        // The centre is worked out before the view length changes, so a resize keeps the same part
        // of the picture in the middle.
        const double r = ((bar.viewStart + bar.viewEnd + 1) * 0.5 - bar.minimum) / double(bar.maximum - bar.minimum + 1);
        bar.setViewRange(0, view);
        bar.setCenterRatio(r);
    };
    keep(*hbar_, video_->fullRect().w);
    keep(*vbar_, video_->fullRect().h);
}

}  // namespace Component
