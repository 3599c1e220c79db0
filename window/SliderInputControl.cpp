/*
 * Edits a number held as an integer count of steps, value / denominator being the number shown.
 * Drags, arrow keys and the repeat buttons go through changeValue, which clamps, refreshes the
 * text and tells the owner; typed text and wheel steps go through applyText, which leaves the text
 * in the edit alone. The value button and the edit share one place, and setEditing shows one of
 * them at a time. The drag factors from updateDragScale have to follow a change of range or width.
 */
#include "window/SliderInputControl.h"

#include <imm.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cwchar>

#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "script/ScriptService.h"

namespace Control {

using Window::WindowMouseService;

namespace {

WindowMouseService& mouse() { return *System::Singleton<WindowMouseService>::instance(); }
bool keyHeld(int key) { return (GetKeyState(key) & 0x8000) != 0; }

const Media::IconShape kMinus{{}, {}, {{{0.15f, 0.5f}, {0.7f, 0.5f}, 0.15f}}};
const Media::IconShape kPlus{{}, {}, {{{0.28f, 0.5f}, {0.92f, 0.5f}, 0.15f}, {{0.6f, 0.32f}, {0.6f, 0.68f}, 0.15f}}};

// The number a text starts with, as the standard conversion reads it; false without digits.
bool readNumber(const std::wstring& text, double& result) {
    const wchar_t* begin = text.c_str();
    wchar_t* end = nullptr;
    errno = 0;
    double v = std::wcstod(begin, &end);
    // Trailing text is accepted, so "12abc" gives 12; a number outside the range of double counts
    // as unreadable.
    if (end == begin || errno == ERANGE) return false;
    result = v;
    return true;
}

bool hasOperator(const std::wstring& text) { return text.find_first_of(L"+,-.*/%^()") != std::wstring::npos; }

// A text that is one finite number and nothing else ("-5", "1.5"): a value, not a calculation.
bool readPlainNumber(const std::wstring& text, double& result) {
    wchar_t* end = nullptr;
    errno = 0;
    const double v = std::wcstod(text.c_str(), &end);
    if (end == text.c_str() || errno == ERANGE || !std::isfinite(v)) return false;
    while (*end == L' ') ++end;
    if (*end) return false;
    result = v;
    return true;
}

// Whether the calculator has anything to work on: a sign or a bracket typed before the first
// digit is text on its way to a number.
bool worthCalculating(const std::wstring& text) {
    return hasOperator(text) && text.find_first_of(L"0123456789") != std::wstring::npos;
}

}  // namespace

SliderInputControl::MoveSettings SliderInputControl::moveSettings;

SliderInputControl::SliderInputControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t h)
    : WindowControlRenderTarget(parent, x, y, 0, h),
      children_(parent.container().owner, priority() + 1, visibleRect(), fullRect()) {
    minus_ = std::make_unique<RepeatClickButtonControl>(children_);
    plus_ = std::make_unique<RepeatClickButtonControl>(children_);
    button_ = std::make_unique<SliderButton>(children_, *this);
    edit_ = std::make_unique<SliderEdit>(children_, *this);
    minus_->icon = &kMinus;
    plus_->icon = &kPlus;
    minus_->framed = plus_->framed = true;
    Window::MeasuredText sample((*textFormatList)[Resource::ResourceService::kEditControl].get(), L"-999999.000");
    sampleWidth = int32_t(sample.width);
    edit_->visible = false;
    edit_->filter.emplace(L"[0-9+\\-.]");
    edit_->centerX = edit_->centerY = true;
    edit_->textChangeFunction = [this](EditControl& e) { applyText(e.text, 0); };
    for (RepeatClickButtonControl* b : {minus_.get(), plus_.get()}) {
        int32_t step = b == minus_.get() ? -1 : 1;
        b->clickFunction = [this, step](ButtonControl&) { changeValue(value + step); };
        // Press and release hold the bracket, so a held button that repeats its click gives the
        // owner one begin and one end.
        b->pressFunction = [this](RepeatClickButtonControl&) { openBracket(); };
        b->releaseFunction = [this](RepeatClickButtonControl&) { closeBracket(); };
    }
    procMove();
}

SliderInputControl::~SliderInputControl() {
    edit_.reset();
    button_.reset();
    plus_.reset();
    minus_.reset();
}

