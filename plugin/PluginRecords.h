#pragma once
// The records every plug-in DLL receives before anything else: the log handle and the
// configuration handle. Their layout is a fixed machine-level interface with DLLs built by
// others (64-bit, natural alignment, UTF-16 texts), so each offset is checked here.
#include <windows.h>
#include <mmreg.h>

#include <cstddef>
#include <cstdint>

struct LOG_HANDLE {
    void (*log)(LOG_HANDLE* handle, const wchar_t* message);
    void (*info)(LOG_HANDLE* handle, const wchar_t* message);
    void (*warn)(LOG_HANDLE* handle, const wchar_t* message);
    void (*error)(LOG_HANDLE* handle, const wchar_t* message);
    void (*verbose)(LOG_HANDLE* handle, const wchar_t* message);
    void* host[4];  // the host's own data; plug-ins do not touch it
};

struct FONT_INFO {
    const wchar_t* name;
    float size;
};

struct CONFIG_HANDLE {
    const wchar_t* app_data_path;
    const wchar_t* (*translate)(CONFIG_HANDLE* handle, const wchar_t* text);
    const wchar_t* (*translate_section)(CONFIG_HANDLE* handle, const wchar_t* section, const wchar_t* text);
    FONT_INFO* (*get_font_info)(CONFIG_HANDLE* handle, const char* key);
    int (*get_color_code)(CONFIG_HANDLE* handle, const char* key);
    int (*get_layout_size)(CONFIG_HANDLE* handle, const char* key);
    int (*get_color_code_index)(CONFIG_HANDLE* handle, const char* key, int index);
    void* host[4];      // the host's own data (the DLL's file name)
    void* fontHost[4];  // storage of the last font name
    FONT_INFO font;     // filled by get_font_info
};

static_assert(sizeof(LOG_HANDLE) == 72 && offsetof(LOG_HANDLE, host) == 40);
static_assert(sizeof(CONFIG_HANDLE) == 136 && offsetof(CONFIG_HANDLE, host) == 56 &&
              offsetof(CONFIG_HANDLE, fontHost) == 88 && offsetof(CONFIG_HANDLE, font) == 120);

// What an input plug-in tells of an open file (zeroed by the host before it asks).
struct INPUT_INFO {
    int flag;  // 1 video, 2 audio, 0x10 the plug-in converts times to frames
    int rate, scale;
    int frame_num;
    BITMAPINFOHEADER* video_format;
    int video_format_size;
    int audio_sample_num;
    WAVEFORMATEX* audio_format;
    int audio_format_size;
};

// An input plug-in's table (".kvi2", or handed over by a general plug-in).
struct INPUT_PLUGIN_TABLE {
    int flag;  // 1 video, 2 audio, 0x10 safe for concurrent calls, 0x20 several tracks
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
};

static_assert(sizeof(INPUT_INFO) == 48 && offsetof(INPUT_INFO, video_format) == 16 &&
              offsetof(INPUT_INFO, audio_format) == 32);
static_assert(sizeof(INPUT_PLUGIN_TABLE) == 96 && offsetof(INPUT_PLUGIN_TABLE, func_open) == 32 &&
              offsetof(INPUT_PLUGIN_TABLE, func_time_to_frame) == 88);

// The scene and the object a filter plug-in's call works on.
struct SCENE_INFO {
    int width, height, rate, scale, sample_rate;
};
struct OBJECT_INFO {
    int64_t id;
    int frame, frame_total;
    double time, time_total;
    int width, height;
    int64_t sample_index, sample_total;
    int sample_num, channel_num;
    int64_t effect_id;
    int flag;
};

// The functions a filter plug-in reads and writes the picture or the samples through.
struct FILTER_PROC_VIDEO {
    const SCENE_INFO* scene;
    const OBJECT_INFO* object;
    void (*read_image)(void* rgba);
    void (*write_image)(const void* rgba, int width, int height);
    struct ID3D11Texture2D* (*image_texture)();
    struct ID3D11Texture2D* (*frame_texture)();
};
struct FILTER_PROC_AUDIO {
    const SCENE_INFO* scene;
    const OBJECT_INFO* object;
    void (*read_samples)(float* samples, int channel);
    void (*write_samples)(const float* samples, int channel);
};

// A filter plug-in's table (".kvf2", or handed over by a general plug-in).
struct FILTER_PLUGIN_TABLE {
    int flag;  // 1 video, 2 audio, 4 an input effect (an object), 8 also a filter object
    const wchar_t* name;
    const wchar_t* label;
    const wchar_t* information;
    const void* const* items;
    bool (*func_proc_video)(FILTER_PROC_VIDEO* video);
    bool (*func_proc_audio)(FILTER_PROC_AUDIO* audio);
};

static_assert(sizeof(SCENE_INFO) == 20 && sizeof(OBJECT_INFO) == 80 && offsetof(OBJECT_INFO, effect_id) == 64);
static_assert(sizeof(FILTER_PROC_VIDEO) == 48 && sizeof(FILTER_PROC_AUDIO) == 32);
static_assert(sizeof(FILTER_PLUGIN_TABLE) == 56 && offsetof(FILTER_PLUGIN_TABLE, func_proc_audio) == 48);

// What an output plug-in gets for one export, with the host functions it pulls data through.
struct OUTPUT_INFO {
    int flag;  // 1 video only, 3 video and audio
    int width, height, rate, scale, frame_num, sample_rate, channel_num, sample_num;
    const wchar_t* save_path;
    void* (*func_get_video)(int frame, DWORD format);
    void* (*func_get_audio)(int start, int length, int* read_count, DWORD format);
    bool (*func_is_abort)();
    void (*func_set_progress)(int now, int total);
    void (*func_set_buffer_size)(int video_size, int audio_size);
};

// An output plug-in's table (".kvo2", or handed over by a general plug-in).
struct OUTPUT_PLUGIN_TABLE {
    int flag;  // 1 video, 2 audio; 0 counts as both
    const wchar_t* name;
    const wchar_t* filefilter;
    const wchar_t* information;
    bool (*func_output)(OUTPUT_INFO* info);
    bool (*func_config)(HWND hwnd, HINSTANCE module);
    const wchar_t* (*func_get_config_text)();
};

static_assert(sizeof(OUTPUT_INFO) == 88 && offsetof(OUTPUT_INFO, save_path) == 40 &&
              offsetof(OUTPUT_INFO, func_set_buffer_size) == 80);
static_assert(sizeof(OUTPUT_PLUGIN_TABLE) == 56 && offsetof(OUTPUT_PLUGIN_TABLE, func_get_config_text) == 48);
