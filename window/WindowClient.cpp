/*
 * Holds a tool window's placement, saved through config_, and moves the window between the dock, a
 * tab group and a floating window of its own. floating_ exists only while the client floats, and
 * many methods choose their path by it. Changes go into layout first; updateLayout then turns
 * layout into rect_, either from the floating window's client size or from the service's dock
 * rectangle, and calls procMove and procPaint. Switching between docked and floating saves the
 * settings and rebuilds the window through recreateClient.
 */
#include "window/WindowClient.h"

#include <windows.h>

#include "core/EventService.h"
#include "core/Singleton.h"
#include "core/UserInterface.h"
#include "core/WindowMouseService.h"
#include "window/WindowFloating.h"
#include "window/WindowGroupTab.h"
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
    // The order matters: the fields are bound before loading, attachWindow reads the loaded
    // floating flag, and the service gets the client only once its layout and window are set.
    config_.loadUser();
    acceptsContextMenu = true;
    attachWindow();
    if (service_) service_->registerClient(this);
}

WindowClient::~WindowClient() {
    // The client may outlive the service, so the stored pointer is used only while it is still the
    // current instance.
    bool serviceAlive = service_ && System::Singleton<WindowService>::instance() == service_;
    if (serviceAlive) service_->unregisterClient(this);
    groupTab_.reset();
    floating_.reset();
}

// A client that floats lives in its own window (none without a main window to own it).
void WindowClient::attachWindow() {
    // The flag itself is cleared, so layout and floating_ agree afterwards.
    if (layout.floating && !WindowService::mainWindow()) layout.floating = 0;
    if (layout.floating) floating_ = std::make_unique<WindowFloating>(*this);
    setWindow(floating_ ? floating_->window() : System::UserInterface::mainWindow());
}

std::wstring WindowClient::getTitle() { return dialogText(title_); }

void WindowClient::setVisible(bool visible) {
    layout.hide = visible ? 0 : 1;
    if (!visible) releaseKeyboard();
    updateLayout(false);
}

void WindowClient::showInLayout() {
    if (!isHidden()) return;
    auto* service = System::Singleton<WindowService>::instance();
    // Without the service that this client was registered with, it is shown directly and no other
    // window is rearranged.
    if (service && service == service_) service->showClient(*this);
    else setVisible(true);
}

// A hidden window keeps no keyboard focus: keys typed after it closed reach the shortcuts, not a
// control nobody sees.
void WindowClient::releaseKeyboard() {
    auto* mouse = System::Singleton<WindowMouseService>::instance();
    if (!mouse) return;
    WindowMouse* focus = mouse->focus();
    auto* control = dynamic_cast<WindowControl*>(focus);
    // The focus counts as this client's when it is the client itself or a control whose container
    // it owns. The cast gives null both for no focus and for a receiver that is not a control.
    if (focus && (focus == this || (control && control->container().owner == this))) mouse->releaseFocus(nullptr);
}

WindowClient* WindowClient::recreateClient() {
    // Unregistered while the old windows still exist, and registered again only after attachWindow
    // has chosen the new one.
    if (service_) service_->unregisterClient(this);
    groupTab_.reset();
    floating_.reset();
    // Reset to the hidden rectangle, so the next updateLayout of a visible client sees a change
    // and calls procMove and procPaint.
    rect_ = {kHiddenPosition, kHiddenPosition, 0, 0};
    attachWindow();
    if (service_) service_->registerClient(this);
    return this;
}

void WindowClient::procContextMenu(int32_t, int32_t) {
    PopupMenu menu;
    buildContextMenu(menu);
    menu.show();
}

void WindowClient::buildContextMenu(PopupMenu& menu) {
    if (service_) service_->buildPlacementMenu(*this, menu);
}

int32_t WindowClient::groupTabHeight() const { return groupTab_ ? groupTab_->stripHeight() : 0; }

Media::RenderTargetWindow& WindowClient::renderTarget() {
    // A docked client draws on the service's target, so service_ must be set unless the client
    // floats.
    return floating_ ? static_cast<Media::RenderTargetWindow&>(*floating_) : service_->renderTarget();
}

