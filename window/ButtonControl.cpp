/*
 * Handles presses and painting for the self-drawn buttons. A press starts a drag through the mouse
 * service, sets the pressed state and fires the stored click function on the way down, not at
 * release. Painting opens a DrawScope, stops if that fails, then lays down fill, content and frame
 * in that order, with colours chosen by state. The repeat button adds a timer that runs until the
 * capture ends, and the text-with-icon button gives its icon square a mouse receiver of its own.
 */
#include "window/ButtonControl.h"

#include <algorithm>

#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "window/ToolTips.h"

namespace Control {

using Window::WindowMouseService;

namespace {
// Dereferenced without a test, so the mouse service must exist before any button can be pressed.
WindowMouseService& mouse() { return *System::Singleton<WindowMouseService>::instance(); }
IDWriteTextFormat* controlFormat(std::array<Resource::TextFormat, Resource::ResourceService::kTextFormatCount>* list) {
    return (*list)[Resource::ResourceService::kControl].get();
}
}  // namespace

const Media::IconShape& closeIcon() {
    static const Media::IconShape shape{{}, {}, {{{0.3f, 0.3f}, {0.7f, 0.7f}, 0.15f}, {{0.3f, 0.7f}, {0.7f, 0.3f}, 0.15f}}};
    return shape;
}

// The order of the tests is the precedence: disabled beats pressed, and pressed beats hovered, so
// a button held under the pointer shows the press colour.
const char* ButtonControl::bodyKey(const Window::WindowMouse& state) {
    if (!state.enabled) return "ButtonBodyDisable";
    if (state.pressed) return "ButtonBodyPress";
    if (state.hovered) return "ButtonBodyHover";
    return "ButtonBody";
}

void ButtonControl::press(int32_t x, int32_t y) {
    mouse().beginDrag(x, y, mouse().currentCursor());
    pressed = true;
    repaint();
}

// press() goes first, so the capture and the pressed look are in place before the owner's function
// runs.
void ButtonControl::procLButtonDown(int32_t x, int32_t y) {
    press(x, y);
    click();
}

void ButtonControl::procMouseHover() {
    if (!toolTip.empty()) Window::ToolTips::showAtCursor(toolTip, -1);
}

void BitmapButtonControl::procPaint() {
    DrawScope scope(*this);
    if (!scope) return;
    float w = float(fullRect().w), h = float(fullRect().h);
    // The background shows only on an unframed button at rest; otherwise the state colour replaces
    // it. With no background nothing is filled, even when framed.
    if (background) drawing().fillRect(framed || hovered || pressed ? bodyBrush() : background, 0, 0, w, h);
    if (bitmap) drawing().drawBitmap(bitmap, 0, 0, w, h, 1.0f);
    if (framed) frame(w, h);
}

void IconButtonControl::procPaint() {
    DrawScope scope(*this);
    if (!scope) return;
    float w = float(fullRect().w), h = float(fullRect().h);
    if (framed || iconBrush) {
        // With an icon brush, the background shows at rest and gives way to the state colour on
        // hover or press. A framed button without an icon brush ignores its background.
        bool plain = background && iconBrush && !hovered && !pressed;
        drawing().fillRect(plain ? background : bodyBrush(), 0, 0, w, h);
    } else if (background) {
        drawing().fillRect(background, 0, 0, w, h);
    }
    // An unframed icon without its own brush shows the button state in the icon itself.
    ID2D1Brush* ink = iconBrush ? iconBrush : framed ? textBrush() : bodyBrush();
    if (icon) drawing().drawShape(ink, *icon, 0, 0, w, h);
    if (framed) frame(w, h);
}

RepeatClickButtonControl::RepeatClickButtonControl(Window::ControlContainer& container)
    : IconButtonControl(container, 0, 0, 0, 0) {}

// The shape is kept by pointer and must outlive the button, as the static one from closeIcon()
// does.
RepeatClickButtonControl::RepeatClickButtonControl(Window::WindowControl& parent, int32_t x, int32_t width,
                                                   const Media::IconShape* shape)
    : IconButtonControl(parent, x, 0, width, 0) {
    icon = shape;
    framed = true;
}

int32_t RepeatClickButtonControl::repeatDelay() {
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    return settings ? settings->measurements().keyRepeatDelay : 500;
}

int32_t RepeatClickButtonControl::repeatInterval() {
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    return settings ? settings->measurements().keyRepeatInterval : 100;
}

// With the fallback delay of 500 and interval of 100, clicks come at 0, 500, 600, 700 and so on.
// The first timer callback clicks and then re-arms the same timer with the shorter interval;
// armed_ is updated before each set() so that armedInterval() matches.
void RepeatClickButtonControl::procLButtonDown(int32_t x, int32_t y) {
    if (pressFunction) pressFunction(*this);
    press(x, y);
    click();
    armed_ = UINT(repeatDelay());
    timer_.set(armed_, [this] {
        click();
        armed_ = UINT(repeatInterval());
        timer_.set(armed_, [this] { click(); });
    });
}

// The timer stops first, so no repeat click can follow the release function.
void RepeatClickButtonControl::procCaptureEnd() {
    timer_.clear();
    repaint();
    if (releaseFunction) releaseFunction(*this);
}

TextButtonControl::TextButtonControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t w, int32_t h,
                                     int32_t alignment)
    : ButtonControl(parent, x, y, w, h), alignment(alignment) {}

