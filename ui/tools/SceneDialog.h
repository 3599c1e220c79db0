#pragma once
// The scene dialog (name, size, frame rate, audio rate, background and output settings) and
// the one-line text dialog. Until the dialog framework builds their windows, the scene dialog
// asks to accept the prefilled values and the text dialog is a small in-memory dialog;
// unattended runs answer both through the recorded seam of Dialog.
#include <cstdint>
#include <string>

#include "core/IniFile.h"

namespace Dialog {

class SceneDialog {
public:
    struct Values {
        std::wstring name;
        int32_t width = 1920, height = 1080;
        int32_t videoRate = 30, videoScale = 1;
        int32_t audioRate = 44100;
        System::RGBA background{0, 0, 0, 0};
        std::wstring outputFile;
        int32_t outputWidth = 0, outputHeight = 0;
        uint8_t outputAudio = 1;
    };

    // True when the user confirmed; values then hold what was entered. An unattended answer
    // other than empty (cancel) or "*" (keep) is taken as the name.
    bool show(const wchar_t* title);

    Values values;
};

class InputStringDialog {
public:
    // True when the user confirmed; a required text is never empty then.
    bool show(const wchar_t* title);

    std::wstring text;
    bool required = true;
};

}  // namespace Dialog