// A grouped client that leaves the dock leaves its group, and the group keeps one member shown.
void WindowClient::leaveGroup() {
    int32_t area = layout.area;
    // Cleared before the members are fetched, so the group is looked at after this client has left
    // it.
    layout.group = 0;
    if (isHidden()) layout.hide = 0;
    if (!service_) return;
    auto members = service_->groupMembers(area);
    bool anyVisible = false;
    for (WindowClient* c : members) anyVisible = anyVisible || !c->isHidden();
    // If the leaving client was the one shown, the first remaining member takes over; otherwise
    // the visible member stays as it is.
    if (!anyVisible && !members.empty()) members.front()->layout.hide = 0;
    service_->updateLayout();
}

WindowClient* WindowClient::setFloating(bool floating) {
    if (floating == (layout.floating != 0)) return this;
    // Detach mode 0 only forbids floating; a client that already floats can still be docked.
    if (floating && detachMode_ == 0) return this;
    if (layout.group != 0 && !floating_) leaveGroup();
    layout.floating = floating ? 1 : 0;
    if (floating) {
        // rect_ is relative to the main window while docked, but the floating placement is kept in
        // screen coordinates. It must be read before recreateClient resets it.
        POINT topLeft{rect_.x, rect_.y};
        ClientToScreen(WindowService::mainWindow(), &topLeft);
        layout.x = topLeft.x, layout.y = topLeft.y, layout.w = rect_.w, layout.h = rect_.h;
    } else if (service_) {
        service_->dock().makeRoomInArea(*this);
    }
    Event::EventService::postCommand(Event::EventService::kCommandUpdateLayout, 0);
    // A singleton client is rebuilt from the settings file: it must find the new placement there.
    config_.save();
    return recreateClient();
}

void WindowClient::setArea(int32_t area) {
    // An ungrouped or floating client only records the area; the dock is laid out again only if
    // the client is part of it.
    if (layout.group == 0 || floating_ || !service_) {
        layout.area = area;
        if (!floating_ && service_) service_->updateLayout();
        return;
    }
    // A visible client leaves a gap in its old group, so the first other member takes its place
    // and is shown.
    if (!isHidden()) {
        for (WindowClient* member : service_->groupMembers(layout.area)) {
            if (member == this) continue;
            service_->takeGroupPlace(*member);
            member->setVisible(true);
            break;
        }
    }
    layout.area = area;
    layout.group = 10000;
    WindowClient* shown = nullptr;
    for (WindowClient* member : service_->groupMembers(area))
        if (member != this && !member->isHidden()) shown = member;
    // The newcomer takes over the edges of the member shown in the target group and hides it, so
    // the two never share the place. With no member shown, room is made in the area instead.
    if (shown) {
        layout.left = shown->layout.left, layout.top = shown->layout.top;
        layout.right = shown->layout.right, layout.bottom = shown->layout.bottom;
        shown->setVisible(false);
    } else {
        service_->dock().makeRoomInArea(*this);
    }
    // The moved client ends up visible even if it was a hidden member before.
    layout.hide = 0;
    service_->updateLayout();
}

// A null rectangle, an ungrouped client or a floating one drops the tab; otherwise the tab is made
// on first need and kept for later layouts.
void WindowClient::updateGroupTab(Rect* rect) {
    if (!rect || layout.group == 0 || floating_) {
        groupTab_.reset();
        return;
    }
    if (!groupTab_) groupTab_ = std::make_unique<WindowGroupTab>(*this);
    groupTab_->place(*rect);
}

void WindowClient::updateLayout(bool forced) {
    Rect next{kHiddenPosition, kHiddenPosition, 0, 0};
    if (isHidden()) {
        updateGroupTab(nullptr);
        // A client already parked at the hidden rectangle gets procMove again only when forced,
        // and a hidden one is not painted.
        if (rect_ == next) {
            if (forced) procMove();
            return;
        }
        rect_ = next;
        procMove();
        return;
    }
    if (floating_) next = {0, 0, floating_->clientWidth(), floating_->clientHeight()};
    else next = service_ ? service_->dockRect(layout) : Rect{};
    // Runs before the comparison, so any change the tab makes to next counts as part of the
    // client's rectangle.
    updateGroupTab(&next);
    if (rect_ == next && !forced) return;
    rect_ = next;
    procMove();
    procPaint();
}

}  // namespace Window
