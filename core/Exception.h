#pragma once
// The program's one kind of exception: a text in labelled sections (message, [Note], [Place],
// [Plugin]). Every constructor writes an ERROR line to the log before it returns.
#include <windows.h>

#include <cstdint>
#include <exception>
#include <string>
#include <type_traits>
#include <utility>

namespace System {

class Exception : public std::exception {
public:
    explicit Exception(std::string text);
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

// Filled by the structured-exception guard when a call faults.
struct StructuredExceptionRecord {
    void* address = nullptr;
    uint32_t code = 0;
    char module[256] = "unknown";
};

// Bytes of an exception text or a log line, and characters of an error box's text. Longer texts
// never lose their end silently: a text keeps whole lines and counts the rest (System::fitText),
// a log message goes on over further lines.
constexpr size_t kTextLimit = 1023;

HRESULT hresultFromWin32(uint32_t code);
std::string getSystemMessage(HRESULT hr);

Exception makeException(const char* place, const char* message, const char* note = nullptr);
Exception makeFormatException(const char* place, const char* message, const wchar_t* format, ...);
Exception makeHResultException(const char* call, const char* place, HRESULT hr);
// Throws the HRESULT error of call at place when hr is a failure.
inline void checkHResult(HRESULT hr, const char* call, const char* place) {
    if (FAILED(hr)) throw makeHResultException(call, place, hr);
}
Exception makeLastErrorException(const char* call, const char* place);
Exception makeErrorCodeException(const char* place, uint32_t code);
Exception makeStructuredException(const char* call, const char* place, const StructuredExceptionRecord& record);
Exception makePluginStructuredException(const char* call, const char* place,
                                        const StructuredExceptionRecord& record, const wchar_t* plugin);

// The guard's filter: records address, code and the module that holds the address.
LONG getModuleNameOfAddress(EXCEPTION_POINTERS* info, StructuredExceptionRecord* record);

// Runs fn(context) inside a structured-exception frame; returns false (record filled) when
// anything was raised inside, hardware fault or C++ throw alike.
bool callStructuredGuarded(void (*fn)(void*), void* context, StructuredExceptionRecord* record);

// Runs a call into foreign code (plug-ins, system codecs) and turns any fault into the
// program's exception naming the call, the place and, when given, the plug-in.
template <class F>
auto guardCall(const char* call, const char* place, F&& f, const wchar_t* plugin = nullptr) {
    using R = std::invoke_result_t<F&>;
    StructuredExceptionRecord record;
    auto fail = [&] {
        return plugin ? makePluginStructuredException(call, place, record, plugin)
                      : makeStructuredException(call, place, record);
    };
    if constexpr (std::is_void_v<R>) {
        auto thunk = [](void* p) { (*static_cast<std::remove_reference_t<F>*>(p))(); };
        if (!callStructuredGuarded(thunk, &f, &record)) throw fail();
    } else {
        struct Ctx { std::remove_reference_t<F>* f; R result{}; } ctx{&f};
        auto thunk = [](void* p) { auto* c = static_cast<Ctx*>(p); c->result = (*c->f)(); };
        if (!callStructuredGuarded(thunk, &ctx, &record)) throw fail();
        return std::move(ctx.result);
    }
}

}  // namespace System
