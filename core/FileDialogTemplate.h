#pragma once
// The extension panel of a save-file dialog: a dialog resource of the program shown under the
// file list, with hooks for its creation, the dialog's resizing, its destruction and the
// commands of its controls (an output writer's settings panel derives from it).
#include <windows.h>

#include <exception>

namespace Dialog {

class FileDialogTemplate {
public:
    explicit FileDialogTemplate(const wchar_t* resource = nullptr) : resource(resource) {}
    virtual ~FileDialogTemplate() = default;

    virtual void procInit() {}
    virtual void procSize() {}
    virtual void procDestroy() {}
    virtual void procCommand(WORD id) {}

    // The hook procedure of the save dialog. An exception of a hook cancels the file dialog and
    // waits in failure until the dialog call has returned.
    static UINT_PTR CALLBACK hookProc(HWND panel, UINT message, WPARAM w, LPARAM l);

    const wchar_t* resource;  // resource name or MAKEINTRESOURCE number in the program's module
    HWND panelWindow = nullptr;
    HWND dialogWindow = nullptr;
    HWND okButton = nullptr;
    HFONT okFont = nullptr;
    std::exception_ptr failure;
};

}  // namespace Dialog
