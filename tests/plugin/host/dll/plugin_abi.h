/* The records of the plug-in interface as a plug-in written in C declares them. */
#pragma once
#include <windows.h>
#include <stdbool.h>
#include <mmreg.h>

/* Fixes the memory layout of the records and function tables through which host and plug-in call
   each other. Both sides find an entry by its offset, so the order, type and size of the fields
   are the contract, and a change here without the same change in the host breaks the calls.
   Filter, input and output plug-ins hand their tables to the host, which calls into them with the
   processing records. A general plug-in goes the other way: it receives HOST_APP_TABLE, registers
   its callbacks and tables there, and obtains an EDIT_HANDLE, whose edit calls supply an
   EDIT_SECTION. */
typedef struct LOG_HANDLE LOG_HANDLE;
struct LOG_HANDLE {
    void (*log)(LOG_HANDLE*, const wchar_t*);
    void (*info)(LOG_HANDLE*, const wchar_t*);
    void (*warn)(LOG_HANDLE*, const wchar_t*);
    void (*error)(LOG_HANDLE*, const wchar_t*);
    void (*verbose)(LOG_HANDLE*, const wchar_t*);
    char host[32];
};

/* Reached through a pointer from get_font_info; probe.c copies the name out before asking for the
   next font, so it does not rely on the first record outliving the second call. */
typedef struct { const wchar_t* name; float size; } FONT_INFO;

typedef struct CONFIG_HANDLE CONFIG_HANDLE;
/* The functions take the handle itself as first argument, as in h->translate(h, text), unlike the
   edit and project tables below, which take no pointer to themselves. */
struct CONFIG_HANDLE {
    const wchar_t* app_data_path;
    const wchar_t* (*translate)(CONFIG_HANDLE*, const wchar_t*);
    const wchar_t* (*translate_section)(CONFIG_HANDLE*, const wchar_t*, const wchar_t*);
    FONT_INFO* (*get_font_info)(CONFIG_HANDLE*, const char*);
    int (*get_color_code)(CONFIG_HANDLE*, const char*);
    int (*get_layout_size)(CONFIG_HANDLE*, const char*);
    /* The last argument is the index; probe.c passes -1 and keeps the answer as the number of
       colours. */
    int (*get_color_code_index)(CONFIG_HANDLE*, const char*, int);
    /* Its size sets the offset of font, so it has to stay at 64 bytes. */
    char host[64];
    FONT_INFO font;
};

#define EXPORT __declspec(dllexport)

/* Each format pointer comes with its own size, because both Windows headers can be followed by
   further data. */
typedef struct {
    int flag, rate, scale, frame_num;
    BITMAPINFOHEADER* video_format;
    int video_format_size, audio_sample_num;
    WAVEFORMATEX* audio_format;
    int audio_format_size;
} INPUT_INFO;

/* The pointer from func_open is the handle passed to the other calls until func_close, and NULL
   means that the file was not opened. */
typedef struct {
    int flag;
    const wchar_t* name;
    const wchar_t* filefilter;
    const wchar_t* information;
    void* (*func_open)(const wchar_t* file);
    bool (*func_close)(void* handle);
    bool (*func_info_get)(void* handle, INPUT_INFO* info);
    int (*func_read_video)(void* handle, int frame, void* buf);
    int (*func_read_audio)(void* handle, int start, int length, void* buf);
    bool (*func_config)(HWND hwnd, HINSTANCE module);
    int (*func_set_track)(void* handle, int type, int index);
    int (*func_time_to_frame)(void* handle, double time);
} INPUT_PLUGIN_TABLE;

typedef struct { int width, height, rate, scale, sample_rate; } SCENE_INFO;
/* Reached through a const pointer, yet it can change during a call: the resizing filter in
   filters.c reads width and height again after write_image and expects 16 and 8. */
typedef struct {
    long long id;
    int frame, frame_total;
    double time, time_total;
    int width, height;
    long long sample_index, sample_total;
    int sample_num, channel_num;
    long long effect_id;
    int flag;
} OBJECT_INFO;
/* The functions take no context argument, so they refer to the object being processed and belong
   inside func_proc_video. */
typedef struct {
    const SCENE_INFO* scene;
    const OBJECT_INFO* object;
    /* The buffer needs width * height * 4 bytes, so an 8x4 picture takes 128. */
    void (*read_image)(void* rgba);
    /* A NULL picture with a size asks for a new picture of that size without handing over pixels. */
    void (*write_image)(const void* rgba, int width, int height);
    void* (*image_texture)(void);
    void* (*frame_texture)(void);
} FILTER_PROC_VIDEO;
/* A buffer holds sample_num floats of one channel; channels are read and written separately, not
   interleaved. */
