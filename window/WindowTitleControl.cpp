/*
 * Draws and runs the title bar over a client: an icon button, the title text and a strip that
 * holds the added buttons. The constructor builds these parts, and placeButton widens the strip
 * for each button added later. The bar paints its parts and re-places them itself, so a new child
 * must be added to procPaint, procMove and the destructor. Whether the client floats is asked anew
 * at each use, and it decides between the program's own menu and the system menu, and whether a
 * press moves the window.
 */
#include "window/WindowTitleControl.h"

#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "window/WindowClient.h"
#include "window/WindowMenu.h"
#include "window/WindowService.h"

namespace Component {

namespace {
Window::WindowMouseService* mouse() { return System::Singleton<Window::WindowMouseService>::instance(); }
}  // namespace

// The unnamed second argument is ignored. The owner taken from the container may be null, so
// client_ is tested before use.
WindowTitleControl::WindowTitleControl(Window::WindowControl& parent, int32_t, int32_t height, std::wstring text,
                                       ID2D1Bitmap* icon, bool keepWhenFloating)
    : WindowControlRenderTarget(parent, 0, 0, 0, height), title(std::move(text)), iconBitmap(icon),
      client_(parent.container().owner) {
    int32_t h = fullRect().h;
    iconButton_ = std::make_unique<Control::BitmapButtonControl>(*this, 2, 2, h - 4, h - 4);
    iconButton_->bitmap = icon;
    iconButton_->clickFunction = [this](Control::ButtonControl&) { floating() ? showSystemMenu() : showMenu(); };
    titleText_ = std::make_unique<Control::TextControl>(*this, h + 2, 0, 0, 0, L"", 2);
    area_ = std::make_unique<Control::LayoutControl>(*this, -1, 2, 0, -2);
    // With the strip taken out of the mouse service, it does not stand between the mouse and the
    // bar.
    if (mouse()) mouse()->removeWindowMouse(area_.get());
    // A window floating without caption (detach mode 2) is moved and closed by this bar alone.
    if (floating() && !keepWhenFloating && client_->detachMode() != 2)
        visible = iconButton_->visible = titleText_->visible = area_->visible = false;
    updateTitle();
}

WindowTitleControl::~WindowTitleControl() {
    // The added buttons were built with area_ as their parent, so they must go before it.
    iconButtons_.clear();
    bitmapButtons_.clear();
    area_.reset();
    titleText_.reset();
    iconButton_.reset();
}

// The layout flag alone is not enough: the floating window must exist too.
bool WindowTitleControl::floating() const { return client_ && client_->layout.floating && client_->floatingWindow(); }

void WindowTitleControl::setTitle(const std::wstring& text) {
    // The text is not stored in title, so a later updateTitle puts the old title back.
    if (floating()) SetWindowTextW(window(), text.c_str());
    titleText_->text = text;
    titleText_->textBrush = brush("Text");
}

void WindowTitleControl::updateTitle() {
    setTitle(title);
    // This must follow setTitle, which sets the normal text brush.
    titleText_->textBrush = brush("TextDisable");
}

void WindowTitleControl::placeButton(Control::ButtonControl& button) {
    // The button is already in its list, so n counts it. With h = 24, a third button gives n = 3:
    // the strip's spec starts at -72 and the button goes to 48, 20 wide.
    int32_t h = fullRect().h, n = int32_t(bitmapButtons_.size() + iconButtons_.size());
    area_->setLayoutSpec(-n * h, 2, 0, -2);
    for (auto& b : bitmapButtons_)
        if (b.get() != &button) b->updateRect();
    for (auto& b : iconButtons_)
        if (b.get() != &button) b->updateRect();
    button.setLayoutSpec(h * (n - 1), 0, h - 4, 0);
    // Buttons added to a hidden bar stay hidden with it.
    button.visible = area_->visible;
}

Control::BitmapButtonControl& WindowTitleControl::addBitmapButton(ID2D1Bitmap* bitmap) {
    // The list holds pointers, so the returned reference stays valid when the list grows.
    auto& button = *bitmapButtons_.emplace_back(std::make_unique<Control::BitmapButtonControl>(*area_, 0, 0, 0, 0));
    button.bitmap = bitmap;
    button.background = brush("Background");
    placeButton(button);
    return button;
}

Control::IconButtonControl& WindowTitleControl::addIconButton(const Media::IconShape* icon) {
    auto& button = *iconButtons_.emplace_back(std::make_unique<Control::IconButtonControl>(*area_, 0, 0, 0, 0));
    button.icon = icon;
    button.iconBrush = brush("Text");
    placeButton(button);
    return button;
}

Control::IconButtonControl& WindowTitleControl::addCloseButton(Window::WindowClient& client) {
    Control::IconButtonControl& button = addIconButton(&Control::closeIcon());
    // The client is captured by reference and must outlive the button.
    button.clickFunction = [&client](Control::ButtonControl&) {
        if (!client.isHidden()) System::Singleton<Window::WindowService>::instance()->showClient(client);
    };
    return button;
}

void WindowTitleControl::showMenu() {
    if (!client_) return;
    Window::PopupMenu menu;
    client_->buildContextMenu(menu);
    menu.show();
}

void WindowTitleControl::showSystemMenu() {
    HWND hwnd = window();
    POINT p{fullRect().x, fullRect().y + fullRect().h};
    ClientToScreen(hwnd, &p);
    // TPM_RETURNCMD makes the call return the chosen command, or 0 when the menu is dismissed. The
    // command is posted, so it runs after this click has been handled.
    UINT command = UINT(TrackPopupMenu(GetSystemMenu(hwnd, FALSE), TPM_RETURNCMD, p.x, p.y, 0, hwnd, nullptr));
    if (command) PostMessageW(hwnd, WM_SYSCOMMAND, command, 0);
}

void WindowTitleControl::procPaint() {
    DrawScope scope(*this);
    if (!scope) return;
    ID2D1Brush* back = brush(hovered && clickFunction ? "GroupingSelect" : "Grouping");
    // The grouping colours are translucent: over "Background" each repaint looks the same.
    fillArea(brush("Background"));
    drawing().fillRect(back, 0, 0, float(fullRect().w), float(fullRect().h));
    // The buttons take the bar's current brush before they are painted, which replaces the one set
    // in addBitmapButton.
    iconButton_->background = back;
    for (auto& b : bitmapButtons_) b->background = back;
    for (auto& b : iconButtons_) b->background = back;
    iconButton_->procPaint();
    titleText_->procPaint();
    for (auto& b : bitmapButtons_) b->procPaint();
    for (auto& b : iconButtons_) b->procPaint();
}

void WindowTitleControl::procMove() {
    // The children share the parent's container, so they are re-placed here one by one.
    iconButton_->updateRect();
    titleText_->updateRect();
    // The strip goes before the buttons that lie on it.
    area_->updateRect();
    for (auto& b : bitmapButtons_) b->updateRect();
    for (auto& b : iconButtons_) b->updateRect();
}

void WindowTitleControl::procMouseEnter() {
    if (clickFunction) repaint();
}

void WindowTitleControl::procMouseLeave() {
    if (clickFunction) repaint();
}

void WindowTitleControl::procLButtonDown(int32_t, int32_t) {
    if (floating()) {
        // The system moves the window by its caption; a press that moved it is no click.
        HWND hwnd = window();
        RECT before{}, after{};
        GetWindowRect(hwnd, &before);
        // The mouse capture is given up first so that the system's move loop can take it.
        // SendMessageW returns when the move has ended, so the two rectangles show whether the
        // window moved.
        ReleaseCapture();
        SendMessageW(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
        GetWindowRect(hwnd, &after);
        if (!EqualRect(&before, &after)) return;
    }
    if (clickFunction) clickFunction(*this);
}

void WindowTitleControl::procColorPick(const uint8_t* rgb) {
    if (colorPickFunction) colorPickFunction(rgb);
}

}  // namespace Component
