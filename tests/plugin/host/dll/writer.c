/* An output plug-in writing raw frames: every frame pulled as 24-bit DIB rows and written top
   row first as packed BGR24, and the sound as interleaved 16-bit stereo into the same path with
   ".pcm" appended, one second per request. Its settings box, owned by the window the host gives,
   chooses whether the rows are written bottom row first. */
#include "plugin_abi.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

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

EXPORT OUTPUT_PLUGIN_TABLE* GetOutputPluginTable(void) { return &table; }
