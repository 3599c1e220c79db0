// The length dialog as a dialog of the framework: seconds and frames kept in step while the
// user types (the seconds only help typing; the frames are returned).
#include "project/FrameLengthDialog.h"

#include <cmath>
#include <cstdlib>

#include "core/Text.h"
#include "ui/tools/dialogs/SettingItems.h"

namespace Dialog {
namespace {

std::wstring trimmedText(HWND control) {
    std::wstring text = DialogItem::controlText(control);
    System::trimSpace(text);
    return text;
}

// A conversion to 32 bits only for counts that fit: anything else is text that is not a number.
bool toFrames(double value, int32_t& frames) {
    if (!std::isfinite(value) || value < double(INT32_MIN) || value >= double(INT32_MAX) + 1.0) return false;
    frames = int32_t(value);  // toward zero
    return true;
}

class FrameLengthWindow : public DialogTemplate {
public:
    FrameLengthWindow(const wchar_t* caption, int32_t rate, int32_t scale)
        : DialogTemplate(caption), rate_(rate), scale_(scale) {}

    bool procMessage(HWND, UINT message, WPARAM w, LPARAM) override {
        if (message == WM_COMMAND && HIWORD(w) == EN_CHANGE && seconds && frames && seconds->control &&
            frames->control)
            follow();
        return false;
    }

    DialogItemNumber* seconds = nullptr;
    DialogItemInteger* frames = nullptr;

private:
    void follow() {
        std::wstring secondsText = trimmedText(seconds->control), framesText = trimmedText(frames->control);
        if (framesText != framesText_) {
            framesText_ = framesText;
            if (double value = 0; framesToSeconds(framesText, value)) {
                secondsText_ = System::formatDouble(value);
                SetWindowTextW(seconds->control, secondsText_.c_str());
            } else {
                SetWindowTextW(seconds->control, secondsText_.c_str());
            }
        } else if (secondsText != secondsText_) {
            secondsText_ = secondsText;
            if (int32_t count = 0; secondsToFrames(secondsText, count)) {
                framesText_ = std::to_wstring(count);
                SetWindowTextW(frames->control, framesText_.c_str());
            } else {
                SetWindowTextW(frames->control, framesText_.c_str());
            }
        }
    }

    bool framesToSeconds(const std::wstring& text, double& value) const {
        wchar_t* end = nullptr;
        long long count = wcstoll(text.c_str(), &end, 10);
        if (end == text.c_str() || count < INT32_MIN || count > INT32_MAX) return false;
        value = double(count) * scale_ / rate_;
        return std::isfinite(value);
    }

    bool secondsToFrames(const std::wstring& text, int32_t& count) const {
        wchar_t* end = nullptr;
        double value = wcstod(text.c_str(), &end);
        if (end == text.c_str()) return false;
        return toFrames(value * rate_ / scale_ + 0.000000001, count);
    }

    int32_t rate_, scale_;
    std::wstring secondsText_, framesText_;
};

}  // namespace

bool FrameLengthDialog::show(const wchar_t* title) {
    FrameLengthWindow dialog(title, videoRate, videoScale);
    // The seconds only follow a usable rate: with a rate or scale of 0 (a broken project file)
    // the length is typed in frames alone.
    double secondsValue = 0;
    if (videoRate > 0 && videoScale > 0) {
        // The largest count in seconds as its field shows it, so that the count's own text passes.
        double maximum = std::wcstod(System::formatDouble(double(kMaxFrames) * videoScale / videoRate).c_str(),
                                     nullptr);
        dialog.seconds = dialog.addNumber(L"秒数指定", 0, maximum, &secondsValue);
    }
    dialog.frames = dialog.addItemInteger(L"フレーム数指定", frames, 0, int32_t(kMaxFrames));
    DialogItemCheckBox* check = nullptr;
    if (!checkLabel.empty()) check = dialog.add<DialogItemCheckBox>(L" ", checkLabel, checked);
    if (!dialog.create()) return false;
    frames = dialog.frames->value;
    if (check) checked = check->checked;
    return true;
}

}  // namespace Dialog
