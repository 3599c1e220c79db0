#pragma once
// A control that draws into the render target of the window its client lives in (the client's
// floating window's, else the main window's), with that window's style brushes and icons. It
// can repaint at once, outside the window's own paint.
#include <d2d1_1.h>
#include <dwrite.h>
#include <wrl/client.h>

#include <string>
#include <string_view>

#include "window/RenderTargetWindow.h"
#include "window/WindowControl.h"

namespace Window {

// A text laid out in a format and measured: width and height taken up to the next pixel.
struct MeasuredText {
    MeasuredText(IDWriteTextFormat* format, const std::wstring& text);
    // Trims with the format's ellipsis sign at the maximum width.
    void trimAt(float maxWidth, IDWriteInlineObject* sign);
    void draw(Media::RenderTarget& drawing, ID2D1Brush* brush, float x, float y) const;

    Microsoft::WRL::ComPtr<IDWriteTextLayout> layout;
    float width = 0, height = 0;
};

class WindowControlRenderTarget : public WindowControl {
public:
    WindowControlRenderTarget(ControlContainer& container, int32_t x, int32_t y, int32_t w, int32_t h)
        : WindowControl(container, x, y, w, h), window_(targetOf(container)) {}
    WindowControlRenderTarget(WindowControl& parent, int32_t x, int32_t y, int32_t w, int32_t h)
        : WindowControl(parent, x, y, w, h), window_(targetOf(parent.container())) {}

    Media::RenderTarget& drawing() const { return window_.drawing(); }
    StyleBrushList& brushes() const { return window_.brushes(); }
    StyleBitmapList& bitmaps() const { return window_.bitmaps(); }
    Media::RenderTargetWindow& targetWindow() const { return window_; }
    // The style brush of a colour key ("ButtonBody", "Text", ...).
    ID2D1Brush* brush(std::string_view key) const { return window_.brushes().brush(key); }
    // Paints the control at once, in a draw scope of its own (nested when one is open).
    void repaint();
    // Fills the control's whole rectangle, inside its draw scope.
    void fillArea(ID2D1Brush* brush) const { drawing().fillRect(brush, 0, 0, float(fullRect().w), float(fullRect().h)); }

    static Media::RenderTargetWindow& targetOf(const ControlContainer& container);

    // Draws over the clipped rectangle with the origin at the corner of the full rectangle, also
    // when opened inside another scope; false when the control is hidden or nothing of it is visible.
    class DrawScope {
    public:
        explicit DrawScope(const WindowControlRenderTarget& control);
        ~DrawScope() noexcept(false);
        DrawScope(const DrawScope&) = delete;
        DrawScope& operator=(const DrawScope&) = delete;
        explicit operator bool() const { return clipped_; }

    private:
        Media::RenderTarget& drawing_;
        Media::RenderTarget::Scope scope_;
        bool clipped_ = false;
    };

private:
    Media::RenderTargetWindow& window_;
};

}  // namespace Window
