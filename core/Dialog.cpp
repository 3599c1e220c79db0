/*
 * Shows the program's message boxes, file and folder dialogs and error reports, or answers them
 * from environment variables in an unattended run. Boxes end in messageBox, which either records
 * the text and takes a scripted answer or calls MessageBoxW; the file and folder dialogs ask
 * scriptedText first and return before a window is made. The post functions instead put a heap
 * copy into a window message for the user-interface thread. Scripted answers are consumed from the
 * front of their lists, so the order of the dialogs decides which answer each one gets.
 */
#include "core/Dialog.h"

#include <cderr.h>
#include <commdlg.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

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
        // With "6,7,1" the box gets 6 and "7,1" stays. An empty rest removes the variable, so
        // later boxes take their default button.
        _putenv_s("KELVRA2_MODAL_ANSWERS", rest.c_str());
        return answer;
    }
    UINT buttons = type & MB_TYPEMASK;
    // MB_YESNO with MB_DEFBUTTON2 gives IDNO, and MB_YESNO alone gives IDYES.
    bool second = (type & MB_DEFMASK) == MB_DEFBUTTON2;
    switch (buttons) {
    case MB_OKCANCEL: return second ? IDCANCEL : IDOK;
    case MB_YESNO: return second ? IDNO : IDYES;
    case MB_YESNOCANCEL: return second ? IDNO : ((type & MB_DEFMASK) == MB_DEFBUTTON3 ? IDCANCEL : IDYES);
    case MB_RETRYCANCEL: return second ? IDCANCEL : IDRETRY;
    default: return IDOK;
    }
}

std::wstring translated(const wchar_t* text, const wchar_t* section) {
    auto* translate = System::Singleton<Translate::TranslateService>::instance();
    return Translate::active && translate ? translate->translate(text, section) : text;
}

}  // namespace

bool unattended() {
    const char* path = getenv("KELVRA2_UNATTENDED");
    // An empty variable counts as attended, the same as an unset one.
    return path && *path;
}

void record(const wchar_t* kind, const std::wstring& text) {
    const char* path = getenv("KELVRA2_UNATTENDED");
    if (!path || !*path) return;
    std::wstring line = std::wstring(kind) + L"\t" + text;
    // Each line break becomes a backslash and a letter, which keeps a record on one line. The
    // search resumes at the inserted backslash, which it does not match.
    for (size_t p = 0; (p = line.find_first_of(L"\r\n", p)) != std::wstring::npos;)
        line.replace(p, 1, line[p] == L'\n' ? L"\\n" : L"\\r");
    // Several programs may record into one file at once. An append finds the end and then writes,
    // so two appends at one moment can land on the same end and one line is lost: each takes a
    // lock on a byte past any end first, and the appends go in turn.
    HANDLE file = CreateFileW(System::fromUtf8(path).c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // A record file that cannot be opened only loses the line; the dialog is still answered.
    if (file == INVALID_HANDLE_VALUE) return;
    OVERLAPPED lockAt{};
    lockAt.Offset = 0xFFFFFFFE;
    lockAt.OffsetHigh = 0x7FFFFFFF;
    // Waits for its turn, since LOCKFILE_FAIL_IMMEDIATELY is not given. If locking fails, the line
    // is written all the same.
    bool locked = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &lockAt);
    std::string utf8 = System::toUtf8(line) + "\n";
    DWORD written = 0;
    WriteFile(file, utf8.data(), DWORD(utf8.size()), &written, nullptr);
    if (locked) UnlockFileEx(file, 0, 1, 0, &lockAt);
    CloseHandle(file);
}

int messageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
    if (unattended()) {
        record(caption, text);
        return scriptedAnswer(type);
    }
    std::shared_ptr<void> lock;
    // Only a box owned by the main window takes the modal lock, which is held until MessageBoxW
    // has returned.
    if (owner && owner == System::UserInterface::mainWindow()) lock = System::UserInterface::modalLock();
    return MessageBoxW(owner, text, caption, type);
}

bool showConfirm(const wchar_t* text, bool okDefault) {
    return askQuestion(text, MB_OKCANCEL | (okDefault ? 0 : MB_DEFBUTTON2)) == IDOK;
}

int askQuestion(const wchar_t* text, UINT buttons) {
    const wchar_t* shown = text;
    auto* translate = System::Singleton<Translate::TranslateService>::instance();
    if (Translate::active && translate) shown = translate->message().translate(shown);
    HWND owner = System::UserInterface::mainWindow();
    // Without an owner there is no window to disable, so MB_TASKMODAL blocks the thread's other
    // top-level windows instead.
    return messageBox(owner, shown, L"Kelvra Tobrin2", buttons | MB_ICONWARNING | (owner ? 0 : MB_TASKMODAL));
}

