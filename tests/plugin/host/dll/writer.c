/* An output plug-in writing raw frames: every frame pulled as 24-bit DIB rows and written top
   row first as packed BGR24, and the sound as interleaved 16-bit stereo into the same path with
   ".pcm" appended, one second per request. Its settings box, owned by the window the host gives,
   chooses whether the rows are written bottom row first. */
#include "plugin_abi.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#ifdef FORMATS
/* FORMATS: "Formats (test)" for "*.fmt": deepens the pre-load first, then pulls every frame in
   the four further formats, writing each frame's rows with the size of its format to
   PATH.yuy2, PATH.pa64, PATH.hf64 and PATH.yc48; the sound as 32-bit float (tag 3) to PATH.f32,
   after asking for its first second as 16-bit integers (tag 1).
   A format and a tag the host does not know are asked for once; what came back goes to PATH. */
static const struct { const wchar_t* suffix; DWORD format; int bits; } formats[] = {
    {L"yuy2", 0x32595559, 16}, {L"pa64", 0x34364150, 64}, {L"hf64", 0x34364648, 64}, {L"yc48", 0x38344359, 48}};

static bool output(OUTPUT_INFO* info) {
    info->func_set_buffer_size(16, 16);
    FILE* files[4];
    for (int i = 0; i < 4; ++i) {
        wchar_t path[MAX_PATH];
        swprintf(path, MAX_PATH, L"%ls.%ls", info->save_path, formats[i].suffix);
        files[i] = _wfopen(path, L"wb");
    }
    bool ok = true;
    for (int frame = 0; frame < info->frame_num && ok; ++frame)
        for (int i = 0; i < 4 && ok; ++i) {
            const size_t row = (size_t)((info->width * formats[i].bits + 31) / 32 * 4);
            const void* rows = info->func_get_video(frame, formats[i].format);
            ok = rows && files[i] && fwrite(rows, 1, row * (size_t)info->height, files[i]) == row * (size_t)info->height;
        }
    for (int i = 0; i < 4; ++i)
        if (files[i]) fclose(files[i]);
    wchar_t path[MAX_PATH];
    swprintf(path, MAX_PATH, L"%ls.f32", info->save_path);
    FILE* sound = _wfopen(path, L"wb");
    int first_read = 0; /* the same samples as 16-bit first: the float ones must still follow */
    info->func_get_audio(0, info->sample_rate, &first_read, 1);
    for (int start = 0; ok && sound && start < info->sample_num; start += info->sample_rate) {
        int read = 0;
        const void* samples = info->func_get_audio(start, info->sample_rate, &read, 3);
        if (read <= 0) break;
        fwrite(samples, 8, (size_t)read, sound);
    }
    if (sound) fclose(sound);
    int unknown_read = -1;
    const void* unknown_rows = info->func_get_video(0, 0x41424752);
    info->func_get_audio(0, 1000, &unknown_read, 2);
    FILE* f = _wfopen(info->save_path, L"wb");
    if (!f) return false;
    fprintf(f, "unknown video %s\nunknown audio read %d\n", unknown_rows ? "rows" : "null", unknown_read);
    fclose(f);
    return ok;
}

static OUTPUT_PLUGIN_TABLE table = {3, L"Formats (test)", L"Formats (*.fmt)\0*.fmt\0\0", L"format writer for the host tests",
                                    output, NULL, NULL};
#else
static int bottom_up = 0;

static bool output(OUTPUT_INFO* info) {
    FILE* f = _wfopen(info->save_path, L"wb");
    if (!f) return false;
    int stride = (info->width * 3 + 3) & ~3;
    for (int frame = 0; frame < info->frame_num; ++frame) {
        if (info->func_is_abort()) break;
        const unsigned char* rows = info->func_get_video(frame, 0);
        if (!rows) {
            fclose(f);
            return false;
        }
        for (int i = 0; i < info->height; ++i) {
            int y = bottom_up ? i : info->height - 1 - i;
            fwrite(rows + (size_t)y * stride, 1, (size_t)info->width * 3, f);
        }
        info->func_set_progress(frame + 1, info->frame_num);
    }
    fclose(f);
    if (info->flag & 2) {
        wchar_t path[MAX_PATH];
        swprintf(path, MAX_PATH, L"%ls.pcm", info->save_path);
        FILE* a = _wfopen(path, L"wb");
        if (!a) return false;
        for (int start = 0; start < info->sample_num; start += info->sample_rate) {
            int read = 0;
            const void* samples = info->func_get_audio(start, info->sample_rate, &read, 1);
            if (read <= 0) break;
            fwrite(samples, 4, (size_t)read, a);
        }
        fclose(a);
    }
    return true;
}

static bool config(HWND hwnd, HINSTANCE module) {
    (void)module;
    bottom_up = MessageBoxW(hwnd, L"下の行から書きますか？", L"Raw BGR (test)", MB_YESNO) == IDYES;
    return true;
}

static const wchar_t* config_text(void) { return bottom_up ? L"生のBGR24 (下から)" : L"生のBGR24"; }

static OUTPUT_PLUGIN_TABLE table = {0, L"Raw BGR (test)", L"Raw BGR (*.raw)\0*.raw\0\0", L"raw writer for the host tests",
                                    output, config, config_text};
#endif

EXPORT OUTPUT_PLUGIN_TABLE* GetOutputPluginTable(void) { return &table; }
