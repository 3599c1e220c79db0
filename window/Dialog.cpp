#include "window/Dialog.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/Log.h"
#include "core/Text.h"
#include "window/WindowService.h"

namespace Dialog {
namespace {

// The answer an unattended run gives: the next number of KELVRA2_MODAL_ANSWERS
// ("6,7,1" for yes, no, OK), else the box's default button.
int scriptedAnswer(UINT type) {
    static size_t next = 0;
    if (const char* answers = getenv("KELVRA2_MODAL_ANSWERS")) {
        std::string list = answers;
        size_t pos = 0;
        for (size_t i = 0; i < next && pos < list.size(); ++i) {
            size_t comma = list.find(',', pos);
            pos = comma == std::string::npos ? list.size() : comma + 1;
        }
        if (pos < list.size()) {
            ++next;
            return atoi(list.c_str() + pos);
        }
    }
    UINT buttons = type & MB_TYPEMASK;
    bool second = (type & MB_DEFMASK) == MB_DEFBUTTON2;
    switch (buttons) {
    case MB_OKCANCEL: return second ? IDCANCEL : IDOK;
    case MB_YESNO: return second ? IDNO : IDYES;
    case MB_YESNOCANCEL: return second ? IDNO : ((type & MB_DEFMASK) == MB_DEFBUTTON3 ? IDCANCEL : IDYES);
    case MB_RETRYCANCEL: return second ? IDCANCEL : IDRETRY;
    default: return IDOK;
    }
}

void record(const wchar_t* caption, const wchar_t* text, const char* path) {
    std::wstring line = std::wstring(caption) + L"\t" + text;
    for (size_t p = 0; (p = line.find_first_of(L"\r\n", p)) != std::wstring::npos;)
        line.replace(p, 1, line[p] == L'\n' ? L"\\n" : L"\\r");
    std::wstring wpath = System::fromUtf8(path);
    if (FILE* f = _wfopen(wpath.c_str(), L"ab")) {
        std::string utf8 = System::toUtf8(line) + "\n";
        fwrite(utf8.data(), 1, utf8.size(), f);
        fclose(f);
    }
}

}  // namespace

int messageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
    if (const char* path = getenv("KELVRA2_UNATTENDED"); path && *path) {
        record(caption, text, path);
        return scriptedAnswer(type);
    }
    return MessageBoxW(owner, text, caption, type);
}

int showErrorBox(const char* text, const char* caption) {
    HWND owner = Window::WindowService::mainWindow();
    UINT type = MB_OK | MB_ICONERROR | (owner ? 0 : MB_TASKMODAL);
    return messageBox(owner, System::fromAnsi(text).c_str(), System::fromAnsi(caption).c_str(), type);
}

void showException(const std::exception& e) {
    std::wstring text = System::fromAnsi(e.what()) + L"\n\nプロジェクトをバックアップしてアプリケーションを終了します";
    System::Log::error("Dialog::showException", "show exception dialog.\n%s", e.what());
    HWND owner = Window::WindowService::mainWindow();
    messageBox(owner, text.c_str(), System::fromAnsi(kExceptionCaption).c_str(),
               MB_OK | MB_ICONERROR | (owner ? 0 : MB_TASKMODAL));
}

}  // namespace Dialog