std::wstring SliderInputControl::formatValue(int32_t v, int32_t places) {
    std::wstring digits = std::to_wstring(std::llabs(int64_t(v)));
    if (places > 0) {
        // Zeros are padded until one digit stands before the point: -12 with 2 places goes from
        // "12" to "012" to "0.12", and the sign is added last.
        if (int32_t(digits.size()) < places + 1) digits.insert(0, size_t(places + 1) - digits.size(), L'0');
        digits.insert(digits.size() - size_t(places), 1, L'.');
    }
    return v < 0 ? L"-" + digits : digits;
}

// At zero with a zeroText the text is empty: the button paints zeroText in its place and the edit
// opens blank.
void SliderInputControl::rebuildText() { valueText = value == 0 && !zeroText.empty() ? L"" : formatValue(value, decimals); }

const std::wstring& SliderInputControl::getValueText() {
    rebuildText();
    return valueText;
}

// Turns the range into steps: a maximum of 10 with scale 0.01 gives maximum 1000, denominator 100
// and decimals 2. With a transform the bounds are transformed first and transformScale replaces
// the scale passed in.
void SliderInputControl::setRange(double def, double min, double max, double scale) {
    double untransformed = def;
    if (transform) {
        def = forwardTransform(def, false);
        min = forwardTransform(min, false);
        max = forwardTransform(max, true);
        scale = transformScale;
    }
    defaultValue = int32_t(std::lround(def / scale));
    minimum = int32_t(std::lround(min / scale));
    maximum = int32_t(std::lround(max / scale));
    // A step above 2 would round to 0 units per 1.0: keep at least one.
    denominator = std::max<int32_t>(1, int32_t(std::lround(1 / scale)));
    decimals = int32_t(std::floor(std::log10(double(denominator))));
    // setValue runs the transform itself, so it gets the default as passed in; it also reads the
    // denominator and bounds, which must be set by now.
    setValue(untransformed);
    updateDragScale();
}

// Sets the value from the owner's side: unlike changeValue it does not call changeFunction.
void SliderInputControl::setValue(double x) {
    if (transform) x = forwardTransform(x, transformEnd());
    // The upper bound is raised to minimum when the range is reversed, since std::clamp requires
    // low <= high.
    int32_t v = std::clamp(int32_t(std::lround(denominator * x)), minimum, std::max(minimum, maximum));
    if (v == value) return;
    value = v;
    refreshText();
}

void SliderInputControl::refreshText() {
    rebuildText();
    edit_->text = valueText;
    edit_->updateText();
    edit_->updateScroll();
}

double SliderInputControl::getValue() const {
    double v = double(value) / denominator;
    return transform ? backwardTransform(v, transformEnd()) : v;
}

void SliderInputControl::openBracket() {
    if (changeBracket) return;
    // The flag is set before the callback, so a nested call does nothing and begins and ends stay
    // paired.
    changeBracket = true;
    if (beginFunction) beginFunction(*this);
}

void SliderInputControl::closeBracket() {
    if (!changeBracket) return;
    changeBracket = false;
    if (endFunction) endFunction(*this);
}

void SliderInputControl::changeValue(int32_t next) {
    next = std::clamp(next, minimum, std::max(minimum, maximum));
    if (next == value) return;
    value = next;
    refreshText();
    edit_->repaint();
    button_->repaint();
    if (changeFunction) changeFunction(*this);
}

// Tries the text as a plain number, then as a calculation if calculator is set, then as the number
// it starts with: without the calculator "1+2" gives 1. An empty text gives the default and
// ignores offset; other unreadable text changes nothing. With denominator 100, "1.5" and offset 1
// give 151. The number is in the displayed scale and no transform is applied.
void SliderInputControl::applyText(const std::wstring& text, int32_t offset) {
    openBracket();
    double result = 0;
    bool read = readPlainNumber(text, result);
    if (!read && calculator && worthCalculating(text)) {
        try {
            result = Plugin::ScriptService::executeCalc(text);
            // A division by zero gives no value: nothing changes.
            if (!std::isfinite(result)) return;
            read = true;
        } catch (const std::exception&) {
            // the number reading below decides
        }
    }
    if (!read) read = readNumber(text, result);
    int32_t next;
    if (read) {
        double v = std::clamp(std::round(denominator * result), double(INT_MIN), double(INT_MAX));
        next = std::clamp(int32_t(v) + offset, minimum, std::max(minimum, maximum));
    } else if (text.empty()) {
        next = std::clamp(defaultValue, minimum, std::max(minimum, maximum));
    } else {
        return;
    }
    if (next == value) return;
    value = next;
    // Only valueText is rebuilt: writing to the edit here would change the text while it is being
    // typed.
    rebuildText();
    if (changeFunction) changeFunction(*this);
}

