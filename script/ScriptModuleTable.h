#pragma once
// The records a script module DLL exchanges with the program: its table of functions and the
// parameter table of 26 accessors through which its functions read arguments and push results,
// so a module needs nothing of Lua and serves both runtimes.
#include <cstdint>

namespace Plugin {

struct ScriptModuleParam;

struct ScriptModuleFunction {
    const wchar_t* name;
    void (*func)(ScriptModuleParam* param);
};

struct ScriptModuleTable {
    const wchar_t* information;
    ScriptModuleFunction* functions;  // ended by an entry whose name is null
};

struct ScriptModuleParam {
    int32_t (*arg_count)();
    int32_t (*arg_int)(int32_t index);
    double (*arg_double)(int32_t index);
    const char* (*arg_string)(int32_t index);
    void* (*arg_data)(int32_t index);
    int32_t (*arg_field_int)(int32_t index, const char* key);
    double (*arg_field_double)(int32_t index, const char* key);
    const char* (*arg_field_string)(int32_t index, const char* key);
    int32_t (*arg_length)(int32_t index);
    int32_t (*arg_item_int)(int32_t index, int32_t n);
    double (*arg_item_double)(int32_t index, int32_t n);
    const char* (*arg_item_string)(int32_t index, int32_t n);
    void (*return_int)(int32_t value);
    void (*return_double)(double value);
    void (*return_string)(const char* value);
    void (*return_data)(void* value);
    void (*return_fields_int)(const char** keys, int32_t* values, int32_t count);
    void (*return_fields_double)(const char** keys, double* values, int32_t count);
    void (*return_fields_string)(const char** keys, const char** values, int32_t count);
    void (*return_items_int)(int32_t* values, int32_t count);
    void (*return_items_double)(double* values, int32_t count);
    void (*return_items_string)(const char** values, int32_t count);
    void (*raise_error)(const char* message);
    bool (*arg_boolean)(int32_t index);
    void (*return_boolean)(bool value);
    bool (*arg_field_boolean)(int32_t index, const char* key);
};

}  // namespace Plugin
