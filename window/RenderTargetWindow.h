#pragma once
// The Direct2D target of one program window (the main window or a floating one) with the
// drawing state its painting shares, its style brushes and the user-interface text format.
#include <d2d1_1.h>
#include <dwrite.h>
#include <windows.h>
#include <wrl/client.h>

#include <cstdint>

#include "media/RenderTarget.h"
#include "window/StyleBitmapList.h"
#include "window/StyleBrushList.h"

namespace Media {

class RenderTargetWindow {
public:
    RenderTargetWindow() = default;
    ~RenderTargetWindow() = default;
    RenderTargetWindow(const RenderTargetWindow&) = delete;
    RenderTargetWindow& operator=(const RenderTargetWindow&) = delete;

    // A window render target of the window's client size, drawing in pixels.
    void createRenderTarget(HWND window);
    void resize(int32_t width, int32_t height);

    RenderTarget& drawing() { return drawing_; }
    Window::StyleBrushList& brushes() { return brushes_; }
    Window::StyleBitmapList& bitmaps() { return bitmaps_; }
    // The user-interface font, made on first use.
    IDWriteTextFormat* textFormat();
    HWND window() const { return window_; }
    bool hasTarget() const { return hwndTarget_ != nullptr; }

private:
    HWND window_ = nullptr;
    RenderTarget drawing_;
    Window::StyleBrushList brushes_;
    Window::StyleBitmapList bitmaps_;
    Microsoft::WRL::ComPtr<ID2D1HwndRenderTarget> hwndTarget_;
    Microsoft::WRL::ComPtr<ID2D1DeviceContext> context_;
    Microsoft::WRL::ComPtr<IDWriteTextFormat> format_;
};

}  // namespace Media
