/* The records of the plug-in interface as a plug-in written in C declares them. */
#pragma once
#include <windows.h>
#include <stdbool.h>
#include <mmreg.h>

typedef struct LOG_HANDLE LOG_HANDLE;
struct LOG_HANDLE {
    void (*log)(LOG_HANDLE*, const wchar_t*);
    void (*info)(LOG_HANDLE*, const wchar_t*);
    void (*warn)(LOG_HANDLE*, const wchar_t*);
    void (*error)(LOG_HANDLE*, const wchar_t*);
    void (*verbose)(LOG_HANDLE*, const wchar_t*);
    char host[32];
};

typedef struct { const wchar_t* name; float size; } FONT_INFO;

typedef struct CONFIG_HANDLE CONFIG_HANDLE;
struct CONFIG_HANDLE {
    const wchar_t* app_data_path;
    const wchar_t* (*translate)(CONFIG_HANDLE*, const wchar_t*);
    const wchar_t* (*translate_section)(CONFIG_HANDLE*, const wchar_t*, const wchar_t*);
    FONT_INFO* (*get_font_info)(CONFIG_HANDLE*, const char*);
    int (*get_color_code)(CONFIG_HANDLE*, const char*);
    int (*get_layout_size)(CONFIG_HANDLE*, const char*);
    int (*get_color_code_index)(CONFIG_HANDLE*, const char*, int);
    char host[64];
    FONT_INFO font;
};

#define EXPORT __declspec(dllexport)

typedef struct {
    int flag, rate, scale, frame_num;
    BITMAPINFOHEADER* video_format;
    int video_format_size, audio_sample_num;
    WAVEFORMATEX* audio_format;
    int audio_format_size;
} INPUT_INFO;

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
typedef struct {
    const SCENE_INFO* scene;
    const OBJECT_INFO* object;
    void (*read_image)(void* rgba);
    void (*write_image)(const void* rgba, int width, int height);
    void* (*image_texture)(void);
    void* (*frame_texture)(void);
} FILTER_PROC_VIDEO;
typedef struct {
    const SCENE_INFO* scene;
    const OBJECT_INFO* object;
    void (*read_samples)(float* samples, int channel);
    void (*write_samples)(const float* samples, int channel);
} FILTER_PROC_AUDIO;
typedef struct {
    int flag;
    const wchar_t* name;
    const wchar_t* label;
    const wchar_t* information;
    const void* const* items;
    bool (*func_proc_video)(FILTER_PROC_VIDEO* video);
    bool (*func_proc_audio)(FILTER_PROC_AUDIO* audio);
} FILTER_PLUGIN_TABLE;

typedef struct { const wchar_t* type; const wchar_t* name; double value, min, max, step; } ITEM_TRACK;
typedef struct { const wchar_t* type; const wchar_t* name; bool value; } ITEM_CHECK;
typedef struct { const wchar_t* type; const wchar_t* name; int value; } ITEM_COLOR;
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
