/*
 * Declares the plain C-style tables that pass between the host and a plug-in DLL, with no code of
 * its own. A plug-in is first handed a HOST_APP_TABLE and registers its callbacks through it;
 * create_edit_handle gives it an EDIT_HANDLE to keep. Calling through that handle, or being called
 * from a registered menu, brings an EDIT_SECTION that lives for one edit call. Both sides find
 * members by offset, so member order and sizes are a binary contract, which the static_asserts at
 * the end check in part.
 */
#pragma once
// The records a general plug-in receives: the host table of its "RegisterPlugin" call, the edit
// handle it keeps, the edit section of one edit call and the project data table. Like every
// plug-in record their layout is fixed (64-bit, natural alignment, UTF-16 texts unless stated).
#include <windows.h>

#include <cstddef>

#include "plugin/PluginRecords.h"

struct EDIT_SECTION;
struct EDIT_HANDLE;
struct PROJECT_FILE;
struct SCRIPT_MODULE_TABLE;
using OBJECT_HANDLE = void*;

// All 19 members are four bytes wide, so there is no padding: 19 * 4 = 76 bytes, with scene_id
// last at 72. An eight-byte member would bring padding and break this count.
struct EDIT_INFO {
    int width, height, rate, scale, sample_rate;
    int frame, layer, frame_max, layer_max;
    int display_frame_start, display_layer_start, display_frame_num, display_layer_num;
    int select_range_start, select_range_end;
    float grid_bpm_tempo;
    int grid_bpm_beat;
    float grid_bpm_offset;
    int scene_id;
};

// Returned by value from get_object_layer_frame. At 12 bytes it does not fit a register, so the
// 64-bit Windows convention returns it through a hidden pointer to the caller's memory; growing it
// would overrun that memory in plug-ins already built.
struct OBJECT_LAYER_FRAME {
    int layer, start, end;
};

struct MEDIA_INFO {
    int video_track_num, audio_track_num;
    double total_time;
    int width, height;
};

// Four padding bytes follow type, which puts name at offset 8 and makes the record 24 bytes.
struct MODULE_INFO {
    int type;
    const wchar_t* name;
    const wchar_t* information;
};

// One data pointer and 26 function pointers, eight bytes each. A plug-in calls by offset, so a new
// function can go only at the end. Aliases and item values are narrow texts, while effect, item
// and object names are wide.
struct EDIT_SECTION {
    EDIT_INFO* info;
    OBJECT_HANDLE (*create_object_from_alias)(const char* alias, int layer, int frame, int length);
    OBJECT_HANDLE (*find_object)(int layer, int frame);
    int (*count_object_effect)(OBJECT_HANDLE object, const wchar_t* effect);
    OBJECT_LAYER_FRAME (*get_object_layer_frame)(OBJECT_HANDLE object);
    const char* (*get_object_alias)(OBJECT_HANDLE object);
    const char* (*get_object_item_value)(OBJECT_HANDLE object, const wchar_t* effect, const wchar_t* item);
    bool (*set_object_item_value)(OBJECT_HANDLE object, const wchar_t* effect, const wchar_t* item, const char* value);
    bool (*move_object)(OBJECT_HANDLE object, int layer, int frame);
    void (*delete_object)(OBJECT_HANDLE object);
    OBJECT_HANDLE (*get_focus_object)();
    void (*set_focus_object)(OBJECT_HANDLE object);
    // Takes the edit handle because nothing in the edit section itself tells which plug-in is
    // asking.
    PROJECT_FILE* (*get_project_file)(EDIT_HANDLE* handle);
    OBJECT_HANDLE (*get_selected_object)(int index);
    int (*get_selected_object_num)();
    bool (*get_mouse_layer_frame)(int* layer, int* frame);
    bool (*pos_to_layer_frame)(int x, int y, int* layer, int* frame);
    bool (*is_support_media_file)(const wchar_t* file, bool strict);
    bool (*get_media_info)(const wchar_t* file, MEDIA_INFO* info, int info_size);
    OBJECT_HANDLE (*create_object_from_media_file)(const wchar_t* file, int layer, int frame, int length);
    OBJECT_HANDLE (*create_object)(const wchar_t* effect, int layer, int frame, int length);
    void (*set_cursor_layer_frame)(int layer, int frame);
    void (*set_display_layer_frame)(int layer, int frame);
    void (*set_select_range)(int start, int end);
    void (*set_grid_bpm)(float tempo, int beat, float offset);
    const wchar_t* (*get_object_name)(OBJECT_HANDLE object);
    void (*set_object_name)(OBJECT_HANDLE object, const wchar_t* name);
};

