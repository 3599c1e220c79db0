/* An input plug-in reading binary PPM files (P6, 8-bit): one frame of 24-bit RGB, and one
   second of 16-bit mono sound of which it writes only the first half of each request. A file
   whose name holds "rgb16" is described with a 16-bit frame format; with "tracks" it reports
   two video tracks and "badtrack" selects a track other than the one asked for. */
#include "plugin_abi.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

typedef struct {
    int width, height, track;
    unsigned char* rgb;
    BITMAPINFOHEADER bih;
    WAVEFORMATEX wfx;
    bool rgb16, tracks, badtrack;
} FILE_HANDLE;

static void* open_file(const wchar_t* path) {
    FILE* f = _wfopen(path, L"rb");
    if (!f) return NULL;
    int w = 0, h = 0, maxval = 0;
    if (fscanf(f, "P6 %d %d %d", &w, &h, &maxval) != 3 || maxval != 255 || w <= 0 || h <= 0) {
        fclose(f);
        return NULL;
    }
    fgetc(f);
    FILE_HANDLE* fh = calloc(1, sizeof(FILE_HANDLE));
    fh->width = w, fh->height = h;
    fh->rgb = malloc((size_t)w * h * 3);
    fread(fh->rgb, 1, (size_t)w * h * 3, f);
    fclose(f);
    fh->rgb16 = wcsstr(path, L"rgb16") != NULL;
    fh->tracks = wcsstr(path, L"track") != NULL;
    fh->badtrack = wcsstr(path, L"badtrack") != NULL;
    return fh;
}

static bool close_file(void* h) {
    FILE_HANDLE* fh = h;
    free(fh->rgb);
    free(fh);
    return true;
}

static bool info_get(void* h, INPUT_INFO* info) {
    FILE_HANDLE* fh = h;
    fh->bih.biSize = sizeof(BITMAPINFOHEADER);
    fh->bih.biWidth = fh->width;
    fh->bih.biHeight = fh->height;
    fh->bih.biPlanes = 1;
    fh->bih.biBitCount = fh->rgb16 ? 16 : 24;
    fh->wfx.wFormatTag = 1;
    fh->wfx.nChannels = 1;
    fh->wfx.nSamplesPerSec = 8000;
    fh->wfx.wBitsPerSample = 16;
    info->flag = 3;
    info->rate = 30;
    info->scale = 1;
    info->frame_num = 1;
    info->video_format = &fh->bih;
    info->video_format_size = sizeof(BITMAPINFOHEADER);
    info->audio_sample_num = 8000;
    info->audio_format = &fh->wfx;
    info->audio_format_size = sizeof(WAVEFORMATEX);
    return true;
}

static int read_video(void* h, int frame, void* buf) {
    FILE_HANDLE* fh = h;
    int stride = (fh->width * 3 + 3) & ~3;
    unsigned char* out = buf;
    for (int y = 0; y < fh->height; ++y) {
        const unsigned char* in = fh->rgb + (size_t)(fh->height - 1 - y) * fh->width * 3;  /* bottom-up */
        for (int x = 0; x < fh->width; ++x) {
            out[y * stride + x * 3 + 0] = in[x * 3 + 2];
            out[y * stride + x * 3 + 1] = in[x * 3 + 1];
            out[y * stride + x * 3 + 2] = in[x * 3 + 0];
        }
    }
    (void)frame;
    return stride * fh->height;
}

static int read_audio(void* h, int start, int length, void* buf) {
    short* out = buf;
    for (int i = 0; i < length / 2; ++i) out[i] = (short)(1000 + (start > 0 ? 1 : 0));
    (void)h;
    return length / 2;
}

static int set_track(void* h, int type, int index) {
    FILE_HANDLE* fh = h;
    if (index < 0) return type == 0 && fh->tracks ? 2 : 0;
    fh->track = index;
    return fh->badtrack ? 0 : index;
}

static INPUT_PLUGIN_TABLE table = {
    3 | 0x20, L"PPM reader (test)", L"PPM (*.ppm)\0*.ppm\0\0", L"PPM reader for the host tests",
    open_file, close_file, info_get, read_video, read_audio, NULL, set_track, NULL,
};

EXPORT INPUT_PLUGIN_TABLE* GetInputPluginTable(void) { return &table; }