typedef struct {
    const SCENE_INFO* scene;
    const OBJECT_INFO* object;
    void (*read_samples)(float* samples, int channel);
    void (*write_samples)(const float* samples, int channel);
} FILTER_PROC_AUDIO;
/* items is an array of pointers closed by NULL, as no count is given. In filters.c flag contains 1
   where func_proc_video is filled and 2 where func_proc_audio is; the unused one is NULL. */
typedef struct {
    int flag;
    const wchar_t* name;
    const wchar_t* label;
    const wchar_t* information;
    const void* const* items;
    bool (*func_proc_video)(FILTER_PROC_VIDEO* video);
    bool (*func_proc_audio)(FILTER_PROC_AUDIO* audio);
} FILTER_PLUGIN_TABLE;

/* The item list holds untyped pointers, so the leading type string is what tells the records
   apart; type and name must stay first in all of them. The host writes the current setting into
   value, so an item must not be const. */
typedef struct { const wchar_t* type; const wchar_t* name; double value, min, max, step; } ITEM_TRACK;
typedef struct { const wchar_t* type; const wchar_t* name; bool value; } ITEM_CHECK;
typedef struct { const wchar_t* type; const wchar_t* name; int value; } ITEM_COLOR;
/* A list of these ends with an entry whose name is NULL. */
typedef struct { const wchar_t* name; int value; } ITEM_SELECT_ENTRY;
typedef struct { const wchar_t* type; const wchar_t* name; int value; const ITEM_SELECT_ENTRY* list; } ITEM_SELECT;
typedef struct { const wchar_t* type; const wchar_t* name; const wchar_t* value; } ITEM_TEXT;

typedef struct {
    int flag, width, height, rate, scale, frame_num, sample_rate, channel_num, sample_num;
    const wchar_t* save_path;
    void* (*func_get_video)(int frame, DWORD format);
    void* (*func_get_audio)(int start, int length, int* read_count, DWORD format);
    bool (*func_is_abort)(void);
    void (*func_set_progress)(int now, int total);
    void (*func_set_buffer_size)(int video_size, int audio_size);
} OUTPUT_INFO;

typedef struct {
    int flag;
    const wchar_t* name;
    const wchar_t* filefilter;
    const wchar_t* information;
    bool (*func_output)(OUTPUT_INFO* info);
    bool (*func_config)(HWND hwnd, HINSTANCE module);
    const wchar_t* (*func_get_config_text)(void);
} OUTPUT_PLUGIN_TABLE;

/* General plug-ins: the host table, the edit handle and the edit section. */
typedef void* OBJECT_HANDLE;
/* get_edit_info takes a byte count, so a caller may ask for just the beginning: 8 bytes cover
   width and height. Inserting a field before others would shift what such a caller gets. */
typedef struct {
    int width, height, rate, scale, sample_rate, frame, layer, frame_max, layer_max;
    int display_frame_start, display_layer_start, display_frame_num, display_layer_num;
    int select_range_start, select_range_end;
    float grid_bpm_tempo;
    int grid_bpm_beat;
    float grid_bpm_offset;
    int scene_id;
} EDIT_INFO;
typedef struct { int layer, start, end; } OBJECT_LAYER_FRAME;
typedef struct PROJECT_FILE PROJECT_FILE;
typedef struct EDIT_HANDLE EDIT_HANDLE;
/* Handed to a callback for the length of one edit call; take what is needed from it there and do
   not keep the pointer. */
