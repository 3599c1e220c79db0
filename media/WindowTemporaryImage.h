#pragma once
// A saved strip of a window's render target, drawn back after transient drawing (a playback
// cursor, a drop marker) so the strip need not be painted again.
#include <d2d1_1.h>
#include <windows.h>
#include <wrl/client.h>

#include <cstdint>

#include "media/RenderTarget.h"

namespace Media {

class WindowTemporaryImage {
public:
    WindowTemporaryImage() = default;
    WindowTemporaryImage(const WindowTemporaryImage&) = delete;
    WindowTemporaryImage& operator=(const WindowTemporaryImage&) = delete;

    // Saves the pixels from x (relative to the drawing origin) and the origin's top, of that
    // width and height; false when the target cannot give its pixels back (Wine's window target
    // cannot), and then only the strip's place is kept. A failing bitmap creation throws
    // "render->target->CreateBitmap".
    bool pushImage(RenderTarget& drawing, int32_t x, int32_t width, int32_t height) {
        return pushImage(drawing, x, 0, width, height);
    }
    // The same from (x, y), both relative to the drawing origin.
    bool pushImage(RenderTarget& drawing, int32_t x, int32_t y, int32_t width, int32_t height);
    // Draws the saved pixels back at their place, or moved by (dx, dy) (a scrolled view), and
    // forgets them. Where the pixels could not be saved, the strip's place in the window is
    // invalidated instead, so the window's next paint draws it again.
    void popImage(int32_t dx = 0, int32_t dy = 0);
    bool holds() const { return drawing_ != nullptr; }
    // Forgets the saved pixels (a repaint made them stale).
    void clear() { drawing_ = nullptr, unsaved_ = {}; }

private:
    bool copy(ID2D1RenderTarget* target, const D2D1_RECT_U& source);
    void invalidateUnsaved(int32_t dx, int32_t dy);

    RenderTarget* drawing_ = nullptr;
    ID2D1RenderTarget* owner_ = nullptr;
    Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap_;
    D2D1_SIZE_U size_{0, 0};
    RECT unsaved_{};  // the strip in window pixels when it could not be copied
    HWND unsavedWindow_ = nullptr;
    float x_ = 0, y_ = 0;
};

}  // namespace Media
