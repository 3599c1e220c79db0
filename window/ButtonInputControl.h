#pragma once
// Two small composite fields of the parameter editors: a text with a clear button shown while
// the mouse is over it, and a value shown on a button that turns into a one-line edit
// accepting only texts that match a value filter.
#include <functional>
#include <memory>
#include <regex>
#include <string>

#include "window/ButtonControl.h"
#include "window/EditControl.h"

namespace Control {

class TextClearButtonControl : public Window::WindowControlRenderTarget, protected Resource::FontResource {
public:
    using WindowControlRenderTarget::WindowControlRenderTarget;

    void procMouseEnter() override;
    void procMouseLeave() override;
    void procMouseMove(int32_t x, int32_t y) override;
    void procLButtonDown(int32_t x, int32_t y) override;
    void procMouseHover() override {
        if (hoverFunction) hoverFunction(*this);
    }
    void procPaint() override;

    std::wstring text;
    bool clearShown = false, clearHover = false;
    std::function<void(TextClearButtonControl&)> clearFunction, hoverFunction;
    std::function<bool(TextClearButtonControl&)> showPredicate;
    std::function<ID2D1Brush*()> backgroundFunction;
};

class ButtonInputControl : public Window::WindowControlRenderTarget, protected Resource::FontResource {
public:
    ButtonInputControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t w, int32_t h);
    ~ButtonInputControl() override;

    // The value becomes the filter's first group, or the fallback when the text does not match.
    bool setText(const std::wstring& text, bool updateEdit, bool notify);
    void setEditing(bool on);

    void procMove() override { children_.updateChildLayout(); }
    void procPaint() override;

    std::wstring value, fallback, placeholder;
    std::wregex valueFilter;
    bool editing = false;
    std::function<void(ButtonInputControl&)> changeFunction, beginFunction, endFunction;

    class Button;
    class Edit;
    Button& button() { return *button_; }
    Edit& edit() { return *edit_; }

private:
    void onEditChange();

    Window::ControlContainer children_;
    std::unique_ptr<Button> button_;
    std::unique_ptr<Edit> edit_;
};

class ButtonInputControl::Button : public ButtonControl {
public:
    Button(Window::ControlContainer& container, ButtonInputControl& owner);
    void procLButtonDown(int32_t x, int32_t y) override;
    void procPaint() override;

private:
    ButtonInputControl& owner_;
};

class ButtonInputControl::Edit : public EditFieldControl {
public:
    Edit(Window::ControlContainer& container, ButtonInputControl& owner);
    bool isFocusable() override { return owner_.visible && owner_.enabled; }

private:
    ButtonInputControl& owner_;
};

}  // namespace Control
