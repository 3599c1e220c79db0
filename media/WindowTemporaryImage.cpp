#include "media/WindowTemporaryImage.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/Exception.h"

namespace Media {

bool WindowTemporaryImage::pushImage(RenderTarget& drawing, int32_t x, int32_t y, int32_t width, int32_t height) {
    clear();
    ID2D1RenderTarget* target = drawing.target();
    if (!target) return false;
    // The strip in target pixels, kept inside the target.
    const D2D1_SIZE_U full = target->GetPixelSize();
    const int64_t left = std::max<int64_t>(0, std::lround(drawing.originX()) + x);
    const int64_t top = std::max<int64_t>(0, std::lround(drawing.originY()) + y);
    const int64_t right = std::min<int64_t>(full.width, std::lround(drawing.originX()) + x + int64_t(width));
    const int64_t bottom = std::min<int64_t>(full.height, std::lround(drawing.originY()) + y + int64_t(height));
    if (right <= left || bottom <= top) return false;
    const D2D1_SIZE_U size{UINT32(right - left), UINT32(bottom - top)};
    if (!bitmap_ || owner_ != target || size.width != size_.width || size.height != size_.height) {
        bitmap_.Reset();
        float dpiX = 96, dpiY = 96;
        target->GetDpi(&dpiX, &dpiY);
        // Window pixels are opaque whatever their alpha byte holds (a swap chain may leave it 0).
        const D2D1_PIXEL_FORMAT format = D2D1::PixelFormat(target->GetPixelFormat().format, D2D1_ALPHA_MODE_IGNORE);
        const HRESULT hr = target->CreateBitmap(size, nullptr, 0, D2D1::BitmapProperties(format, dpiX, dpiY), &bitmap_);
        if (FAILED(hr)) throw System::makeHResultException("render->target->CreateBitmap", "Media::WindowTemporaryImage::pushImage", hr);
        owner_ = target, size_ = size;
    }
    if (!copy(target, D2D1::RectU(UINT32(left), UINT32(top), UINT32(right), UINT32(bottom)))) {
        unsaved_ = {LONG(left), LONG(top), LONG(right), LONG(bottom)};
        unsavedWindow_ = drawing.window();
        return false;
    }
    drawing_ = &drawing;
    x_ = float(left), y_ = float(top);
    return true;
}

// Wine's window target answers E_NOTIMPL here; copying from the bitmap it draws into returns
// success there but copies nothing (measured), so no other way is tried.
bool WindowTemporaryImage::copy(ID2D1RenderTarget* target, const D2D1_RECT_U& source) {
    const D2D1_POINT_2U origin{0, 0};
    return SUCCEEDED(bitmap_->CopyFromRenderTarget(&origin, target, &source));
}

void WindowTemporaryImage::popImage(int32_t dx, int32_t dy) {
    if (!drawing_) {
        invalidateUnsaved(dx, dy);
        return;
    }
    RenderTarget& drawing = *std::exchange(drawing_, nullptr);
    if (drawing.target() != owner_) return;
    RenderTarget::Scope scope(drawing);
    if (!scope) return;
    // Pixel for pixel: a smoothed copy would blur the strip's edges into its neighbours.
    drawing.drawBitmapPart(bitmap_.Get(), x_ + float(dx) - drawing.originX(), y_ + float(dy) - drawing.originY(),
                           float(size_.width), float(size_.height), 0, 0);
}

void WindowTemporaryImage::invalidateUnsaved(int32_t dx, int32_t dy) {
    const RECT strip = std::exchange(unsaved_, RECT{});
    if (strip.right <= strip.left || !unsavedWindow_) return;
    RECT moved = strip;
    OffsetRect(&moved, dx, dy);
    InvalidateRect(unsavedWindow_, &moved, FALSE);
}

}  // namespace Media
