#pragma once
// The length dialog: a length or time typed in seconds or in frames, the two fields following
// each other, and an optional check box; the frame count (0 to 2000000000) is what it returns.
// Declared here for the edit commands; built as a dialog of the window framework
// (ui/tools/dialogs/FrameLengthDialog.cpp).
#include <cstdint>
#include <string>

namespace Dialog {

class FrameLengthDialog {
public:
    static constexpr int64_t kMaxFrames = 2000000000;

    // True when the user confirmed a frame count in range; frames and checked then hold it.
    bool show(const wchar_t* title);

    int32_t frames = 0;
    int32_t videoRate = 30, videoScale = 1;
    std::wstring checkLabel;  // empty: no check box
    bool checked = false;
};

}  // namespace Dialog