void SliderInputControl::setEditing(bool on) {
    closeBracket();
    button_->visible = !on;
    edit_->visible = on;
    if (on) {
        edit_->text = getValueText();
        edit_->updateText();
        edit_->selectAll();
        edit_->focusWithCaret();
        edit_->updateScroll();
        // The number field takes no input-method text (a click into it brings the IME back).
        mouse().dissociateIme();
    } else if (edit_->focused) {
        mouse().releaseFocus(nullptr);
    }
    edit_->repaint();
    button_->repaint();
}

// Sets how many steps a pixel of drag is worth, and the coarse and fine snaps. With bounds -100000
// and 100000, denominator 100, a 1920 pixel screen and ratio 100, sensitivity is 104.17, dragSnap
// stays 100 and fineStep goes 100, 50, 25, 10.
void SliderInputControl::updateDragScale() {
    double range = double(maximum) - minimum, span;
    if (moveSettings.moveMode == 1) {
        auto* settings = System::Singleton<Setting::SettingService>::instance();
        span = settings ? settings->measurements().screenWidth : 1920;
    } else if (moveSettings.moveMode == 0) {
        range = denominator;
        span = 1;
    } else {
        span = std::max(1, visibleRect().w);
    }
    // A pixel is capped at 10.0 of the shown number before moveRatio applies; the floor of 0.05
    // then keeps it above zero.
    sensitivity = std::min(10.0 * denominator, range / span);
    sensitivity = std::max(0.05, moveSettings.moveRatio / 100.0 * sensitivity);
    // stepDown(1) is 0, so both loops stop at 1; procMouseDrag takes a remainder by dragSnap.
    dragSnap = denominator;
    while (dragSnap > sensitivity && dragSnap > 1) dragSnap = stepDown(dragSnap);
    fineStep = denominator;
    while (10.0 * fineStep > sensitivity && fineStep > 1) fineStep = stepDown(fineStep);
}

void SliderInputControl::procMove() {
    const Window::Rect& r = fullRect();
    int32_t half = r.h / 2;
    // noButtons wins over forceButtons; otherwise the sample text has to fit between two buttons
    // of half the height: with height 24 and a sample of 80 the field needs 104.
    bool buttons = !noButtons && (forceButtons || r.w >= sampleWidth + 2 * half);
    minus_->visible = plus_->visible = buttons;
    int32_t left = buttons ? r.x + half : r.x, right = buttons ? r.x + r.w - half : r.x + r.w;
    minus_->setRect(r.x, r.y, r.x + half, r.y + r.h);
    plus_->setRect(r.x + r.w - half, r.y, r.x + r.w, r.y + r.h);
    button_->setRect(left, r.y, right, r.y + r.h);
    edit_->setRect(left, r.y, right, r.y + r.h);
    edit_->updateScroll();
    updateDragScale();
}

void SliderInputControl::procPaint() {
    DrawScope scope(*this);
    if (!scope) return;
    if (minus_->visible) minus_->procPaint();
    if (plus_->visible) plus_->procPaint();
    button_->procPaint();
    edit_->procPaint();
}

// ---- SliderButton

SliderInputControl::SliderButton::SliderButton(Window::ControlContainer& container, SliderInputControl& slider)
    : ButtonControl(container, 0, 0, 0, 0), slider_(slider) {}

// Without directMove, Alt selects direct mode; with it, direct is the normal mode and Shift leaves
// it for fine steps. Both flags are stored before the result is returned, so a change is reported
// once.
bool SliderInputControl::SliderButton::readModifiers() {
    bool fine = keyHeld(VK_SHIFT);
    bool direct = moveSettings.directMove ? !keyHeld(VK_SHIFT) : keyHeld(VK_MENU);
    bool changed = fine != fine_ || direct != direct_;
    fine_ = fine;
    direct_ = direct;
    return changed;
}

// Maps the pointer across the button to the range: 0 to 1000 over 200 pixels puts x = 50 at 250.
// The 64-bit span keeps the product from overflowing.
void SliderInputControl::SliderButton::setDirect(int32_t x) {
    int64_t span = int64_t(slider_.maximum) - slider_.minimum;
    slider_.changeValue(int32_t(slider_.minimum + span * x / std::max(1, fullRect().w)));
}

void SliderInputControl::SliderButton::procLButtonDown(int32_t x, int32_t y) {
    slider_.openBracket();
    mouse().beginCapture(x, y, slider_.hiddenCursorDrag ? WindowMouseService::Cursor::None
                                                        : WindowMouseService::Cursor::Program130);
    startValue_ = slider_.value;
    pressX_ = x;
    rebaseDx_ = 0;
    dragged_ = false;
    readModifiers();
    if (direct_) setDirect(x);
    repaint();
}

