#pragma once
// The common frame of the dockable tool windows: the title header across the top (hidden while
// the window floats, whose own caption then names it) and the content controls below it, all
// in one control container over the client rectangle. A hidden window paints nothing.
#include <memory>
#include <string>

#include "core/EventService.h"
#include "window/TextControl.h"
#include "window/TitleHeaderControl.h"
#include "window/WindowClientRenderTarget.h"

namespace Component {

class ToolWindow : public Window::WindowClientRenderTarget, public Event::EventInstance {
public:
    // withHeader false: the window draws its own title bar in the body. detachMode as the
    // window client takes it (1: floats in a framed window).
    ToolWindow(const std::wstring& title, const std::string& name, const DefaultLayout& defaults,
               bool withHeader = true, int32_t detachMode = 1);
    ~ToolWindow() override;

    void procPaint() override;
    void procMove() override;
    void setVisible(bool visible) override;

    Control::TitleHeaderControl& header() { return *header_; }
    // The height the header takes (0 while the window floats or has none).
    int32_t headerHeight() const;
    // Shown with a non-empty area.
    bool hasArea() const { return !isHidden() && rect().w > 0 && rect().h > 0; }

protected:
    // Called after the controls were placed anew; the window's own follow-up of a move.
    virtual void layoutContent() {}
    // Called after the window was shown or hidden.
    virtual void visibilityChanged() {}
    // The parent of the content controls: the whole client rectangle.
    Control::LayoutControl& body() { return *body_; }

    Window::ControlContainer container_;

private:
    std::unique_ptr<Control::LayoutControl> body_;
    std::unique_ptr<Control::TitleHeaderControl> header_;
};

}  // namespace Component
