/*
 * Builds the container, body and optional header, and passes paints and moves on to them. A move
 * places the container's children first and then calls layoutContent, so derived windows work with
 * current rectangles. Showing or hiding runs the same move before visibilityChanged.
 */
#include "ui/tools/ToolWindow.h"

namespace Component {

ToolWindow::ToolWindow(const std::wstring& title, const std::string& name, const DefaultLayout& defaults,
                       bool withHeader, int32_t detachMode)
    : WindowClientRenderTarget(title, name, defaults, detachMode), container_(this, 100, rect(), rect()) {
    body_ = std::make_unique<Control::LayoutControl>(container_, 0, 0, 0, 0);
    if (withHeader) header_ = std::make_unique<Control::TitleHeaderControl>(*body_, title);
}

ToolWindow::~ToolWindow() {
    // The header was made with the body as its parent, so it is destroyed first.
    header_.reset();
    body_.reset();
}

int32_t ToolWindow::headerHeight() const { return header_ && header_->visible ? header_->height() : 0; }

void ToolWindow::procPaint() {
    if (!hasArea()) return;
    Media::RenderTarget::Scope scope(drawing());
    if (!scope) return;
    for (Window::WindowControl* child : container_.children) child->procPaint();
}

void ToolWindow::procMove() {
    container_.updateChildLayout();
    layoutContent();
}

void ToolWindow::setVisible(bool visible) {
    WindowClient::setVisible(visible);
    procMove();
    visibilityChanged();
}

}  // namespace Component
