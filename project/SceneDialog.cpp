#include "project/SceneDialog.h"

#include <windows.h>

#include <vector>

#include "core/Text.h"
#include "core/Dialog.h"
#include "core/UserInterface.h"

namespace Dialog {
namespace {

std::wstring describe(const SceneDialog::Values& v) {
    return System::formatText(L"%s %dx%d %d/%d %dHz", v.name.c_str(), v.width, v.height, v.videoRate, v.videoScale,
                              v.audioRate);
}

// An in-memory dialog: one edit line, OK and Cancel.
constexpr int kEditId = 100;

struct TextState {
    std::wstring* text;
    bool required;
};

INT_PTR CALLBACK textProc(HWND dialog, UINT message, WPARAM w, LPARAM l) {
    auto* state = reinterpret_cast<TextState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWLP_USER, l);
        SetDlgItemTextW(dialog, kEditId, reinterpret_cast<TextState*>(l)->text->c_str());
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(w) == IDOK) {
            wchar_t buffer[1024];
            GetDlgItemTextW(dialog, kEditId, buffer, 1024);
            if (state->required && !buffer[0]) return TRUE;
            *state->text = buffer;
            EndDialog(dialog, IDOK);
        } else if (LOWORD(w) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
        }
        return TRUE;
    }
    return FALSE;
}

void pushWord(std::vector<WORD>& t, WORD w) { t.push_back(w); }
void pushText(std::vector<WORD>& t, const wchar_t* s) {
    do t.push_back(WORD(*s)); while (*s++);
}
void pushItem(std::vector<WORD>& t, DWORD style, short x, short y, short cx, short cy, WORD id, WORD kind,
              const wchar_t* text) {
    if (t.size() % 2) t.push_back(0);  // DWORD alignment
    DLGITEMTEMPLATE item{style | WS_CHILD | WS_VISIBLE, 0, x, y, cx, cy, id};
    const WORD* p = reinterpret_cast<const WORD*>(&item);
    t.insert(t.end(), p, p + sizeof item / sizeof(WORD));
    pushWord(t, 0xffff);
    pushWord(t, kind);
    pushText(t, text);
    pushWord(t, 0);
}

}  // namespace

bool SceneDialog::show(const wchar_t* title) {
    std::wstring answer;
    if (scriptedText(title, describe(values), answer)) {
        if (answer.empty()) return false;
        if (answer != L"*") values.name = answer;
        return true;
    }
    std::wstring text = std::wstring(title) + L"\n\n" + describe(values);
    return askQuestion(text.c_str(), MB_OKCANCEL) == IDOK;
}

bool InputStringDialog::show(const wchar_t* title) {
    std::wstring answer;
    if (scriptedText(title, text, answer)) {
        if (answer.empty()) return false;
        text = answer;
        return true;
    }
    std::vector<WORD> t;
    DLGTEMPLATE head{DS_MODALFRAME | DS_CENTER | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 3, 0, 0, 200, 50};
    const WORD* p = reinterpret_cast<const WORD*>(&head);
    t.insert(t.end(), p, p + sizeof head / sizeof(WORD));
    pushWord(t, 0);  // no menu
    pushWord(t, 0);  // default class
    pushText(t, title);
    pushWord(t, 9);
    pushText(t, L"MS Shell Dlg 2");
    pushItem(t, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 7, 186, 14, kEditId, 0x0081, L"");
    pushItem(t, BS_DEFPUSHBUTTON | WS_TABSTOP, 87, 29, 50, 14, IDOK, 0x0080, L"OK");
    pushItem(t, BS_PUSHBUTTON | WS_TABSTOP, 143, 29, 50, 14, IDCANCEL, 0x0080, L"キャンセル");
    TextState state{&text, required};
    INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(t.data()),
                                             System::UserInterface::mainWindow(), textProc, LPARAM(&state));
    return result == IDOK;
}

}  // namespace Dialog
