#pragma once
// The family of buttons that tool windows draw themselves: the button base (click on the
// press, body colour by state, tooltip) and its bitmap, icon, repeat-click, text, wheel-text,
// check and text-with-icon kinds. A button never changes anything itself: its owner's stored functions do.
#include <d2d1_1.h>

#include <functional>
#include <string>

#include "core/Timer.h"
#include "media/ResourceService.h"
#include "window/WindowControlRenderTarget.h"

namespace Control {

// The two crossed lines of a close button.
const Media::IconShape& closeIcon();

class ButtonControl : public Window::WindowControlRenderTarget, protected Resource::FontResource {
public:
    using WindowControlRenderTarget::WindowControlRenderTarget;

    void procLButtonDown(int32_t x, int32_t y) override;
    void procMouseEnter() override { repaint(); }
    void procMouseLeave() override { repaint(); }
    void procCaptureEnd() override { repaint(); }
    void procMouseHover() override;

    // "ButtonBodyDisable", "ButtonBodyPress", "ButtonBodyHover" or "ButtonBody" by state.
    static const char* bodyKey(const Window::WindowMouse& state);
    ID2D1Brush* bodyBrush() const { return brush(bodyKey(*this)); }
    ID2D1Brush* textBrush() const { return brush(enabled ? "Text" : "TextDisable"); }

    std::function<void(ButtonControl&)> clickFunction;
    std::wstring toolTip;

protected:
    // Pressed with the capture, the drag already under way, and shown pressed at once.
    void press(int32_t x, int32_t y);
    void click() {
        if (clickFunction) clickFunction(*this);
    }
    void frame(float w, float h) { drawing().drawRect(brush("Border"), 0, 0, w, h, 2.0f); }
};

class BitmapButtonControl : public ButtonControl {
public:
    using ButtonControl::ButtonControl;
    void procPaint() override;

    ID2D1Bitmap* bitmap = nullptr;
    bool framed = false;
    ID2D1Brush* background = nullptr;
};

class IconButtonControl : public ButtonControl {
public:
    using ButtonControl::ButtonControl;
    void procPaint() override;

    const Media::IconShape* icon = nullptr;
    bool framed = false;
    ID2D1Brush* background = nullptr;
    ID2D1Brush* iconBrush = nullptr;
};

// Calls the click function at the press, again after the key-repeat delay and then at every
// key-repeat interval until released; press and release functions bracket the whole hold.
class RepeatClickButtonControl : public IconButtonControl {
public:
    // Unframed, placed by its owner's layout.
    explicit RepeatClickButtonControl(Window::ControlContainer& container);
    // Framed, spanning the parent's height at x.
    RepeatClickButtonControl(Window::WindowControl& parent, int32_t x, int32_t width, const Media::IconShape* icon);
    ~RepeatClickButtonControl() override { timer_.clear(); }

    void procLButtonDown(int32_t x, int32_t y) override;
    void procCaptureEnd() override;

    static int32_t repeatDelay();
    static int32_t repeatInterval();
    const System::Timer& timer() const { return timer_; }
    // The interval the timer was last armed with; 0 while it does not run.
    UINT armedInterval() const { return timer_.id() ? armed_ : 0; }

    std::function<void(RepeatClickButtonControl&)> pressFunction, releaseFunction;

private:
    System::Timer timer_;
    UINT armed_ = 0;
};

class TextButtonControl : public ButtonControl {
public:
    // Alignment: 0 centred, 1 left with a drop-down mark, 2 centred with ellipsis, else top-left.
    TextButtonControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t alignment);
    void procPaint() override;
    // Where the text of that width and height starts: each offset at least 3.
    static D2D1_POINT_2F textOrigin(int32_t alignment, float w, float h, float textWidth, float textHeight);

    std::wstring text;
    int32_t alignment;
};

class TextButtonWheelControl : public TextButtonControl {
public:
    using TextButtonControl::TextButtonControl;
    void procMouseEnter() override;
    void procMouseLeave() override;
    void procMouseWheel(int32_t x, int32_t y, int32_t delta) override;
    bool isWheelTarget() override;

    std::function<void(TextButtonWheelControl&, int)> wheelFunction;
    std::function<bool(TextButtonWheelControl&)> wheelPredicate;
};

class CheckButtonControl : public ButtonControl {
public:
    CheckButtonControl(Window::ControlContainer& container, int32_t x, int32_t y, int32_t w, int32_t h);
    CheckButtonControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t w, int32_t h);
    void procPaint() override;
    // What is drawn inside the frame.
    virtual void drawContent(float w, float h);
    // The click inverts the check state, then calls the function.
    void setCheckFunction(std::function<void(CheckButtonControl&)> function);

    bool checked = false;
    bool framed = true;
    ID2D1Brush* background = nullptr;  // "Grouping" when none is set
    std::function<ID2D1Brush*()> backgroundFunction;
    std::function<void(CheckButtonControl&)> checkFunction;
};

class CheckTextButtonControl : public CheckButtonControl {
public:
    using CheckButtonControl::CheckButtonControl;
    void drawContent(float w, float h) override;
    std::wstring text;
};

// A check button that shows one bitmap while checked and another while not.
class CheckBitmapButtonControl : public CheckButtonControl {
public:
    using CheckButtonControl::CheckButtonControl;
    void drawContent(float w, float h) override;
    ID2D1Bitmap* bitmapOn = nullptr;
    ID2D1Bitmap* bitmapOff = nullptr;
};

// A centred text button with an optional icon square at its right end that clicks on its own
// (the icon part takes the press there, so the button's own click does not fire).
class TextIconButtonControl : public ButtonControl {
public:
    TextIconButtonControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t w, int32_t h, std::wstring text);
    void procPaint() override;
    // Keeps the icon part on the right-end square, taking the mouse only while a bitmap is set
    // and the button is shown.
    void procMove() override;
    void setIconBitmap(ID2D1Bitmap* bitmap) {
        iconBitmap = bitmap;
        procMove();
    }

    // The mouse receiver of the icon square: visible exactly while the owner has an icon bitmap.
    class IconControl : public Window::WindowMouse {
    public:
        explicit IconControl(TextIconButtonControl& owner);
        void procLButtonDown(int32_t x, int32_t y) override;
        void procMouseEnter() override { owner_.repaint(); }
        void procMouseLeave() override { owner_.repaint(); }
        void procCaptureEnd() override { owner_.repaint(); }
        void procMouseHover() override;
        Window::Rect rect;

    private:
        TextIconButtonControl& owner_;
    };

    std::wstring text;
    std::wstring iconToolTip;
    ID2D1Bitmap* iconBitmap = nullptr;
    std::function<void(TextIconButtonControl&)> iconClickFunction;
    bool iconActive = false;
    IconControl& iconPart() { return icon_; }

private:
    IconControl icon_;
};

}  // namespace Control
