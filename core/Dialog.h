#pragma once
// Message boxes and file dialogs of the program, for every area: their owner is the main window
// of the user interface (core/UserInterface.h), whose modal lock they hold while they are open;
// before it exists they are task-modal. Every box goes through Dialog::messageBox, which under
// an unattended run (KELVRA2_UNATTENDED names a record file) records the box and answers it
// instead of waiting for a person.
#include <windows.h>

#include <exception>
#include <string>

#include "core/FileDialogTemplate.h"

namespace Dialog {

inline constexpr const char* kExceptionCaption = "Kelvra Tobrin2 [2.0beta32] : Application Exception";

int messageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);
// A warning question captioned "Kelvra Tobrin2" (text translated while a language file is
// active), owned by the main window, task-modal before it exists; returns the button.
int askQuestion(const wchar_t* text, UINT buttons);
// The text answer of an unattended run: records the dialog and takes the first entry of
// KELVRA2_MODAL_TEXTS ("|"-separated, consumed). False in an attended run; an empty answer
// stands for cancel.
bool scriptedText(const wchar_t* kind, const std::wstring& shown, std::wstring& answer);
// True in an unattended run; record then writes the line "kind<TAB>text" to its record file.
bool unattended();
void record(const wchar_t* kind, const std::wstring& text);

// The OK/Cancel warning box (text translated through the Message table); with okDefault false
// Cancel is the default button. True when OK was chosen.
bool showConfirm(const wchar_t* text, bool okDefault);

// The open- and save-file dialogs over a filter list (NUL-separated pairs, core/GlobalTables)
// starting from path (its folder only when it ends in a backslash); true with the chosen path
// in path, false on cancel. The save dialog takes its default extension from the filter that
// matches the path and asks before overwriting.
// A refused initial name opens the dialog again with an empty one.
bool selectOpenFile(std::wstring& path, const std::wstring& filter);
bool selectSaveFile(std::wstring& path, const std::wstring& filter);
// The save dialog with a title (translated through the Dialog table), an optional extension
// panel, the default extension only when asked and extra OFN_ flags. An exception of the panel
// cancels the dialog and is thrown again once the dialog is gone.
bool selectSaveFile(std::wstring& path, const std::wstring& filter, const wchar_t* title, FileDialogTemplate* panel,
                    bool setDefaultExtension, DWORD flags);
// The shell's folder picker owned by the main window (an unparsable start path is ignored);
// throws when the shell object fails.
bool selectFolder(std::wstring& path);

// An error box without translation; task-modal when no main window exists.
int showErrorBox(const char* text, const char* caption);
// Shows an unexpected exception with the notice that the project is backed up; only for the
// path that does back up and quit.
void showException(const std::exception& e);
// The same exception box without that notice, for failures the program survives.
void showFailure(const std::exception& e);

// A user-level error box captioned "Kelvra Tobrin2": printf-style, logged whole, the wide form
// translated through the Message table while a language file is active; the box shows at most 1023
// characters, whole lines and the count of those left out (System::fitText); waits for the
// user and never throws.
void showError(const wchar_t* format, ...);
void showError(const char* format, ...);
// The same box for a finished text, never used as a format.
void showErrorText(const std::wstring& text);
// From any thread: formats the text and lets the user-interface thread show it later; false
// when it could not be posted (no main window).
bool postError(const wchar_t* format, ...);
// From any thread: the user-interface thread shows the exception in the exception box later;
// false when it could not be posted (no main window).
bool postException(std::exception_ptr error);
bool postException(const std::exception& e);

}  // namespace Dialog
