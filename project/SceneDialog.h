#pragma once
// The scene dialog (name, size, frame rate, audio rate, background and output settings) and
// the one-line text dialog, declared here for the model's callers and built as dialogs of the
// window framework (ui/tools/dialogs/SceneDialog.cpp, window/InputStringDialog.cpp).
#include <windows.h>

#include <cstdint>
#include <string>

#include "project/EditService.h"

namespace Dialog {

class SceneDialog {
public:
    using Values = Edit::SceneValues;

    explicit SceneDialog(const wchar_t* caption = nullptr) : caption(caption) {}

    // Runs the dialog over the caller's values, written back only after OK. Without a name
    // (null) the dialog has no name row; in output-only mode only the output size and the audio
    // output can be changed and only they are written.
    bool exec(std::wstring* name, int32_t* width, int32_t* height, int32_t* videoRate, int32_t* videoScale,
              int32_t* audioRate, System::RGBA* background, int32_t* outputWidth, int32_t* outputHeight,
              bool* audioOutput, bool outputOnly, HWND owner);

    // The dialog over values, captioned title; the name row only when withName is set.
    bool show(const wchar_t* title);

    const wchar_t* caption;
    Values values;
    bool withName = true;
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
