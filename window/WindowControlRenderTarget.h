#pragma once
// A control that paints itself with Direct2D on its window's render target, in the style
// colours of that window. It can repaint at once, outside the window's own paint.
#include <d2d1_1.h>
#include <dwrite.h>
#include <wrl/client.h>

#include <string>
#include <string_view>

#include "media/RenderTarget.h"
#include "window/WindowControl.h"

namespace Media {
class RenderTargetWindow;
}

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
    using WindowControl::WindowControl;

    Media::RenderTargetWindow& targetWindow() const;
    Media::RenderTarget& drawing() const;
    // The style brush of a colour key ("ButtonBody", "Text", ...).
    ID2D1Brush* brush(std::string_view key) const;
    // Paints the control now, inside a draw of its own when the window is not painting.
    void repaint();

    // Draws over the clipped rectangle with the origin at the corner of the full rectangle;
    // false when the control is hidden or nothing of it is visible.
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
};

}  // namespace Window
