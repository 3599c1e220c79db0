#pragma once
// The header strip at the top of a docked tool window: the window menu button, the title and
// a second text, extra icon buttons and the close button. A floating window has its own
// caption, so there the header stays hidden.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "window/ButtonControl.h"
#include "window/TextControl.h"

namespace Window {
class PopupMenu;
class WindowClient;
}  // namespace Window

namespace Control {

// The four squares of the window menu button.
const Media::IconShape& menuIcon();

class TitleHeaderControl : public Window::WindowControlRenderTarget, protected Resource::FontResource {
public:
    TitleHeaderControl(Window::WindowControl& parent, std::wstring title);
    ~TitleHeaderControl() override;

    // A button left of the close button, its icon in "Text" over "TitleHeader".
    IconButtonControl& addIconButton(const Media::IconShape* icon);
    void showWindowMenu();
    void closeClient();

    void procPaint() override;

    std::wstring title, secondText;
    std::function<void(Window::PopupMenu&)> menuFunction;
    IconButtonControl& menuButton() { return *menuButton_; }
    IconButtonControl& closeButton() { return *closeButton_; }
    LayoutControl& buttonArea() { return *area_; }
    int32_t height() const { return fullRect().h; }

private:
    Window::WindowClient* client_;
    std::unique_ptr<IconButtonControl> menuButton_, closeButton_;
    std::unique_ptr<LayoutControl> area_;
    std::vector<std::unique_ptr<IconButtonControl>> buttons_;
};

}  // namespace Control
