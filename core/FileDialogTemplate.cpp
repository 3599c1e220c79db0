/*
 * Routes messages of the panel inside a Windows file dialog to the FileDialogTemplate object that
 * owns it, and holds back exceptions until the dialog has closed.
 */
#include "core/FileDialogTemplate.h"

#include <commdlg.h>

namespace Dialog {

UINT_PTR CALLBACK FileDialogTemplate::hookProc(HWND panel, UINT message, WPARAM w, LPARAM l) {
    auto* self = reinterpret_cast<FileDialogTemplate*>(GetWindowLongPtrW(panel, GWLP_USERDATA));
    if (message == WM_INITDIALOG) {
        // The object arrives through lCustData only with this message, so it is stored in the
        // window for later ones.
        self = reinterpret_cast<FileDialogTemplate*>(reinterpret_cast<OPENFILENAMEW*>(l)->lCustData);
        SetWindowLongPtrW(panel, GWLP_USERDATA, LONG_PTR(self));
        self->panelWindow = panel;
        self->dialogWindow = GetParent(panel);
        self->okButton = GetDlgItem(self->dialogWindow, IDOK);
        self->okFont = reinterpret_cast<HFONT>(SendMessageW(self->okButton, WM_GETFONT, 0, 0));
    }
    // Messages before initialisation have no object yet; after a failure no further handler runs,
    // not even procDestroy.
    if (!self || self->failure) return message == WM_INITDIALOG;
    try {
        switch (message) {
        case WM_INITDIALOG: self->procInit(); return TRUE;
        case WM_DESTROY: self->procDestroy(); break;
        case WM_SIZE: self->procSize(); break;
        case WM_COMMAND: self->procCommand(LOWORD(w)); break;
        }
    } catch (...) {
        // Never unwinds through the file dialog: it is cancelled and the caller rethrows.
        self->failure = std::current_exception();
        PostMessageW(self->dialogWindow, WM_COMMAND, IDCANCEL, 0);
    }
    return 0;
}

}  // namespace Dialog
