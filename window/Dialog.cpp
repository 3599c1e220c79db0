/*
 * Shows message boxes and the save-file dialog, or answers for the user when KELVRA2_UNATTENDED
 * names a record file: the request is written there and the answer comes from a list in the
 * environment. The show functions end in messageBox, so both modes apply to them. The post
 * functions show nothing themselves; they hand a heap copy to the event service as a command
 * parameter.
 */
#include "window/Dialog.h"

#include <commdlg.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/EventService.h"
#include "core/Exception.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "core/TranslateService.h"
#include "window/WindowService.h"

namespace Dialog {
namespace {

// The answer an unattended run gives: the next number of KELVRA2_MODAL_ANSWERS
// ("6,7,1" for yes, no, OK), else the box's default button.
int scriptedAnswer(UINT type) {
    static size_t next = 0;
    static std::string current;  // a new list starts again from its first answer
    if (const char* answers = getenv("KELVRA2_MODAL_ANSWERS")) {
        std::string list = answers;
        if (list != current) {
            current = list;
            next = 0;
        }
        // Skips the answers already given. With "6,7,1" and next = 1, pos becomes 2 and atoi reads
        // 7, stopping at the comma; a fourth call runs off the end and takes the default below.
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
    // MB_YESNO with MB_DEFBUTTON2 gives IDNO, for example.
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
    // Escaped breaks keep each box on one line of the record. The search resumes at the inserted
    // backslash, which is no break, so the loop ends.
    for (size_t p = 0; (p = line.find_first_of(L"\r\n", p)) != std::wstring::npos;)
        line.replace(p, 1, line[p] == L'\n' ? L"\\n" : L"\\r");
    std::wstring wpath = System::fromUtf8(path);
    if (FILE* f = _wfopen(wpath.c_str(), L"ab")) {
        std::string utf8 = System::toUtf8(line) + "\n";
        fwrite(utf8.data(), 1, utf8.size(), f);
        fclose(f);
    }
}

std::wstring formatWide(const wchar_t* format, va_list args) {
    wchar_t text[System::kTextLimit + 1];
    int n = _vsnwprintf(text, System::kTextLimit, format, args);
    // _vsnwprintf returns a negative number for a cut text and writes no terminator when the text
    // just fills the limit; the spare last element takes it.
    text[n < 0 ? System::kTextLimit : n] = 0;
    return text;
}

}  // namespace

int messageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
    // An empty variable counts as unset. record builds strings from both pointers, so neither may
    // be null in this mode.
    if (const char* path = getenv("KELVRA2_UNATTENDED"); path && *path) {
        record(caption, text, path);
        return scriptedAnswer(type);
    }
    return MessageBoxW(owner, text, caption, type);
}

std::wstring getSaveFileName(HWND owner, const std::wstring& title, const std::wstring& filter,
                             const std::wstring& initialPath) {
    if (const char* path = getenv("KELVRA2_UNATTENDED"); path && *path) {
        record(L"SaveFile", (title + L"\t" + initialPath).c_str(), path);
        static size_t next = 0;
        static std::string current;  // a new list starts again from its first path
        const char* answers = getenv("KELVRA2_SAVE_FILES");
        std::string list = answers ? answers : "";
        if (list != current) {
            current = list;
            next = 0;
        }
        size_t pos = 0;
        for (size_t i = 0; i < next && pos != std::string::npos; ++i) {
            pos = list.find('|', pos);
            if (pos != std::string::npos) ++pos;
        }
        // A missing or used-up list answers like a cancelled dialog, with an empty path.
        if (pos == std::string::npos || pos >= list.size()) return {};
        ++next;
        // With "a.txt|b.txt" the second call has pos 6; find returns npos and substr clips the
        // huge count to the rest, b.txt.
        return System::fromUtf8(list.substr(pos, list.find('|', pos) - pos));
    }
    wchar_t file[MAX_PATH] = {};
    // copy adds no terminator; the zeroed buffer supplies it, and a longer path is cut.
    initialPath.copy(file, MAX_PATH - 1);
    OPENFILENAMEW ofn{sizeof ofn};
    ofn.hwndOwner = owner;
    // The dialog reads up to a double null and c_str supplies only the last one, so filter must
    // itself end in a null.
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrTitle = title.c_str();
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
    return GetSaveFileNameW(&ofn) ? std::wstring(file) : std::wstring();
}

int showErrorBox(const char* text, const char* caption) {
    HWND owner = Window::WindowService::mainWindow();
    // Without an owner, task-modal still disables the thread's other top-level windows.
    UINT type = MB_OK | MB_ICONERROR | (owner ? 0 : MB_TASKMODAL);
    return messageBox(owner, System::fromAnsi(text).c_str(), System::fromAnsi(caption).c_str(), type);
}

void showException(const std::exception& e) {
    std::wstring text = System::fromAnsi(e.what()) + L"\n\nプロジェクトをバックアップしてアプリケーションを終了します";
    // Logged first, since the box blocks until it is closed.
    System::Log::error("Dialog::showException", "show exception dialog.\n%s", e.what());
    HWND owner = Window::WindowService::mainWindow();
    messageBox(owner, text.c_str(), System::fromAnsi(kExceptionCaption).c_str(),
               MB_OK | MB_ICONERROR | (owner ? 0 : MB_TASKMODAL));
}

void showErrorText(const std::wstring& text) {
    System::Log::errorW("Dialog::showError", L"show error dialog.\n%s", text.c_str());
    const wchar_t* shown = text.c_str();
    auto* translate = System::Singleton<Translate::TranslateService>::instance();
    // Only the box is translated; the log above keeps the original text.
    if (Translate::active && translate) shown = translate->message().translate(shown);
    HWND owner = Window::WindowService::mainWindow();
    messageBox(owner, shown, L"Kelvra Tobrin2", MB_OK | MB_ICONERROR | (owner ? 0 : MB_TASKMODAL));
}

void showError(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::wstring text = formatWide(format, args);
    va_end(args);
    showErrorText(text);
}

void showError(const char* format, ...) {
    char text[System::kTextLimit + 1];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) text[0] = 0;
    showErrorText(System::fromAnsi(text));
}

void postError(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    // Formatted now, since the arguments are gone once this returns.
    auto text = std::make_unique<std::wstring>(formatWide(format, args));
    va_end(args);
    // After a successful post the receiver owns the string; after a failed one it is freed here.
    if (Event::EventService::postCommand(Event::EventService::kCommandShowError, LPARAM(text.get()))) text.release();
}

void postException(std::exception_ptr error) {
    auto copy = std::make_unique<std::exception_ptr>(std::move(error));
    if (Event::EventService::postCommand(Event::EventService::kCommandShowException, LPARAM(copy.get())))
        copy.release();
}

// Keeps only the message, in a System::Exception, so e need not outlive the call.
void postException(const std::exception& e) { postException(std::make_exception_ptr(System::Exception(e.what()))); }

}  // namespace Dialog