void SliderInputControl::SliderButton::procMouseDrag(int32_t dx, int32_t) {
    dragged_ = true;
    if (readModifiers()) {
        // Counting starts again from here: the value does not jump.
        rebaseDx_ = dx;
        startValue_ = slider_.value;
    }
    int32_t d = dx - rebaseDx_;
    int64_t next;
    if (direct_) {
        next = int64_t(slider_.minimum) +
               int64_t(slider_.maximum - slider_.minimum) * (pressX_ + dx) / std::max(1, fullRect().w);
    } else if (fine_) {
        next = int64_t(startValue_) + int64_t(d) * slider_.fineStep;
    } else {
        // The moved distance, not the result, is cut to the snap: at 104.17 per pixel two pixels
        // give 208, cut to 200 with snap 100, so 150 becomes 350.
        int64_t t = std::llround(d * slider_.sensitivity);
        next = startValue_ + t - t % slider_.dragSnap;
    }
    slider_.changeValue(int32_t(std::clamp<int64_t>(next, INT_MIN, INT_MAX)));
}

bool SliderInputControl::SliderButton::procDragKey(UINT key) {
    if (key != VK_LEFT && key != VK_RIGHT) return false;
    int32_t step = key == VK_LEFT ? -1 : 1;
    slider_.changeValue(slider_.value + step);
    // The drag's start moves along, or the next mouse move in plain or fine mode would undo the
    // step.
    startValue_ += step;
    return true;
}

void SliderInputControl::SliderButton::procLButtonUp(int32_t, int32_t) {
    // A click without a drag opens the edit. In direct mode a single click has already set the
    // value, so it takes a double click.
    if (!dragged_ && (!direct_ || mouse().doubleClick())) slider_.setEditing(true);
}

void SliderInputControl::SliderButton::procCaptureEnd() {
    slider_.closeBracket();
    repaint();
}

void SliderInputControl::SliderButton::procMouseMove(int32_t, int32_t) {
    if (!moveSettings.directMove) mouse().setCursor(WindowMouseService::Cursor::Program129);
}

void SliderInputControl::SliderButton::procPaint() {
    DrawScope scope(*this);
    if (!scope) return;
    float w = float(fullRect().w), h = float(fullRect().h);
    if (!enabled) {
        drawing().fillRect(brush("Grouping"), 0, 0, w, h);
        return;
    }
    const SliderInputControl& s = slider_;
    if (pressed || hovered) {
        drawing().fillRect(brush(pressed ? "ButtonBodySelect" : "ButtonBodyHover"), 0, 0, w, h);
        if (s.positionCursor && s.minimum < s.maximum && w >= 9) {
            // The marker is 4 wide, so the range maps to w - 4: at half range and w = 104 it
            // starts at 50.
            float x = std::round(float(s.value - s.minimum) * (w - 4) / float(s.maximum - s.minimum));
            drawing().fillRect(brush("SliderCursor"), x, 0, 4, h);
        }
    } else {
        drawing().fillRect(brush("ButtonBody"), 0, 0, w, h);
        if (w > 8) {
            ID2D1Brush* border = brush("Border");
            if (s.startMarker) drawing().fillRect(border, 0, 0, 2, h), drawing().fillRect(border, 3, 0, 1, h);
            if (s.endMarker) drawing().fillRect(border, w - 4, 0, 1, h), drawing().fillRect(border, w - 2, 0, 2, h);
        }
    }
    const std::wstring& text = s.value == 0 && !s.zeroText.empty() ? s.zeroText : s.valueText;
    Window::MeasuredText measured((*textFormatList)[Resource::ResourceService::kEditControl].get(), text);
    measured.draw(drawing(), brush("Text"), (w - measured.width) / 2, (h - measured.height) / 2);
}

// ---- SliderEdit

SliderInputControl::SliderEdit::SliderEdit(Window::ControlContainer& container, SliderInputControl& slider)
    : EditFieldControl(container), slider_(slider) {
    acceptsWheel = true;
    editingFunction = [this](bool on) { slider_.setEditing(on); };
}

void SliderInputControl::SliderEdit::procMouseWheel(int32_t, int32_t, int32_t delta) {
    // The step starts from the text as typed, not from the last value: a delta of zero or less
    // adds one step, so "1.5" with denominator 100 becomes "1.51". Text that cannot be read is
    // replaced by the current value.
    slider_.applyText(text, delta <= 0 ? 1 : -1);
    text = slider_.getValueText();
    updateText();
    repaint();
}

}  // namespace Control