bool scriptedText(const wchar_t* kind, const std::wstring& shown, std::wstring& answer) {
    if (!unattended()) return false;
    record(kind, shown);
    std::wstring texts;
    if (const wchar_t* list = _wgetenv(L"KELVRA2_MODAL_TEXTS")) texts = list;
    size_t bar = texts.find(L'|');
    // Without a bar this takes the whole text. The list "a||b" answers "a", then an empty text,
    // then "b".
    answer = texts.substr(0, bar);
    std::wstring rest = bar == std::wstring::npos ? std::wstring() : texts.substr(bar + 1);
    _wputenv_s(L"KELVRA2_MODAL_TEXTS", rest.c_str());
    return true;
}

namespace {

constexpr size_t kLongestPath = 32767;
constexpr DWORD kFileDialogFlags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_ENABLESIZING;

struct FileRequest {
    bool save = false;
    // Must be set, because runFileDialog dereferences it; title and panel may stay null.
    const std::wstring* filter = nullptr;
    const wchar_t* title = nullptr;
    FileDialogTemplate* panel = nullptr;
    bool setDefaultExtension = true;
    DWORD flags = 0;
};

// Runs both the open and the save dialog. path gives the starting point and is written only when a
// file was chosen, so a cancel leaves it as it was.
bool runFileDialog(std::wstring& path, const FileRequest& request) {
    std::wstring answer;
    if (scriptedText(request.save ? L"selectSaveFile" : L"selectOpenFile", path, answer)) {
        if (answer.empty()) return false;
        path = answer;
        return true;
    }
    auto lock = System::UserInterface::modalLock();
    // Room for the longest path Windows takes, so neither the start nor the choice is cut.
    std::vector<wchar_t> file(kLongestPath + 1, L'\0');
    std::wstring folder;
    if (!path.empty() && path.back() == L'\\') folder = path;
    else lstrcpynW(file.data(), path.c_str(), int(file.size()));
    const std::wstring& filter = *request.filter;
    // The index counts from 1 as nFilterIndex does, while getFilterExtension is given one less:
    // match 2 asks for entry 1. Without a match both use the first filter.
    int index = System::FileName::findFilterIndex(filter, path);
    std::wstring extension = System::FileName::getFilterExtension(filter, index > 0 ? index - 1 : 0);
    std::wstring title = request.title ? translated(request.title, L"Dialog") : std::wstring();
    // The structure only points at the filter, name, folder, title and extension, so these have to
    // stay alive and unmoved until the last run of the dialog.
    OPENFILENAMEW ofn{sizeof ofn};
    ofn.hwndOwner = System::UserInterface::mainWindow();
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = index > 0 ? index : 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = DWORD(file.size());
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.lpstrTitle = request.title ? title.c_str() : nullptr;
    ofn.lpstrDefExt = extension.empty() || !request.setDefaultExtension ? nullptr : extension.c_str();
    ofn.Flags = request.flags | kFileDialogFlags;
    if (request.panel) {
        // The template comes from the program's own module, and lCustData carries the panel to the
        // hook.
        ofn.Flags |= OFN_EXPLORER | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK;
        ofn.lpfnHook = FileDialogTemplate::hookProc;
        ofn.lCustData = LPARAM(request.panel);
        ofn.lpTemplateName = request.panel->resource;
        ofn.hInstance = GetModuleHandleW(nullptr);
        // Cleared so that a failure left by an earlier dialog is not taken for one of this run.
        request.panel->failure = nullptr;
    }
    auto run = [&] { return request.save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn); };
    BOOL chosen = run();
    // Tried once more, and only if there was a name to drop; a second refusal counts as no choice.
    if (!chosen && CommDlgExtendedError() == FNERR_INVALIDFILENAME && file[0]) {
        file[0] = 0;
        chosen = run();
    }
    // The panel's exception is picked up only after the dialog call has returned. The exchange
    // empties the panel's slot, so the panel does not hold on to it.
    if (request.panel && request.panel->failure) {
        lock.reset();
        std::rethrow_exception(std::exchange(request.panel->failure, nullptr));
    }
    if (chosen) path = file.data();
    return chosen != FALSE;
}

}  // namespace

bool selectOpenFile(std::wstring& path, const std::wstring& filter) {
    FileRequest request;
    request.filter = &filter;
    return runFileDialog(path, request);
}

bool selectSaveFile(std::wstring& path, const std::wstring& filter) {
    // The overwrite question comes from this flag; callers of the longer form have to pass it
    // themselves if they want it.
    return selectSaveFile(path, filter, nullptr, nullptr, true, OFN_OVERWRITEPROMPT);
}

