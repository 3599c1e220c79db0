/*
 * Turns failures into Exception objects: the make functions log the details, join them into one
 * sectioned text and return the object, leaving the throw to the caller. Win32 codes first become
 * an HRESULT and then the system's own wording. For a fault inside a guarded call, the filter
 * fills a record while the fault is handled, and the structured-exception functions put that
 * record into words afterwards.
 */
#include "core/Exception.h"

#include <tlhelp32.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/Log.h"
#include "core/Singleton.h"
#include "core/Text.h"

#include <cxxabi.h>

namespace System {
namespace {

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = formatStringV(fmt, args);
    va_end(args);
    return text;
}

// Pads to 16 hexadecimal digits, so 0x1234 gives "0000000000001234"; callers add the "0x"
// themselves.
std::string addressText(const void* address) {
    char buffer[32];
    snprintf(buffer, sizeof buffer, "%016llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)));
    return buffer;
}

}  // namespace

// The length limit is applied here for every text, so the functions below need not check their
// results.
Exception::Exception(std::string text) : text_(fitAnsiText(text, kTextLimit)) {}

// Zero and values with the top bit set, which are already HRESULTs, pass unchanged; a plain code
// such as 5 becomes 0x80070005. Callers may therefore hand in either kind.
HRESULT hresultFromWin32(uint32_t code) {
    return static_cast<int32_t>(code) <= 0 ? static_cast<HRESULT>(code)
                                           : static_cast<HRESULT>(0x80070000u | (code & 0xFFFFu));
}

std::string getSystemMessage(HRESULT hr) {
    char* text = nullptr;
    // The system allocates the buffer, hence the pointer to a pointer and the LocalFree once the
    // text is copied. Inserts are ignored because no arguments are supplied for placeholders in
    // the message.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    if (n == 0 || !text) return "unknown error";
    std::string message(text, n);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    return message.empty() ? "unknown error" : message;
}

Exception makeException(const char* place, const char* message, const char* note) {
    if (note) {
        Log::error("Exception", "%s in %s() [%s]", message, place, note);
        // A long note gives way first, so the place stays in the text.
        const std::string frame = format("%s\n\n[Note]\n\n\n[Place]\n%s()", message, place);
        // The frame is the finished text with an empty note, so a frame of 60 bytes leaves 1023 -
        // 60 = 963 for the note. A frame that fills the limit alone would make the subtraction
        // wrap, so the note then stays whole and the constructor shortens the result.
        const std::string kept = frame.size() < kTextLimit ? fitAnsiText(note, kTextLimit - frame.size()) : note;
        return Exception(format("%s\n\n[Note]\n%s\n\n[Place]\n%s()", message, kept.c_str(), place));
    }
    Log::error("Exception", "%s in %s()", message, place);
    return Exception(format("%s\n\n[Place]\n%s()", message, place));
}

Exception makeFormatException(const char* place, const char* message, const wchar_t* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const std::wstring note = formatWideV(fmt, args);
    va_end(args);
    return makeException(place, message, toAnsi(note).c_str());
}

Exception makeHResultException(const char* call, const char* place, HRESULT hr) {
    std::string system = getSystemMessage(hr);
    Log::error("Exception", "%s() failed in %s() [%s] (HRESULT: 0x%08X)", call, place, system.c_str(), unsigned(hr));
    return Exception(format("%s() failed.\n\n[Note]\nHRESULT: 0x%08X\n%s\n\n[Place]\n%s()", call, unsigned(hr),
                            system.c_str(), place));
}

Exception makeLastErrorException(const char* call, const char* place) {
    // The last error is read before anything else runs here, so call this directly after the
    // failing function, before another system call can replace the code.
    return makeHResultException(call, place, hresultFromWin32(GetLastError()));
}

// For conditions where no call reported an error itself, such as a short read: the system's
// wording for the code serves as the message.
Exception makeErrorCodeException(const char* place, uint32_t code) {
    std::string system = getSystemMessage(hresultFromWin32(code));
    Log::error("Exception", "%s in %s()", system.c_str(), place);
    return Exception(format("%s\n\n[Place]\n%s()", system.c_str(), place));
}

Exception makeStructuredException(const char* call, const char* place, const StructuredExceptionRecord& r) {
    std::string address = addressText(r.address);
    Log::error("Exception", "%s() structured exception in %s() [Code: 0x%08X Address: 0x%s Module: %s]", call, place,
               unsigned(r.code), address.c_str(), r.module);
    return Exception(format("%s() structured exception\n\n[Note]\nCode: 0x%08X\nAddress 0x%s\nModule: %s\n\n[Place]\n%s()",
                            call, unsigned(r.code), address.c_str(), r.module, place));
}

Exception makePluginStructuredException(const char* call, const char* place, const StructuredExceptionRecord& r,
                                        const wchar_t* plugin) {
    std::string address = addressText(r.address);
    std::string name = toAnsi(plugin ? plugin : L"");
    Log::error("Exception", "%s() structured exception in %s() [Code: 0x%08X Address: 0x%s Module: %s Plugin: %s]", call,
               place, unsigned(r.code), address.c_str(), r.module, name.c_str());
    return Exception(format(
        "%s() structured exception\n\n[Note]\nCode: 0x%08X\nAddress 0x%s\nModule: %s\n\n[Place]\n%s()\n\n[Plugin]\n%s", call,
        unsigned(r.code), address.c_str(), r.module, place, name.c_str()));
}

// Address and code are stored before the module search, so the record is useful even when the
// snapshot fails. An address outside every listed module keeps the name "unknown". Both exits
// choose the handler, so the search's outcome never changes how the fault is handled.
LONG getModuleNameOfAddress(EXCEPTION_POINTERS* info, StructuredExceptionRecord* record) {
    record->address = info->ExceptionRecord->ExceptionAddress;
    record->code = info->ExceptionRecord->ExceptionCode;
    strcpy(record->module, "unknown");
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return EXCEPTION_EXECUTE_HANDLER;
    MODULEENTRY32W entry{};
    entry.dwSize = sizeof entry;
    auto address = reinterpret_cast<uintptr_t>(record->address);
    for (BOOL ok = Module32FirstW(snapshot, &entry); ok; ok = Module32NextW(snapshot, &entry)) {
        auto base = reinterpret_cast<uintptr_t>(entry.modBaseAddr);
        // The end is exclusive: base 0x10000000 with size 0x5000 covers addresses up to
        // 0x10004FFF.
        if (address >= base && address < base + entry.modBaseSize) {
            snprintf(record->module, sizeof record->module, "%s", toAnsi(entry.szModule).c_str());
            break;
        }
    }
    CloseHandle(snapshot);
    return EXCEPTION_EXECUTE_HANDLER;
}

[[noreturn]] void throwSingletonNotCreated(const char* mangledName) {
    int status = 0;
    // The demangled name is allocated with malloc, so it is released with free once copied into
    // place. If demangling fails, the mangled name is shown instead.
    char* name = abi::__cxa_demangle(mangledName, nullptr, nullptr, &status);
    std::string place = std::string("System::Singleton<class ") + (status == 0 && name ? name : mangledName) +
                        ">::recreateInstance";
    free(name);
    throw makeException(place.c_str(), "singleton instance not created.");
}

}  // namespace System
