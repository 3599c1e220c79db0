/* What the probe plug-in keeps of the host's answers while it initialises. */
#pragma once
#include <windows.h>
#include <stdbool.h>

typedef struct {
    DWORD version;
    const wchar_t* appData;
    bool translateSame;
    int color, colorCount, colorPastEnd, layout;
    wchar_t defaultFont[64];
    float defaultSize;
    wchar_t font[64];
    float fontSize;
    int uninitialized;
} PROBE_RESULTS;