struct EDIT_HANDLE {
    bool (*call_edit_section)(void (*func)(EDIT_SECTION* edit));
    // The param goes back to func unchanged, as a plain function pointer cannot carry state of its
    // own.
    bool (*call_edit_section_param)(void* param, void (*func)(void* param, EDIT_SECTION* edit));
    void (*get_edit_info)(EDIT_INFO* info, int info_size);
    void (*restart_host_app)();
    void (*enum_effect_name)(void* param, void (*func)(void* param, const wchar_t* name, int type, int flag));
    void (*enum_module_info)(void* param, void (*func)(void* param, MODULE_INFO* info));
    HWND (*get_host_app_window)();
    void* host;  // the owning plug-in
};

// None of these functions names a plug-in, so the data key has to be set before the table is
// handed out, as the project load and save handlers do.
struct PROJECT_FILE {
    const char* (*get_param_string)(const char* key);
    void (*set_param_string)(const char* key, const char* value);
    bool (*get_param_binary)(const char* key, void* data, int size);
    void (*set_param_binary)(const char* key, const void* data, int size);
    void (*clear_params)();
    const wchar_t* (*get_project_file_path)();
};

using EditCallback = void (*)(EDIT_SECTION* edit);
using EditParamCallback = void (*)(void* param, EDIT_SECTION* edit);
using MenuParamCallback = void (*)(void* param);
using ProjectCallback = void (*)(PROJECT_FILE* project);

// CommonPluginService fills this table by position, so its initializer list must follow the same
// order. Swapping two members of one type, such as the import and export menu functions, would
// still compile.
struct HOST_APP_TABLE {
    void (*set_plugin_information)(const wchar_t* information);
    void (*register_input_plugin)(INPUT_PLUGIN_TABLE* table);
    void (*register_output_plugin)(OUTPUT_PLUGIN_TABLE* table);
    void (*register_filter_plugin)(FILTER_PLUGIN_TABLE* table);
    void (*register_script_module)(SCRIPT_MODULE_TABLE* table);
    void (*register_import_menu)(const wchar_t* name, EditCallback func);
    void (*register_export_menu)(const wchar_t* name, EditCallback func);
    void (*register_window_client)(const wchar_t* name, HWND hwnd);
    EDIT_HANDLE* (*create_edit_handle)();
    void (*register_project_load_handler)(ProjectCallback func);
    void (*register_project_save_handler)(ProjectCallback func);
    void (*register_layer_menu)(const wchar_t* name, EditCallback func);
    void (*register_object_menu)(const wchar_t* name, EditCallback func);
    void (*register_config_menu)(const wchar_t* name, void (*func)(HWND hwnd, HINSTANCE module));
    void (*register_edit_menu)(const wchar_t* name, EditCallback func);
    void (*register_clear_cache_handler)(EditCallback func);
    void (*register_change_scene_handler)(EditCallback func);
    void (*register_import_menu_param)(const wchar_t* name, void* param, MenuParamCallback func);
    void (*register_export_menu_param)(const wchar_t* name, void* param, MenuParamCallback func);
    void (*register_layer_menu_param)(const wchar_t* name, void* param, MenuParamCallback func);
    void (*register_object_menu_param)(const wchar_t* name, void* param, MenuParamCallback func);
    void (*register_edit_menu_param)(const wchar_t* name, void* param, MenuParamCallback func);
};

static_assert(sizeof(EDIT_INFO) == 76 && offsetof(EDIT_INFO, scene_id) == 72);
static_assert(sizeof(OBJECT_LAYER_FRAME) == 12 && sizeof(MEDIA_INFO) == 24 && sizeof(MODULE_INFO) == 24);
static_assert(sizeof(EDIT_SECTION) == 216 && offsetof(EDIT_SECTION, set_object_name) == 208);
static_assert(sizeof(EDIT_HANDLE) == 64 && sizeof(PROJECT_FILE) == 48);
// 22 pointers of eight bytes give 176, and the last one starts at 21 * 8 = 168. The check catches
// an added or removed member, not two swapped ones.
static_assert(sizeof(HOST_APP_TABLE) == 176 && offsetof(HOST_APP_TABLE, register_edit_menu_param) == 168);
