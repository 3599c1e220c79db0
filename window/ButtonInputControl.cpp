/*
 * Runs two mouse-driven fields. The first shows its clear box between mouse entry and leave, and a
 * press counts only while clearShown and clearHover are both set. The second keeps a button and an
 * edit of which setEditing makes one visible: a press on the button opens the edit, and its text
 * changes go through the filter in setText. The editing flag pairs beginFunction with endFunction.
 */
#include "window/ButtonInputControl.h"

#include "core/Singleton.h"
#include "core/WindowMouseService.h"

namespace Control {

namespace {
Window::WindowMouseService& mouse() { return *System::Singleton<Window::WindowMouseService>::instance(); }
}  // namespace

// ---- TextClearButtonControl

void TextClearButtonControl::procMouseEnter() {
    // Without a predicate the box appears on entry; without clearFunction it stays hidden, which
    // is why procLButtonDown calls clearFunction unchecked.
    if (clearFunction && (!showPredicate || showPredicate(*this))) clearShown = true;
    repaint();
}

void TextClearButtonControl::procMouseLeave() {
    if (clearFunction) clearShown = clearHover = false;
    repaint();
}

void TextClearButtonControl::procMouseMove(int32_t x, int32_t) {
    if (!clearShown) return;
    // The hot zone is about as wide as the control is high: at 200 by 24 it starts at x = 178.
    bool over = x >= fullRect().w - fullRect().h + 2;
    if (over == clearHover) return;
    clearHover = over;
    repaint();
}

void TextClearButtonControl::procLButtonDown(int32_t, int32_t) {
    if (!clearShown || !clearHover) return;
    // Both flags fall before the callback, so it sees the box already hidden.
    clearShown = clearHover = false;
    clearFunction(*this);
}

void TextClearButtonControl::procPaint() {
    DrawScope scope(*this);
    if (!scope) return;
    float w = float(fullRect().w), h = float(fullRect().h);
    if (backgroundFunction) drawing().fillRect(backgroundFunction(), 0, 0, w, h);
    Window::MeasuredText measured((*textFormatList)[Resource::ResourceService::kControl].get(), text);
    measured.draw(drawing(), brush("Text"), 0, (h - measured.height) / 2);
    if (!clearShown) return;
    // Drawn after the text, so a long text runs under the box. At 200 by 24, b is 180 and s is 20.
    float b = w - h + 4, s = h - 4;
    drawing().fillRect(brush(clearHover ? "ButtonBodyHover" : "ButtonBody"), b, 2, w - b, s);
    drawing().drawShape(brush("Text"), closeIcon(), b, 2, s, s);
    drawing().drawRect(brush("Border"), b, 2, w - b, s, 1.0f);
}

// ---- ButtonInputControl

ButtonInputControl::ButtonInputControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t w, int32_t h)
    : WindowControlRenderTarget(parent, x, y, w, h),
      children_(parent.container().owner, priority() + 1, visibleRect(), fullRect()) {
    button_ = std::make_unique<Button>(children_, *this);
    edit_ = std::make_unique<Edit>(children_, *this);
    edit_->visible = false;
    edit_->centerX = edit_->centerY = true;
    edit_->textChangeFunction = [this](EditControl&) { onEditChange(); };
    children_.updateChildLayout();
}

ButtonInputControl::~ButtonInputControl() {
    edit_.reset();
    button_.reset();
}

bool ButtonInputControl::setText(const std::wstring& text, bool updateEdit, bool notify) {
    std::wsmatch match;
    // The whole text must match. With the filter (\d+)ms, "250ms" gives 250 and "abc" gives the
    // fallback; a match without a group gives an empty value.
    if (std::regex_match(text, match, valueFilter)) value = match.size() > 1 && match[1].matched ? match[1].str() : L"";
    else value = fallback;
    if (updateEdit) {
        edit_->text = value;
        edit_->updateText();
        edit_->updateScroll();
    }
    if (notify && changeFunction) changeFunction(*this);
    return true;
}

void ButtonInputControl::onEditChange() {
    // Only the first change starts a session; opening the edit and leaving it untouched calls
    // neither beginFunction nor endFunction.
    if (!editing) {
        editing = true;
        if (beginFunction) beginFunction(*this);
    }
    // The edit itself stays empty here, so typing can go on.
    if (edit_->text.empty() && !fallback.empty()) setText(fallback, false, true);
    // A partial text leaves the value as it was.
    if (!std::regex_match(edit_->text, valueFilter)) return;
    setText(edit_->text, false, true);
}

void ButtonInputControl::setEditing(bool on) {
    // Ends a running session whichever way the switch goes. The flag falls before endFunction, so
    // a nested call cannot end the session twice.
    if (editing) {
        editing = false;
        if (endFunction) endFunction(*this);
    }
    button_->visible = !on;
    edit_->visible = on;
    if (on) {
        edit_->text = value;
        edit_->updateText();
        edit_->selectAll();
        edit_->focusWithCaret();
        edit_->updateScroll();
    } else if (edit_->focused) {
        mouse().releaseFocus(nullptr);
    }
    button_->repaint();
    edit_->repaint();
}

void ButtonInputControl::procPaint() {
    DrawScope scope(*this);
    if (!scope) return;
    button_->procPaint();
    edit_->procPaint();
}

ButtonInputControl::Button::Button(Window::ControlContainer& container, ButtonInputControl& owner)
    : ButtonControl(container, 0, 0, 0, 0), owner_(owner) {}

void ButtonInputControl::Button::procLButtonDown(int32_t, int32_t) { owner_.setEditing(true); }

void ButtonInputControl::Button::procPaint() {
    DrawScope scope(*this);
    if (!scope) return;
    float w = float(fullRect().w), h = float(fullRect().h);
    if (!enabled) {
        // Translucent: over the background, so a greyed button repainted alone looks the same.
        drawing().fillRect(brush("Background"), 0, 0, w, h);
        drawing().fillRect(brush("Grouping"), 0, 0, w, h);
        return;
    }
    drawing().fillRect(brush(pressed ? "BorderFocus" : hovered ? "ButtonBodyHover" : "ButtonBody"), 0, 0, w, h);
    // The placeholder is only painted; value stays empty.
    const std::wstring& shown = owner_.value.empty() ? owner_.placeholder : owner_.value;
    Window::MeasuredText measured((*textFormatList)[Resource::ResourceService::kEditControl].get(), shown);
    // A text 40 wide in a button 100 wide starts at 30; one wider than the button overhangs both
    // sides equally.
    measured.draw(drawing(), brush("Text"), (w - measured.width) / 2, (h - measured.height) / 2);
}

ButtonInputControl::Edit::Edit(Window::ControlContainer& container, ButtonInputControl& owner)
    : EditFieldControl(container), owner_(owner) {
    editingFunction = [this](bool on) { owner_.setEditing(on); };
}

}  // namespace Control
