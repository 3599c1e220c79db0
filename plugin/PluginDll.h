#pragma once
// The loading sequence every plug-in DLL goes through: load by path, the optional
// "InitializePlugin" with the host version, and before release the optional
// "UninitializePlugin"; every call into the DLL runs inside the fault guard.
#include <windows.h>

#include <string>

#include "core/Exception.h"

namespace Plugin {

inline constexpr DWORD kHostVersion = 2003200;

// Loads and initialises the DLL; throws the Windows error or "initialize plugin failed".
HMODULE loadPluginDll(const std::wstring& path, const char* place);
// Uninitialises and releases the DLL.
void freePluginDll(HMODULE module, const char* place);

// A required entry point; throws the Windows error of "GetProcAddress" when missing.
template <class Proc>
Proc findPluginProc(HMODULE module, const char* name, const char* place) {
    FARPROC proc = GetProcAddress(module, name);
    if (!proc) throw System::makeLastErrorException("GetProcAddress", place);
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(proc));
}

}  // namespace Plugin
