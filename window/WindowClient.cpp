#include "window/WindowClient.h"

#include <windows.h>

#include "core/Singleton.h"
#include "core/UserInterface.h"
#include "window/WindowMenu.h"
#include "window/WindowService.h"

namespace Window {

WindowClient::WindowClient(const std::wstring& title, const std::string& name, const DefaultLayout& defaults,
                           int32_t detachMode)
    : WindowMouse(System::UserInterface::mainWindow(), rect_, 100),
      service_(System::Singleton<WindowService>::instance()), title_(title), section_("Window." + name),
      detachMode_(detachMode), config_(section_.c_str()) {
    config_.add("left", &layout.left, defaults.left)
        .add("top", &layout.top, defaults.top)
        .add("right", &layout.right, defaults.right)
        .add("bottom", &layout.bottom, defaults.bottom)
        .add("area", &layout.area, defaults.area)
        .add("hide", &layout.hide, defaults.visible ? 0 : 1)
        .add("group", &layout.group, 0)
        .add("floating", &layout.floating, 0)
        .add("x", &layout.x, 0)
        .add("y", &layout.y, 0)
        .add("w", &layout.w, 0)
        .add("h", &layout.h, 0)
        .add("zoom", &layout.zoom, 0);
    config_.loadUser();
    acceptsContextMenu = true;
    if (service_) service_->registerClient(this);
}

WindowClient::~WindowClient() {
    if (service_ && System::Singleton<WindowService>::instance() == service_) service_->unregisterClient(this);
}

std::wstring WindowClient::getTitle() { return dialogText(title_); }

void WindowClient::setVisible(bool visible) {
    layout.hide = visible ? 0 : 1;
    updateLayout(false);
}

void WindowClient::procContextMenu(int32_t, int32_t) {
    PopupMenu menu;
    buildContextMenu(menu);
    menu.show();
}

void WindowClient::buildContextMenu(PopupMenu& menu) {
    if (service_) service_->buildPlacementMenu(*this, menu);
}

void WindowClient::updateLayout(bool forced) {
    Rect next;
    if (isHidden()) {
        next = {kHiddenPosition, kHiddenPosition, 0, 0};
        if (rect_ == next) {
            if (forced) procMove();
            return;
        }
        rect_ = next;
        procMove();
        return;
    }
    next = service_ ? service_->dockRect(layout) : Rect{};
    if (rect_ == next && !forced) return;
    rect_ = next;
    procMove();
    procPaint();
}

}  // namespace Window
