/*
 * Lays out and paints a title strip with a menu button, a close button and a row of extra buttons
 * held by a layout control. When the owning client floats, the constructor hides all of it and
 * returns early, so colours and click handlers are set only for a docked client. The menu button
 * opens the client's context menu, extended by menuFunction, and the close button hands a visible
 * client to the window service. procPaint draws the strip first and then has the buttons paint
 * themselves over it.
 */
#include "window/TitleHeaderControl.h"

#include "core/SettingValue.h"
#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "window/WindowClient.h"
#include "window/WindowMenu.h"
#include "window/WindowService.h"

namespace Control {

namespace {
Window::WindowMouseService* mouse() { return System::Singleton<Window::WindowMouseService>::instance(); }
}  // namespace

const Media::IconShape& menuIcon() {
    static const Media::IconShape shape{{},
                                        {{{0.15f, 0.15f}, {0.45f, 0.45f}},
                                         {{0.55f, 0.55f}, {0.85f, 0.85f}},
                                         {{0.15f, 0.55f}, {0.45f, 0.85f}},
                                         {{0.55f, 0.15f}, {0.85f, 0.45f}}},
                                        {}};
    return shape;
}

TitleHeaderControl::TitleHeaderControl(Window::WindowControl& parent, std::wstring text)
    : WindowControlRenderTarget(parent, 0, 0, 0, Setting::titleHeaderHeight.get() + 2), title(std::move(text)),
      client_(parent.container().owner) {
    // Only the header's buttons take the mouse.
    if (mouse()) mouse()->removeWindowMouse(this);
    // With a header height setting of 20 the strip is 22 high and both buttons are 18 square.
    int32_t h = fullRect().h;
    menuButton_ = std::make_unique<IconButtonControl>(*this, 2, 2, h - 4, h - 4);
    closeButton_ = std::make_unique<IconButtonControl>(*this, -h, 2, h - 4, h - 4);
    area_ = std::make_unique<LayoutControl>(*this, -1, 2, 0, -2);
    if (mouse()) mouse()->removeWindowMouse(area_.get());
    menuButton_->icon = &menuIcon();
    closeButton_->icon = &closeIcon();
    bool floating = client_ && client_->layout.floating;
    if (floating) {
        visible = menuButton_->visible = closeButton_->visible = area_->visible = false;
        return;
    }
    for (IconButtonControl* b : {menuButton_.get(), closeButton_.get()}) {
        b->iconBrush = brush("Text");
        b->background = brush("TitleHeader");
    }
    menuButton_->clickFunction = [this](ButtonControl&) { showWindowMenu(); };
    closeButton_->clickFunction = [this](ButtonControl&) { closeClient(); };
}

// Children go before their parent: the extra buttons were made on area_, so they are destroyed
// first.
TitleHeaderControl::~TitleHeaderControl() {
    buttons_.clear();
    area_.reset();
    closeButton_.reset();
    menuButton_.reset();
}

IconButtonControl& TitleHeaderControl::addIconButton(const Media::IconShape* icon) {
    int32_t h = fullRect().h, n = int32_t(buttons_.size()) + 1;
    // The area's spec grows by one strip height per button, and the new button sits at h * (n - 1)
    // inside it. For h = 22 the first button gives -44 and offset 0, the second -66 and offset 22.
    area_->setLayoutSpec(-(n + 1) * h, 2, 0, -2);
    // Earlier buttons are placed relative to the area, so they are resolved again once its spec
    // has changed.
    for (auto& placed : buttons_) placed->updateRect();
    auto button = std::make_unique<IconButtonControl>(*area_, h * (n - 1), 0, h - 4, 0);
    button->icon = icon;
    button->iconBrush = brush("Text");
    button->background = brush("TitleHeader");
    // In a floating window the header is hidden, and a button added later must stay hidden with
    // it.
    button->visible = visible;
    buttons_.push_back(std::move(button));
    return *buttons_.back();
}

void TitleHeaderControl::showWindowMenu() {
    if (!client_) return;
    Window::PopupMenu menu;
    client_->buildContextMenu(menu);
    // Runs after the client's own entries are in, so the extra ones follow them.
    if (menuFunction) menuFunction(menu);
    menu.show();
}

void TitleHeaderControl::closeClient() {
    // WindowClient::showInLayout uses the same showClient call to bring a hidden client back, so a
    // hidden one must stop here.
    if (!client_ || client_->isHidden()) return;
    System::Singleton<Window::WindowService>::instance()->showClient(*client_);
}

void TitleHeaderControl::procPaint() {
    DrawScope scope(*this);
    if (!scope) return;
    float w = float(fullRect().w), h = float(fullRect().h), H = float(Setting::titleHeaderHeight.get());
    drawing().fillRect(brush("TitleHeader"), 0, 0, w, H);
    // The strip is made 2 higher than the height setting; what lies below the title colour gets
    // the window background.
    drawing().fillRect(brush("Background"), 0, H, w, h - H);
    Window::MeasuredText measured((*textFormatList)[Resource::ResourceService::kControl].get(), title);
    measured.draw(drawing(), brush("Text"), h + 2, (H - measured.height) / 2 + 1);
    if (!secondText.empty()) {
        Window::MeasuredText second((*textFormatList)[Resource::ResourceService::kControlSmall].get(), secondText);
        // Follows the title with a gap of 9: for h = 22 and a title 50 wide, the title starts at
        // 24 and this text at 83.
        second.draw(drawing(), brush("Text"), h + 2 + measured.width + 9, (H - second.height) / 2 + 1);
    }
    for (auto* b : {menuButton_.get(), closeButton_.get()}) b->procPaint();
    for (auto& b : buttons_) b->procPaint();
}

}  // namespace Control
