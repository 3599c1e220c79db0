#pragma once
// The loading sequence every plug-in DLL goes through and the guard around every call into
// plug-in code. A DLL is loaded by its full path (its own folder searched for the DLLs it
// needs), gets its log and configuration handles, "InitializePlugin" with the host version,
// and its table getter; before release "UninitializePlugin". A fault inside any call becomes
// the program's exception naming the call, the place, the module and the plug-in; after its
// first fault a module is called no more.
#include <windows.h>

#include <cstring>
#include <exception>
#include <string>
#include <utility>

#include "core/Exception.h"

namespace Plugin {

inline constexpr DWORD kHostVersion = 2003200;

// An exception raised by host code that a plug-in called back into: kept here instead of
// unwinding through the plug-in's frames, thrown again once the guarded call has returned.
void setPendingHostException(std::exception_ptr error);
void rethrowPendingHostException();

// Runs a host function called by a plug-in; an exception is kept for the guarded call that
// led here and the fallback is returned to the plug-in.
template <class F, class R = std::invoke_result_t<F&>>
R hostBoundary(F&& f, R fallback = R()) {
    try {
        if constexpr (std::is_void_v<R>) f();
        else return f();
    } catch (...) {
        setPendingHostException(std::current_exception());
    }
    if constexpr (!std::is_void_v<R>) return fallback;
}
template <class F>
void hostBoundary(F&& f) {
    try {
        f();
    } catch (...) {
        setPendingHostException(std::current_exception());
    }
}

// Runs f inside the fault guard. plugin names the plug-in (the DLL path while it initialises,
// its table's information text later); null for the uninitialise guard.
template <class F>
auto callPluginProc(F&& f, const char* call, const char* place, const wchar_t* plugin) {
    if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
        System::guardCall(call, place, std::forward<F>(f), plugin);
        rethrowPendingHostException();
    } else {
        auto result = System::guardCall(call, place, std::forward<F>(f), plugin);
        rethrowPendingHostException();
        return result;
    }
}

// A text of plug-in memory, at most limit characters; call inside the guard.
std::wstring copyPluginText(const wchar_t* text, size_t limit = 4096);
// A file-dialog filter list of plug-in memory (texts each ended by a null character, the list
// by an empty text), with its closing empty text; call inside the guard.
std::wstring copyPluginFilter(const wchar_t* list);

// One loaded plug-in DLL: loads and initialises in its constructor (throwing on any failure,
// with the DLL released again), uninitialises and releases in its destructor.
class PluginModule {
public:
    // place: the owner's constructor, used for the load's log line and exceptions.
    PluginModule(const std::wstring& path, const char* place);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    HMODULE handle() const { return module_; }
    const std::wstring& path() const { return path_; }
    // The module's own file name (with its extension).
    std::wstring fileName() const;
    FARPROC find(const char* name) const { return GetProcAddress(module_, name); }
    // A required entry point; throws the Windows error of "GetProcAddress" when missing.
    template <class Proc>
    Proc require(const char* name, const char* place) const {
        FARPROC proc = find(name);
        if (!proc) throw System::makeLastErrorException("GetProcAddress", place);
        return reinterpret_cast<Proc>(reinterpret_cast<void*>(proc));
    }

    // A guarded call into the module; after a fault the module is not called again and every
    // later call throws "plugin disabled after fault".
    template <class F>
    auto call(const char* callText, const char* place, const wchar_t* plugin, F&& f) {
        if (faulted_) throwDisabled(place, plugin);
        auto guarded = [&] {
            try {
                return System::guardCall(callText, place, std::forward<F>(f), plugin);
            } catch (...) {
                faulted_ = true;
                setPendingHostException(nullptr);
                throw;
            }
        };
        if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
            guarded();
            rethrowPendingHostException();
        } else {
            auto result = guarded();
            rethrowPendingHostException();
            return result;
        }
    }
    // Copies a table the DLL returned (bytes of the host's record) inside the guard.
    template <class T>
    T copyTable(const T* table, const char* place, const wchar_t* plugin) {
        T copy{};
        call("memcpy", place, plugin, [&] { std::memcpy(&copy, table, sizeof(T)); });
        return copy;
    }
    bool faulted() const { return faulted_; }

private:
    [[noreturn]] static void throwDisabled(const char* place, const wchar_t* plugin);
    void release(const char* place) noexcept;

    HMODULE module_ = nullptr;
    std::wstring path_;
    bool faulted_ = false;
};

}  // namespace Plugin
