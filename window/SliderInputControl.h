#pragma once
// The numeric field of the settings panels: a value button dragged horizontally (plain, fine
// with Shift, direct to the pointer), minus and plus repeat buttons, and a one-line edit that
// opens on a click and applies every keystroke. Values are integers of the step; the owner
// hears every change and gets one begin and end around each gesture for its undo step.
#include <functional>
#include <memory>
#include <string>

#include "window/ButtonControl.h"
#include "window/EditControl.h"

namespace Control {

class SliderInputControl : public Window::WindowControlRenderTarget, protected Resource::FontResource {
public:
    // The settings of the object settings window that drive dragging.
    struct MoveSettings {
        int32_t moveMode = 1;     // 0 one unit per pixel, 1 range over the screen, else over the slider
        int32_t moveRatio = 100;  // percent
        bool directMove = false;  // a click sets the value at the pointer
    };
    static MoveSettings moveSettings;

    SliderInputControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t h);
    ~SliderInputControl() override;

    void setRange(double defaultValue, double minimum, double maximum, double scale);
    void setValue(double x);
    double getValue() const;
    const std::wstring& getValueText();
    // Applies a typed text (offset 0) or a wheel step on it.
    void applyText(const std::wstring& text, int32_t offset);
    void setEditing(bool on);
    void updateDragScale();

    void procMove() override;
    void procPaint() override;

    // The text of an integer value with the given decimal places ("0.05" for 5 with 2).
    static std::wstring formatValue(int32_t value, int32_t decimals);
    // One step down of a snap: even n to n / 2, odd n to 2n / 5.
    static int32_t stepDown(int32_t n) { return n % 2 == 0 ? n / 2 : 2 * n / 5; }

    int32_t sampleWidth = 0;
    int32_t value = 2147483647, defaultValue = 0, minimum = 0, maximum = 0;
    int32_t denominator = 1, decimals = 0;
    double sensitivity = 1.0;
    int32_t dragSnap = 1, fineStep = 1;
    bool hiddenCursorDrag = false, noButtons = false, forceButtons = false;
    std::wstring valueText, zeroText;
    bool startMarker = false, endMarker = false, positionCursor = false;
    bool changeBracket = false, calculator = false;
    bool transform = false;
    double transformScale = 1.0;
    std::function<double(double, bool)> forwardTransform, backwardTransform;
    std::function<void(SliderInputControl&)> changeFunction, beginFunction, endFunction;

    class SliderButton;
    class SliderEdit;
    RepeatClickButtonControl& minusButton() { return *minus_; }
    RepeatClickButtonControl& plusButton() { return *plus_; }
    SliderButton& valueButton() { return *button_; }
    SliderEdit& edit() { return *edit_; }

    void openBracket();
    void closeBracket();
    // Sets a value (clamped) from a gesture: text, edit and button refreshed, owner told.
    void changeValue(int32_t next);

private:
    bool transformEnd() const { return endMarker && !startMarker; }
    void rebuildText();
    // The value text rebuilt and copied into the edit.
    void refreshText();

    Window::ControlContainer children_;
    std::unique_ptr<RepeatClickButtonControl> minus_, plus_;
    std::unique_ptr<SliderButton> button_;
    std::unique_ptr<SliderEdit> edit_;
};

class SliderInputControl::SliderButton : public ButtonControl {
public:
    SliderButton(Window::ControlContainer& container, SliderInputControl& slider);
    void procLButtonDown(int32_t x, int32_t y) override;
    void procLButtonUp(int32_t x, int32_t y) override;
    void procMouseDrag(int32_t dx, int32_t dy) override;
    bool procDragKey(UINT key) override;
    void procCaptureEnd() override;
    void procMouseMove(int32_t x, int32_t y) override;
    void procPaint() override;

private:
    // Re-bases the drag when Shift or Alt changed since the last read.
    bool readModifiers();
    void setDirect(int32_t x);

    SliderInputControl& slider_;
    int32_t startValue_ = 0, pressX_ = 0, rebaseDx_ = 0;
    bool fine_ = false, direct_ = false, dragged_ = false;
};

class SliderInputControl::SliderEdit : public EditFieldControl {
public:
    SliderEdit(Window::ControlContainer& container, SliderInputControl& slider);
    void procMouseWheel(int32_t x, int32_t y, int32_t delta) override;
    // The edit stays hidden while the slider is closed: Tab opens it when the slider is shown.
    bool isFocusable() override { return slider_.visible && slider_.enabled; }

private:
    SliderInputControl& slider_;
};

}  // namespace Control
