// Loads a Lua runtime DLL at run time (as the scripting host does), runs one
// chunk and checks its result.
//
//   lua_load_test [lua.dll | luaJIT.dll]      exit 0 when the chunk returned "42"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Stays incomplete because the state is handled by pointer alone. The function types below must
// match the C signatures of the DLL's exports, as no compiler check links the two.
struct lua_State;
using NewStateFn = lua_State* (*)();
using OpenLibsFn = void (*)(lua_State*);
using LoadStringFn = int (*)(lua_State*, const char*);
using PCallFn = int (*)(lua_State*, int, int, int);
using ToLStringFn = const char* (*)(lua_State*, int, size_t*);
using CloseFn = void (*)(lua_State*);

template <typename Fn>
Fn symbol(HMODULE dll, const char* name)
{
    // A missing export is reported and returned as null, leaving the decision to the caller.
    auto* p = GetProcAddress(dll, name);
    if (!p)
        std::fprintf(stderr, "missing export %s\n", name);
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(p));
}

std::wstring widen(const char* s)
{
    // With length -1 the count includes the terminator: "lua.dll" gives 8, hence a string of 7. A
    // failed conversion gives 0 and an empty string.
    const int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
    std::wstring w(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1)
        MultiByteToWideChar(CP_UTF8, 0, s, -1, w.data(), n);
    return w;
}

} // namespace

int main(int argc, char** argv)
{
    const char* dll_name = argc > 1 ? argv[1] : "lua.dll";
    HMODULE dll = LoadLibraryW(widen(dll_name).c_str());
    if (!dll) {
        std::fprintf(stderr, "%s: LoadLibraryW failed (error %lu)\n", dll_name, GetLastError());
        return 1;
    }

    auto new_state = symbol<NewStateFn>(dll, "luaL_newstate");
    auto open_libs = symbol<OpenLibsFn>(dll, "luaL_openlibs");
    auto load_string = symbol<LoadStringFn>(dll, "luaL_loadstring");
    auto pcall = symbol<PCallFn>(dll, "lua_pcall");
    auto to_lstring = symbol<ToLStringFn>(dll, "lua_tolstring");
    auto close_state = symbol<CloseFn>(dll, "lua_close");
    // Tested after all six lookups, so one run names every missing export.
    if (!new_state || !open_libs || !load_string || !pcall || !to_lstring || !close_state)
        return 1;

    lua_State* L = new_state();
    if (!L) {
        std::fprintf(stderr, "%s: luaL_newstate failed\n", dll_name);
        return 1;
    }
    open_libs(L);

    std::string result;
    // A chunk that fails to compile is never called. Either failure leaves its message on top of
    // the stack, where index -1 reads it.
    if (load_string(L, "return tostring(6*7)") != 0 || pcall(L, 0, 1, 0) != 0) {
        const char* err = to_lstring(L, -1, nullptr);
        std::fprintf(stderr, "%s: lua error: %s\n", dll_name, err ? err : "?");
    } else if (const char* s = to_lstring(L, -1, nullptr)) {
        // Copied because the characters belong to the Lua state and are gone once it closes.
        result = s;
    }
    // Must come before FreeLibrary, since the function called lives in the DLL.
    close_state(L);
    FreeLibrary(dll);

    std::printf("%s: %s\n", dll_name, result.c_str());
    // After a Lua error result is still empty, so the exit code is 1.
    return result == "42" ? 0 : 1;
}