bool selectSaveFile(std::wstring& path, const std::wstring& filter, const wchar_t* title, FileDialogTemplate* panel,
                    bool setDefaultExtension, DWORD flags) {
    // Filled by position, so the order of the members in FileRequest matters here.
    FileRequest request{true, &filter, title, panel, setDefaultExtension, flags};
    return runFileDialog(path, request);
}

bool selectFolder(std::wstring& path) {
    std::wstring answer;
    if (scriptedText(L"selectFolder", path, answer)) {
        if (answer.empty()) return false;
        path = answer;
        return true;
    }
    Microsoft::WRL::ComPtr<IFileOpenDialog> dialog;
    // COM has to be initialized on the calling thread, otherwise this throws.
    System::checkHResult(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(dialog.GetAddressOf())),
                         "CoCreateInstance", "Dialog::selectFolder");
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    // Adds the folder choice to the dialog's default options instead of replacing them.
    dialog->SetOptions(options | FOS_PICKFOLDERS);
    Microsoft::WRL::ComPtr<IShellItem> start;
    if (!path.empty() && SUCCEEDED(SHCreateItemFromParsingName(path.c_str(), nullptr, IID_PPV_ARGS(start.GetAddressOf()))))
        dialog->SetFolder(start.Get());
    // A cancel also arrives as a failure code, so any failure of Show is treated as a cancel and
    // path stays unchanged.
    if (FAILED(dialog->Show(System::UserInterface::mainWindow()))) return false;
    Microsoft::WRL::ComPtr<IShellItem> item;
    System::checkHResult(dialog->GetResult(item.GetAddressOf()), "dialog->GetResult", "Dialog::selectFolder");
    wchar_t* name = nullptr;
    System::checkHResult(item->GetDisplayName(SIGDN_FILESYSPATH, &name), "item->GetDisplayName", "Dialog::selectFolder");
    path = name;
    // The shell allocated the name for the caller, who frees it once it has been copied.
    CoTaskMemFree(name);
    return true;
}

int showErrorBox(const char* text, const char* caption) {
    HWND owner = System::UserInterface::mainWindow();
    UINT type = MB_OK | MB_ICONERROR | (owner ? 0 : MB_TASKMODAL);
    return messageBox(owner, System::fromAnsi(text).c_str(), System::fromAnsi(caption).c_str(), type);
}

namespace {

void showExceptionText(const std::exception& e, const wchar_t* notice) {
    std::wstring text = System::fromAnsi(e.what()) + notice;
    // Logged before the box opens, so the text is in the log while the box still waits.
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

// The whole text goes to the log; the box holds the first lines that fit its bound and says how
// many more there are.
namespace {

void showErrorLines(const std::wstring& text, bool translated) {
    // The log gets the text before translation and shortening.
    System::Log::errorW("Dialog::showError", L"show error dialog.\n%s", text.c_str());
    const wchar_t* shownText = text.c_str();
    auto* translate = System::Singleton<Translate::TranslateService>::instance();
    if (translated && Translate::active && translate) shownText = translate->message().translate(shownText);
    // Cut after translating, because the limit applies to the text that is really shown.
    const std::wstring shown = System::fitText(shownText, System::kTextLimit);
    HWND owner = System::UserInterface::mainWindow();
    messageBox(owner, shown.c_str(), L"Kelvra Tobrin2", MB_OK | MB_ICONERROR | (owner ? 0 : MB_TASKMODAL));
}

}  // namespace

void showErrorText(const std::wstring& text) { showErrorLines(text, true); }

void showError(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    // Formatting ends here; what follows takes the finished text, so a percent sign in an argument
    // is not read as a format.
    std::wstring text = System::formatWideV(format, args);
    va_end(args);
    showErrorText(text);
}

void showError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = System::formatStringV(format, args);
    va_end(args);
    // Narrow texts are the program's own English lines: shown as they are.
    showErrorLines(System::fromAnsi(text), false);
}

bool postError(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    auto text = std::make_unique<std::wstring>(System::formatWideV(format, args));
    va_end(args);
    // If the post fails, the string is still owned here and is freed on return. After a successful
    // post the receiver may already have deleted it, so release only lets go of the pointer.
    if (!Event::EventService::postCommandPointer(Event::EventService::kCommandShowError, text.get())) return false;
    text.release();
    return true;
}

bool postException(std::exception_ptr error) {
    // A message carries just a pointer-sized value, so the exception_ptr itself is put on the heap
    // for the receiver to free.
    auto copy = std::make_unique<std::exception_ptr>(std::move(error));
    if (!Event::EventService::postCommandPointer(Event::EventService::kCommandShowException, copy.get())) return false;
    copy.release();
    return true;
}

// Keeps only the what() text: the exception arrives as a System::Exception, whatever its type was.
bool postException(const std::exception& e) { return postException(std::make_exception_ptr(System::Exception(e.what()))); }

}  // namespace Dialog
