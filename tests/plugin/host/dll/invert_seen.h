/* What the inverting test filter kept of its last call. */
#pragma once
#include <stdbool.h>
#include <wchar.h>

typedef struct {
    double strength;
    bool alpha, crash;
    int color, mode;
    wchar_t text[32];
    int width, height, calls;
    long long effect_id;
    void *image_texture, *frame_texture;
} INVERT_SEEN;
