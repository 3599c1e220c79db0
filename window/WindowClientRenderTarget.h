#pragma once
// A tool window that draws into the render target of the window it lives in (its floating
// window's, else the main window's), chosen once at construction, with that window's style
// brushes and icons. The target and the lists belong to the window, not to the client.
#include "window/RenderTargetWindow.h"
#include "window/WindowClient.h"

namespace Window {

class WindowClientRenderTarget : public WindowClient {
public:
    WindowClientRenderTarget(const std::wstring& title, const std::string& name, const DefaultLayout& defaults,
                             int32_t detachMode)
        : WindowClient(title, name, defaults, detachMode), window_(WindowClient::renderTarget()) {}

    Media::RenderTarget& drawing() { return window_.drawing(); }
    StyleBrushList& brushes() { return window_.brushes(); }
    StyleBitmapList& bitmaps() { return window_.bitmaps(); }
    Media::RenderTargetWindow& targetWindow() { return window_; }

private:
    Media::RenderTargetWindow& window_;
};

}  // namespace Window
