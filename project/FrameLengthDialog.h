#pragma once
// The length dialog: a frame count (0 to 2000000000, shown in seconds too) and an optional
// check box. Until the dialog framework builds its window it is asked as a line of text
// "frames[,check]"; unattended runs answer it through the recorded seam of Dialog.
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