typedef struct {
    EDIT_INFO* info;
    /* The three ints are layer, start frame and length, as in the other two create functions;
       general.c passes length 0 to create_object for the default length. */
    OBJECT_HANDLE (*create_object_from_alias)(const char*, int, int, int);
    OBJECT_HANDLE (*find_object)(int layer, int frame);
    int (*count_object_effect)(OBJECT_HANDLE, const wchar_t*);
    OBJECT_LAYER_FRAME (*get_object_layer_frame)(OBJECT_HANDLE);
    const char* (*get_object_alias)(OBJECT_HANDLE);
    /* Takes the effect name, then the item name. A suffix such as :1 on the effect name picks the
       second effect of that name. */
    const char* (*get_object_item_value)(OBJECT_HANDLE, const wchar_t*, const wchar_t*);
    bool (*set_object_item_value)(OBJECT_HANDLE, const wchar_t*, const wchar_t*, const char*);
    bool (*move_object)(OBJECT_HANDLE, int, int);
    void (*delete_object)(OBJECT_HANDLE);
    OBJECT_HANDLE (*get_focus_object)(void);
    void (*set_focus_object)(OBJECT_HANDLE);
    PROJECT_FILE* (*get_project_file)(EDIT_HANDLE*);
    OBJECT_HANDLE (*get_selected_object)(int);
    int (*get_selected_object_num)(void);
    bool (*get_mouse_layer_frame)(int*, int*);
    bool (*pos_to_layer_frame)(int, int, int*, int*);
    bool (*is_support_media_file)(const wchar_t*, bool);
    bool (*get_media_info)(const wchar_t*, void*, int);
    OBJECT_HANDLE (*create_object_from_media_file)(const wchar_t*, int, int, int);
    OBJECT_HANDLE (*create_object)(const wchar_t*, int, int, int);
    void (*set_cursor_layer_frame)(int, int);
    void (*set_display_layer_frame)(int, int);
    void (*set_select_range)(int, int);
    void (*set_grid_bpm)(float, int, float);
    const wchar_t* (*get_object_name)(OBJECT_HANDLE);
    void (*set_object_name)(OBJECT_HANDLE, const wchar_t*);
} EDIT_SECTION;
struct PROJECT_FILE {
    /* Returns NULL when the key is absent, so test the result before copying it. */
    const char* (*get_param_string)(const char*);
    void (*set_param_string)(const char*, const char*);
    bool (*get_param_binary)(const char*, void*, int);
    void (*set_param_binary)(const char*, const void*, int);
    void (*clear_params)(void);
    const wchar_t* (*get_project_file_path)(void);
};
struct EDIT_HANDLE {
    bool (*call_edit_section)(void (*)(EDIT_SECTION*));
    /* The pointer given first comes back as the first argument of the callback, ahead of the edit
       section. */
    bool (*call_edit_section_param)(void*, void (*)(void*, EDIT_SECTION*));
    void (*get_edit_info)(EDIT_INFO*, int);
    void (*restart_host_app)(void);
    void (*enum_effect_name)(void*, void (*)(void*, const wchar_t*, int, int));
    /* The callback is declared as a plain pointer, so the compiler cannot check its signature;
       general.c passes a function that takes its parameter and a module record. */
    void (*enum_module_info)(void*, void*);
    HWND (*get_host_app_window)(void);
};
typedef void (*EDIT_CALLBACK)(EDIT_SECTION*);
/* The callbacks of the _param functions receive only the registered pointer and no edit section,
   so that pointer must stay valid as long as the menu can be chosen. */
typedef struct {
    void (*set_plugin_information)(const wchar_t*);
    void (*register_input_plugin)(INPUT_PLUGIN_TABLE*);
    void (*register_output_plugin)(OUTPUT_PLUGIN_TABLE*);
    void (*register_filter_plugin)(FILTER_PLUGIN_TABLE*);
    void (*register_script_module)(void*);
    void (*register_import_menu)(const wchar_t*, EDIT_CALLBACK);
    void (*register_export_menu)(const wchar_t*, EDIT_CALLBACK);
    void (*register_window_client)(const wchar_t*, HWND);
    EDIT_HANDLE* (*create_edit_handle)(void);
    void (*register_project_load_handler)(void (*)(PROJECT_FILE*));
    void (*register_project_save_handler)(void (*)(PROJECT_FILE*));
    void (*register_layer_menu)(const wchar_t*, EDIT_CALLBACK);
    void (*register_object_menu)(const wchar_t*, EDIT_CALLBACK);
    void (*register_config_menu)(const wchar_t*, void (*)(HWND, HINSTANCE));
    void (*register_edit_menu)(const wchar_t*, EDIT_CALLBACK);
    void (*register_clear_cache_handler)(EDIT_CALLBACK);
    void (*register_change_scene_handler)(EDIT_CALLBACK);
    void (*register_import_menu_param)(const wchar_t*, void*, void (*)(void*));
    void (*register_export_menu_param)(const wchar_t*, void*, void (*)(void*));
    void (*register_layer_menu_param)(const wchar_t*, void*, void (*)(void*));
    void (*register_object_menu_param)(const wchar_t*, void*, void (*)(void*));
    void (*register_edit_menu_param)(const wchar_t*, void*, void (*)(void*));
} HOST_APP_TABLE;