// For a 100 by 24 button and 40 by 12 text, centring gives (30, 6). Left alignment gives x = 12 /
// 6 = 2, raised to 3. Text 120 wide would centre at -10, so it also starts at 3 and keeps its
// beginning in view.
D2D1_POINT_2F TextButtonControl::textOrigin(int32_t alignment, float w, float h, float tw, float th) {
    D2D1_POINT_2F p{0, 0};
    if (alignment == 0 || alignment == 2) p = {(w - tw) / 2, (h - th) / 2};
    else if (alignment == 1) p = {th / 6, (h - th) / 2};
    return {std::max(p.x, 3.0f), std::max(p.y, 3.0f)};
}

void TextButtonControl::procPaint() {
    DrawScope scope(*this);
    if (!scope) return;
    float w = float(fullRect().w), h = float(fullRect().h);
    drawing().fillRect(bodyBrush(), 0, 0, w, h);
    auto& format = (*textFormatList)[Resource::ResourceService::kControl];
    Window::MeasuredText measured(format.get(), text);
    // Trimmed before the origin is computed, so centring uses the shortened width.
    if (alignment == 2) measured.trimAt(w - 4, format.getTrimmingSign());
    D2D1_POINT_2F at = textOrigin(alignment, w, h, measured.width, measured.height);
    measured.draw(drawing(), textBrush(), at.x, at.y);
    if (alignment == 1) {
        // The mark scales with the text: for height 20 in a 100 by 24 button, d = 4, e = 95 and m
        // = 12, giving a downward triangle with corners (95, 8), (83, 8) and (89, 16).
        float d = measured.height / 5, e = w - measured.height * 0.25f, m = h / 2;
        drawing().fillTriangle(brush("Text"), {e, m - d}, {e - 3 * d, m - d}, {e - 1.5f * d, m + d});
    }
    frame(w, h);
}

void TextButtonWheelControl::procMouseEnter() {
    // Tested on entry, so a wheel function assigned while the pointer is already inside raises the
    // flag only at the next entry.
    if (wheelFunction) acceptsWheel = true;
    repaint();
}

void TextButtonWheelControl::procMouseLeave() {
    if (wheelFunction) acceptsWheel = false;
    repaint();
}

void TextButtonWheelControl::procMouseWheel(int32_t, int32_t, int32_t delta) {
    if (wheelFunction && hovered) wheelFunction(*this, delta);
}

bool TextButtonWheelControl::isWheelTarget() {
    if (!wheelFunction || !hovered) return false;
    // A missing predicate counts as yes. The predicate is asked only here; procMouseWheel() does
    // not repeat it.
    return !wheelPredicate || wheelPredicate(*this);
}

CheckButtonControl::CheckButtonControl(Window::ControlContainer& container, int32_t x, int32_t y, int32_t w,
                                       int32_t h)
    : ButtonControl(container, x, y, w, h) {}

CheckButtonControl::CheckButtonControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t w, int32_t h)
    : ButtonControl(parent, x, y, w, h) {}

// Takes over clickFunction, so one set earlier is lost, and one set later stops the toggling. The
// state flips before the call, so the function reads the new value.
void CheckButtonControl::setCheckFunction(std::function<void(CheckButtonControl&)> function) {
    checkFunction = std::move(function);
    clickFunction = [](ButtonControl& button) {
        auto& check = static_cast<CheckButtonControl&>(button);
        check.checked = !check.checked;
        if (check.checkFunction) check.checkFunction(check);
    };
}

