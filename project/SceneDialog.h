#pragma once
// The scene dialog (name, size, frame rate, audio rate, background and output settings) and
// the one-line text dialog. Until the dialog framework builds its window, the scene dialog
// asks to accept the prefilled values; the text dialog is a dialog of the window framework
// (window/InputStringDialog.cpp). Unattended runs answer both through the recorded seam.
#include <cstdint>
#include <string>

#include "project/EditService.h"

namespace Dialog {

class SceneDialog {
public:
    using Values = Edit::SceneValues;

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

// The answer of a dialog asked as one line of text: the scripted answer of an unattended run,
// else the shown line as the user edited it; false when the user cancelled.
bool askLine(const wchar_t* title, const std::wstring& shown, std::wstring& answer);

}  // namespace Dialog
