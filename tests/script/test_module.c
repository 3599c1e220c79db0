/* A script module built by the tests: sums with defaults, several results, errors and a fault. */
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

/* Gives a host a table of named C functions, each of which reads its arguments and hands back its
   results through the callbacks in the one parameter struct it is passed. The exported functions
   at the end are the way in: two keep the logger and configuration pointers in file-level
   variables, one answers a version check, and one returns the table. Only the settings function
   reads those kept pointers, so they have to be set before it runs to have an effect. Members are
   found by position in the structs, so their order and types must match the host's. */
typedef struct ScriptModuleParam {
    int32_t (*arg_count)(void);
    int32_t (*arg_int)(int32_t);
    double (*arg_double)(int32_t);
    const char* (*arg_string)(int32_t);
    void* (*arg_data)(int32_t);
    int32_t (*arg_field_int)(int32_t, const char*);
    double (*arg_field_double)(int32_t, const char*);
    const char* (*arg_field_string)(int32_t, const char*);
    int32_t (*arg_length)(int32_t);
    int32_t (*arg_item_int)(int32_t, int32_t);
    double (*arg_item_double)(int32_t, int32_t);
    const char* (*arg_item_string)(int32_t, int32_t);
    void (*return_int)(int32_t);
    void (*return_double)(double);
    void (*return_string)(const char*);
    void (*return_data)(void*);
    void (*return_fields_int)(const char**, int32_t*, int32_t);
    void (*return_fields_double)(const char**, double*, int32_t);
    void (*return_fields_string)(const char**, const char**, int32_t);
    void (*return_items_int)(int32_t*, int32_t);
    void (*return_items_double)(double*, int32_t);
    void (*return_items_string)(const char**, int32_t);
    void (*raise_error)(const char*);
    bool (*arg_boolean)(int32_t);
    void (*return_boolean)(bool);
    bool (*arg_field_boolean)(int32_t, const char*);
} ScriptModuleParam;

typedef struct {
    const wchar_t* name;
    void (*func)(ScriptModuleParam*);
} ScriptModuleFunction;

typedef struct {
    const wchar_t* information;
    ScriptModuleFunction* functions;
} ScriptModuleTable;

/* sum(a, b, c): missing arguments read as 0; also returns the argument count. */
static void sum(ScriptModuleParam* p) {
    /* The third argument is read as an integer, unlike the first two. */
    p->return_double(p->arg_double(0) + p->arg_double(1) + p->arg_int(2));
    p->return_int(p->arg_count());
}

/* pair(t): the table's x field and its items doubled, as one table and a number. */
static void pair(ScriptModuleParam* p) {
    /* The array lives on this function's stack, so the pointer passed on is good only until pair
       returns. Exactly three items are read, from index 0: {1, 2, 3, x = 5} gives 2, 4, 6 and then
       5. */
    double items[3];
    for (int i = 0; i < 3; ++i) items[i] = p->arg_item_double(0, i) * 2;
    p->return_items_double(items, 3);
    p->return_int(p->arg_field_int(0, "x"));
}

/* Hands over a result before raising the error, so the host meets a call that has both. */
static void fail(ScriptModuleParam* p) {
    p->return_int(1);
    p->raise_error("module refused the input");
}

/* The volatile access keeps the compiler from dropping the store, so the write to address 16
   really happens. */
static void crash(ScriptModuleParam* p) {
    (void)p;
    *(volatile int*)(uintptr_t)16 = 1;
}

/* The log and configuration handles the host gives before the module's table is read. */
typedef struct LOG_HANDLE {
    void (*log)(struct LOG_HANDLE*, const wchar_t*);
    void (*info)(struct LOG_HANDLE*, const wchar_t*);
    void (*warn)(struct LOG_HANDLE*, const wchar_t*);
    void (*error)(struct LOG_HANDLE*, const wchar_t*);
    void (*verbose)(struct LOG_HANDLE*, const wchar_t*);
    void* host[4];
} LOG_HANDLE;

typedef struct CONFIG_HANDLE {
    const wchar_t* app_data_path;
    const wchar_t* (*translate)(struct CONFIG_HANDLE*, const wchar_t*);
    const wchar_t* (*translate_section)(struct CONFIG_HANDLE*, const wchar_t*, const wchar_t*);
    void* (*get_font_info)(struct CONFIG_HANDLE*, const char*);
    int (*get_color_code)(struct CONFIG_HANDLE*, const char*);
} CONFIG_HANDLE;

/* Both start as null and hold the host's own pointers, not copies, so the handles must outlive
   their use here. */
static LOG_HANDLE* logger;
static CONFIG_HANDLE* config;

__declspec(dllexport) void InitializeLogger(LOG_HANDLE* handle) {
    logger = handle;
    handle->info(handle, L"script module logger ready");
}
__declspec(dllexport) void InitializeConfig(CONFIG_HANDLE* handle) { config = handle; }

/* settings(): logs through the kept logger and returns a style colour the kept handle reads. */
static void settings(ScriptModuleParam* p) {
    if (logger) logger->warn(logger, L"called from a script");
    /* Without a configuration handle the colour is -1 and the boolean below is false; an empty
       path also gives false. */
    p->return_int(config ? config->get_color_code(config, "AnchorIn") : -1);
    p->return_boolean(config && config->app_data_path && config->app_data_path[0]);
}

/* The null pair marks the end, since the table carries no count; new entries go before it. */
static ScriptModuleFunction functions[] = {
    {L"sum", sum}, {L"pair", pair}, {L"fail", fail}, {L"crash", crash}, {L"settings", settings}, {NULL, NULL}};
static ScriptModuleTable table = {L"test module", functions};

__declspec(dllexport) bool InitializePlugin(unsigned long version) { return version == 2003200; }
/* The table has static storage, so the pointer stays valid while the module is loaded and is not
   the caller's to free. */
__declspec(dllexport) ScriptModuleTable* GetScriptModuleTable(void) { return &table; }