void CheckButtonControl::procPaint() {
    DrawScope scope(*this);
    if (!scope) return;
    float w = float(fullRect().w), h = float(fullRect().h);
    // The first match wins: state colour, background function, fixed background, then "Grouping".
    // A background function that returns null means no fill, not the next choice.
    ID2D1Brush* fill = hovered || pressed || (framed && checked) ? bodyBrush()
                       : backgroundFunction                       ? backgroundFunction()
                       : background                               ? background
                                                                  : brush("Grouping");
    if (fill) drawing().fillRect(fill, 0, 0, w, h);
    drawContent(w, h);
    if (framed) frame(w, h);
}

void CheckButtonControl::drawContent(float w, float h) {
    if (!checked) return;
    // Sized by the shorter side: at 20 by 20 the tick runs from (4, 10) through (8, 15) to (16,
    // 5), 2.2 thick.
    float s = std::min(w, h);
    ID2D1Brush* ink = brush("Text");
    drawing().drawLine(ink, 0.2f * s, 0.5f * s, 0.4f * s, 0.75f * s, s * 0.11f);
    drawing().drawLine(ink, 0.4f * s, 0.75f * s, 0.8f * s, 0.25f * s, s * 0.11f);
}

void CheckTextButtonControl::drawContent(float w, float h) {
    Window::MeasuredText measured(controlFormat(textFormatList), text);
    float x = std::max(2.0f, (w - measured.width) / 2), y = std::max(2.0f, (h - measured.height) / 2);
    // The text is drawn in both states; unchecked is shown by the dimmed colour alone.
    measured.draw(drawing(), brush(checked ? "Text" : "TextDisable"), x, y);
}

void CheckBitmapButtonControl::drawContent(float w, float h) {
    ID2D1Bitmap* shown = checked ? bitmapOn : bitmapOff;
    if (shown) drawing().drawBitmap(shown, 0, 0, w, h, 1.0f);
}

TextIconButtonControl::TextIconButtonControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t w, int32_t h,
                                             std::wstring text)
    : ButtonControl(parent, x, y, w, h), text(std::move(text)), icon_(*this) {
    procMove();
}

void TextIconButtonControl::procMove() {
    const Window::Rect& r = fullRect();
    // A button at x = 10, 100 wide and 20 high, puts the square at x = 90. This includes the
    // button's own position, while procPaint() draws the same square from its left edge, at w - h
    // = 80.
    icon_.rect = {r.x + r.w - r.h, r.y, r.h, r.h};
    icon_.visible = iconBitmap != nullptr && visible;
}

void TextIconButtonControl::procPaint() {
    DrawScope scope(*this);
    if (!scope) return;
    float w = float(fullRect().w), h = float(fullRect().h);
    drawing().fillRect(bodyBrush(), 0, 0, w, h);
    Window::MeasuredText measured(controlFormat(textFormatList), text);
    // Centred over the whole width, icon square included, so the icon painted later covers text
    // that reaches it.
    D2D1_POINT_2F at = TextButtonControl::textOrigin(0, w, h, measured.width, measured.height);
    measured.draw(drawing(), textBrush(), at.x, at.y);
    if (iconBitmap) {
        // The icon is dimmed until the pointer is on it or it is switched on.
        bool lit = icon_.hovered || iconActive;
        if (lit) drawing().fillRect(brush(iconActive ? "ButtonBodyPress" : "ButtonBodyHover"), w - h, 0, h, h);
        drawing().drawBitmap(iconBitmap, w - h + 3, 3, h - 6, h - 6, lit ? 1.0f : 0.7f);
    }
    frame(w, h);
}

// One priority above the owner, so the square gets the press before the button does. It starts
// hidden until procMove() finds a bitmap.
TextIconButtonControl::IconControl::IconControl(TextIconButtonControl& owner)
    : WindowMouse(owner.window(), rect, owner.priority() + 1), owner_(owner) {
    visible = false;
}

void TextIconButtonControl::IconControl::procLButtonDown(int32_t x, int32_t y) {
    mouse().beginDrag(x, y, mouse().currentCursor());
    // Marks only the icon part as pressed, so the button body keeps its colour; the repaint goes
    // through the owner, which draws the icon.
    pressed = true;
    owner_.repaint();
    if (owner_.iconClickFunction) owner_.iconClickFunction(owner_);
}

void TextIconButtonControl::IconControl::procMouseHover() {
    if (!owner_.iconToolTip.empty()) Window::ToolTips::showAtCursor(owner_.iconToolTip, -1);
}

}  // namespace Control
