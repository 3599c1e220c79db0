/*
 * Loads a plug-in DLL, runs its optional start-up exports in the order logger, configuration,
 * initialization, and frees it again after its optional clean-up export. The text helpers copy
 * strings out of plug-in memory with a bound on how far they read. The pending exception is a
 * per-thread slot: one call stores an exception and a later call on the same thread takes it out
 * and throws it.
 */
#include "plugin/PluginDll.h"

#include "core/File.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/Text.h"
#include "plugin/PluginHandle.h"

namespace Plugin {
namespace {

// A plain pointer: MinGW's thread_local objects with destructors are destroyed at thread exit
// after the thread's TLS block has been freed, so the export worker's end wrote into freed heap.
thread_local std::exception_ptr* pendingHostException = nullptr;

// Loads by full path; the DLL's own folder is searched for the DLLs it imports, the current
// folder is not.
HMODULE loadByFullPath(const std::wstring& path) {
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr,
                                    LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    // Systems without the search flags reject them with this error, so the older flag is tried,
    // which also looks in the DLL's own folder. After other failures the last error stays set for
    // the constructor to report.
    if (!module && GetLastError() == ERROR_INVALID_PARAMETER)
        module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return module;
}

std::wstring fullPath(const std::wstring& path) {
    return System::File::getFullPath(System::FileName::expanded(path));
}

}  // namespace

// Stops at the NUL or after limit characters, so a text without a NUL is cut and text[limit] is
// never read.
std::wstring copyPluginText(const wchar_t* text, size_t limit) {
    if (!text) return {};
    size_t n = 0;
    while (n < limit && text[n]) ++n;
    return std::wstring(text, n);
}

std::wstring copyPluginFilter(const wchar_t* list) {
    if (!list) return {};
    // The list ends at two NULs in a row: for "A\0*.a\0\0" n stops at 5, and the result is those
    // five characters plus one NUL, with the string's own terminator as the second. An
    // unterminated list is cut at 65536 characters.
    size_t n = 0;
    while (n + 1 < 65536 && (list[n] || list[n + 1])) ++n;
    return std::wstring(list, n + (list[n] ? 1 : 0)) + L'\0';
}

// A newer exception replaces one still waiting.
void setPendingHostException(std::exception_ptr error) {
    if (pendingHostException) *pendingHostException = std::move(error);
    else pendingHostException = new std::exception_ptr(std::move(error));
}

void rethrowPendingHostException() {
    if (!pendingHostException) return;
    // The slot is emptied before the throw, so a handler can store a new exception and this one is
    // not thrown twice.
    std::exception_ptr error = std::move(*pendingHostException);
    delete pendingHostException;
    pendingHostException = nullptr;
    if (error) std::rethrow_exception(error);
}

PluginModule::PluginModule(const std::wstring& path, const char* place) : path_(fullPath(path)) {
    System::Log::infoW(place, L"LoadLibrary: %s", path_.c_str());
    module_ = loadByFullPath(path_);
    if (!module_) throw System::makeLastErrorException("LoadLibrary", place);
    // A throwing constructor gets no destructor call, so the DLL must be freed here.
    try {
        const wchar_t* plugin = path_.c_str();
        using LoggerProc = void (*)(LOG_HANDLE*);
        if (auto proc = reinterpret_cast<LoggerProc>(reinterpret_cast<void*>(find("InitializeLogger")))) {
            LOG_HANDLE* handle = createLogHandle(path_);
            call("(void (*)(LOG_HANDLE*))initializeLoggerProc", place, plugin, [&] { proc(handle); });
        }
        using ConfigProc = void (*)(CONFIG_HANDLE*);
        if (auto proc = reinterpret_cast<ConfigProc>(reinterpret_cast<void*>(find("InitializeConfig")))) {
            CONFIG_HANDLE* handle = createConfigHandle(path_);
            call("(void (*)(CONFIG_HANDLE*))initializeConfigProc", place, plugin, [&] { proc(handle); });
        }
        using InitializeProc = bool (*)(DWORD);
        if (auto proc = reinterpret_cast<InitializeProc>(reinterpret_cast<void*>(find("InitializePlugin")))) {
            // Returning false fails the load just as an exception does.
            if (!call("(bool (*)(DWORD))initializeProc", place, plugin, [&] { return proc(kHostVersion); })) {
                const std::string note = "Plugin: " + System::toAnsi(path_);
                throw System::makeException(place, "initialize plugin failed", note.c_str());
            }
        }
    } catch (...) {
        // A DLL that failed to load is released at once; its "UninitializePlugin" is not run.
        FreeLibrary(module_);
        module_ = nullptr;
        throw;
    }
}

PluginModule::~PluginModule() { release("Plugin::PluginModule::~PluginModule"); }

void PluginModule::release(const char* place) noexcept {
    if (!module_) return;
    try {
        using UninitializeProc = void (*)();
        auto proc = reinterpret_cast<UninitializeProc>(reinterpret_cast<void*>(find("UninitializePlugin")));
        // After a fault no more plug-in code is run, but the DLL is still freed.
        if (proc && !faulted_) call("(void (*)())uninitializeProc", place, nullptr, [&] { proc(); });
    } catch (const std::exception&) {
        // Logged where it was built; the release of the other plug-ins goes on.
    }
    if (!FreeLibrary(module_)) {
        try {
            throw System::makeLastErrorException("FreeLibrary", place);
        } catch (const std::exception&) {
        }
    }
    // Cleared even when freeing failed, so a second release does nothing.
    module_ = nullptr;
}

std::wstring PluginModule::fileName() const {
    const size_t slash = path_.rfind(L'\\');
    return slash == std::wstring::npos ? path_ : path_.substr(slash + 1);
}

void PluginModule::throwDisabled(const char* place, const wchar_t* plugin) {
    // The name may be null, as in the clean-up call, and a string cannot be built from null.
    const std::string note = "Plugin: " + System::toAnsi(plugin ? plugin : L"");
    throw System::makeException(place, "plugin disabled after fault", note.c_str());
}

}  // namespace Plugin
