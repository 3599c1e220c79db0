#include "plugin/PluginDll.h"

#include "core/Text.h"

namespace Plugin {

HMODULE loadPluginDll(const std::wstring& path, const char* place) {
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) throw System::makeLastErrorException("LoadLibrary", place);
    using InitializeProc = bool (*)(DWORD);
    if (auto proc = reinterpret_cast<InitializeProc>(reinterpret_cast<void*>(GetProcAddress(module, "InitializePlugin")))) {
        bool initialized = false;
        try {
            initialized = System::guardCall("(bool (*)(DWORD))initializeProc", place,
                                            [&] { return proc(kHostVersion); }, path.c_str());
        } catch (...) {
            FreeLibrary(module);
            throw;
        }
        if (!initialized) {
            FreeLibrary(module);
            const std::string note = "Plugin: " + System::toAnsi(path);
            throw System::makeException(place, "initialize plugin failed", note.c_str());
        }
    }
    return module;
}

void freePluginDll(HMODULE module, const char* place) {
    using UninitializeProc = void (*)();
    if (auto proc = reinterpret_cast<UninitializeProc>(reinterpret_cast<void*>(GetProcAddress(module, "UninitializePlugin"))))
        System::guardCall("UninitializePlugin", place, [&] { proc(); });
    if (!FreeLibrary(module)) throw System::makeLastErrorException("FreeLibrary", place);
}

}  // namespace Plugin
