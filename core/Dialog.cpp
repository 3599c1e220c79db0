#include "core/Dialog.h"

#include <commdlg.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/EventService.h"
#include "core/Exception.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "core/TranslateService.h"
#include "core/UserInterface.h"

namespace Dialog {
namespace {

// The answer an unattended run gives: the first number of KELVRA2_MODAL_ANSWERS ("6,7,1" for
// yes, no, OK), which is consumed, else the box's default button.
int scriptedAnswer(UINT type) {
    if (const char* answers = getenv("KELVRA2_MODAL_ANSWERS"); answers && *answers) {
        std::string list = answers;
        size_t comma = list.find(',');
        int answer = atoi(list.substr(0, comma).c_str());
        std::string rest = comma == std::string::npos ? std::string() : list.substr(comma + 1);
        _putenv_s("KELVRA2_MODAL_ANSWERS", rest.c_str());
        return answer;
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

std::wstring formatWide(const wchar_t* format, va_list args) {
    wchar_t text[System::kTextLimit + 1];
    int n = _vsnwprintf(text, System::kTextLimit, format, args);
    text[n < 0 ? System::kTextLimit : n] = 0;
    return text;
}

}  // namespace

int messageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
    if (const char* path = getenv("KELVRA2_UNATTENDED"); path && *path) {
        record(caption, text, path);
        return scriptedAnswer(type);
    }
    return MessageBoxW(owner, text, caption, type);
}

int askQuestion(const wchar_t* text, UINT buttons) {
    const wchar_t* shown = text;
    auto* translate = System::Singleton<Translate::TranslateService>::instance();
    if (Translate::active && translate) shown = translate->message().translate(shown);
    HWND owner = System::UserInterface::mainWindow();
    return messageBox(owner, shown, L"Kelvra Tobrin2", buttons | MB_ICONWARNING | (owner ? 0 : MB_TASKMODAL));
}

bool scriptedText(const wchar_t* kind, const std::wstring& shown, std::wstring& answer) {
    const char* path = getenv("KELVRA2_UNATTENDED");
    if (!path || !*path) return false;
    record(kind, shown.c_str(), path);
    std::wstring texts;
    if (const wchar_t* list = _wgetenv(L"KELVRA2_MODAL_TEXTS")) texts = list;
    size_t bar = texts.find(L'|');
    answer = texts.substr(0, bar);
    std::wstring rest = bar == std::wstring::npos ? std::wstring() : texts.substr(bar + 1);
    _wputenv_s(L"KELVRA2_MODAL_TEXTS", rest.c_str());
    return true;
}

namespace {

bool selectFile(bool save, std::wstring& path, const std::wstring& filter) {
    std::wstring answer;
    if (scriptedText(save ? L"selectSaveFile" : L"selectOpenFile", path, answer)) {
        if (answer.empty()) return false;
        path = answer;
        return true;
    }
    wchar_t file[MAX_PATH] = {};
    std::wstring folder;
    if (!path.empty() && path.back() == L'\\') folder = path;
    else lstrcpynW(file, path.c_str(), MAX_PATH);
    int index = System::FileName::findFilterIndex(filter, path);
    std::wstring extension = System::FileName::getFilterExtension(filter, index > 0 ? index - 1 : 0);
    OPENFILENAMEW ofn{sizeof ofn};
    ofn.hwndOwner = System::UserInterface::mainWindow();
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = index > 0 ? index : 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    BOOL chosen = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
    if (chosen) path = file;
    return chosen != FALSE;
}

}  // namespace

bool selectOpenFile(std::wstring& path, const std::wstring& filter) { return selectFile(false, path, filter); }
bool selectSaveFile(std::wstring& path, const std::wstring& filter) { return selectFile(true, path, filter); }

int showErrorBox(const char* text, const char* caption) {
    HWND owner = System::UserInterface::mainWindow();
    UINT type = MB_OK | MB_ICONERROR | (owner ? 0 : MB_TASKMODAL);
    return messageBox(owner, System::fromAnsi(text).c_str(), System::fromAnsi(caption).c_str(), type);
}

namespace {

void showExceptionText(const std::exception& e, const wchar_t* notice) {
    std::wstring text = System::fromAnsi(e.what()) + notice;
    System::Log::error("Dialog::showException", "show exception dialog.\n%s", e.what());
    HWND owner = System::UserInterface::mainWindow();
    messageBox(owner, text.c_str(), System::fromAnsi(kExceptionCaption).c_str(),
               MB_OK | MB_ICONERROR | (owner ? 0 : MB_TASKMODAL));
}

}  // namespace

void showException(const std::exception& e) {
    showExceptionText(e, L"\n\nプロジェクトをバックアップしてアプリケーションを終了します");
}

void showFailure(const std::exception& e) { showExceptionText(e, L""); }

void showErrorText(const std::wstring& text) {
    System::Log::errorW("Dialog::showError", L"show error dialog.\n%s", text.c_str());
    const wchar_t* shown = text.c_str();
    auto* translate = System::Singleton<Translate::TranslateService>::instance();
    if (Translate::active && translate) shown = translate->message().translate(shown);
    HWND owner = System::UserInterface::mainWindow();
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
    auto text = std::make_unique<std::wstring>(formatWide(format, args));
    va_end(args);
    if (Event::EventService::postCommandPointer(Event::EventService::kCommandShowError, text.get())) text.release();
}

void postException(std::exception_ptr error) {
    auto copy = std::make_unique<std::exception_ptr>(std::move(error));
    if (Event::EventService::postCommandPointer(Event::EventService::kCommandShowException, copy.get()))
        copy.release();
}

void postException(const std::exception& e) { postException(std::make_exception_ptr(System::Exception(e.what()))); }

}  // namespace Dialog
