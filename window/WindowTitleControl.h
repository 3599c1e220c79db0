#pragma once
// The title bar of a tool window drawn inside its client: an icon button (the window or system
// menu), the title text, right-hand bitmap and icon buttons and a click action. On a floating
// window a press on it moves the window, and only a press that did not move it clicks.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "window/ButtonControl.h"
#include "window/TextControl.h"

namespace Window {
class WindowClient;
}

namespace Component {

class WindowTitleControl : public Window::WindowControlRenderTarget, protected Resource::FontResource {
public:
    // Across the parent's width, height pixels high. When the window floats and keepWhenFloating
    // is off the bar stays hidden (the floating window's caption shows the title).
    WindowTitleControl(Window::WindowControl& parent, int32_t unused, int32_t height, std::wstring title,
                       ID2D1Bitmap* icon, bool keepWhenFloating);
    ~WindowTitleControl() override;

    // Shows the text as the title (and the floating window's caption) in "Text".
    void setTitle(const std::wstring& text);
    // Shows the bar's own title again, in "TextDisable".
    void updateTitle();
    Control::BitmapButtonControl& addBitmapButton(ID2D1Bitmap* bitmap);
    Control::IconButtonControl& addIconButton(const Media::IconShape* icon);
    // A close-icon button that hides the client as a header's close button does.
    Control::IconButtonControl& addCloseButton(Window::WindowClient& client);

    void procPaint() override;
    void procMove() override;
    void procMouseEnter() override;
    void procMouseLeave() override;
    void procLButtonDown(int32_t x, int32_t y) override;
    void procColorPick(const uint8_t* rgb) override;

    std::wstring title;
    ID2D1Bitmap* iconBitmap;
    std::function<void(WindowTitleControl&)> clickFunction;
    std::function<void(const uint8_t*)> colorPickFunction;

    Control::BitmapButtonControl& iconButton() { return *iconButton_; }
    Control::TextControl& titleText() { return *titleText_; }
    Control::LayoutControl& buttonArea() { return *area_; }
    bool floating() const;

private:
    void placeButton(Control::ButtonControl& button);
    void showMenu();
    void showSystemMenu();

    Window::WindowClient* client_;
    std::unique_ptr<Control::BitmapButtonControl> iconButton_;
    std::unique_ptr<Control::TextControl> titleText_;
    std::unique_ptr<Control::LayoutControl> area_;
    std::vector<std::unique_ptr<Control::BitmapButtonControl>> bitmapButtons_;
    std::vector<std::unique_ptr<Control::IconButtonControl>> iconButtons_;
};

}  // namespace Component
