#pragma once
// Message boxes of the program. Every box goes through Dialog::messageBox, which under an
// unattended run (KELVRA2_UNATTENDED names a record file) records the box and answers it
// instead of waiting for a person.
#include <windows.h>

#include <exception>

namespace Dialog {

inline constexpr const char* kExceptionCaption = "Kelvra Tobrin2 [2.0beta32] : Application Exception";

int messageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);

// An error box without translation; task-modal when no main window exists.
int showErrorBox(const char* text, const char* caption);
// Shows an unexpected exception with the notice that the project is backed up.
void showException(const std::exception& e);

}  // namespace Dialog
