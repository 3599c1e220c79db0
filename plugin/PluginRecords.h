#pragma once
// The records every plug-in DLL receives before anything else: the log handle and the
// configuration handle. Their layout is a fixed machine-level interface with DLLs built by
// others (64-bit, natural alignment, UTF-16 texts), so each offset is checked here.
#include <windows.h>

#include <cstddef>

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
