/* The filter plug-ins of the host tests, one per define. INVERT builds "反転(テスト)", a filter
   that inverts the colour of the picture by its strength and keeps what the host wrote into its
   items and the textures it was handed; VOLUME builds "音量(テスト)", a sound filter that scales
   the first channel by its volume and negates the second; GRADIENT builds
   "グラデーション(テスト)", an object that draws an 8x4 gradient; RESIZE builds
   "作り直し(テスト)", a filter that gives a new 16x8 picture without pixels of its own, or with
   "拒否" on answers false; SILENCE builds "無音(テスト)", a sound object that reads what it is given
   and adds 0.25 to the first channel and -0.25 to the second; NO_MEDIA is an object of no medium
   and BAD_ITEM a filter with an item type the host does not know, which both fail. */
#include "plugin_abi.h"
#include <stdlib.h>
#include <string.h>

#ifdef INVERT
#include "invert_seen.h"

static INVERT_SEEN seen;

static ITEM_TRACK strength = {L"track", L"強さ", 100, 0, 100, 1};
static ITEM_CHECK alpha = {L"check", L"アルファも反転", false};
static ITEM_CHECK crash = {L"check", L"落ちる", false};
static ITEM_COLOR color = {L"color", L"色", 0x102030};
static const ITEM_SELECT_ENTRY modes[] = {{L"普通", 0}, {L"強く", 7}, {NULL, 0}};
static ITEM_SELECT mode = {L"select", L"方式", 7, modes};
static ITEM_TEXT text = {L"text", L"メモ", L"最初"};
static const void* items[] = {&strength, &alpha, &crash, &color, &mode, &text, NULL};

static bool proc_video(FILTER_PROC_VIDEO* video) {
    seen.strength = strength.value;
    seen.alpha = alpha.value;
    seen.crash = crash.value;
    seen.color = color.value;
    seen.mode = mode.value;
    lstrcpynW(seen.text, text.value ? text.value : L"", 32);
    seen.width = video->object->width;
    seen.height = video->object->height;
    seen.effect_id = video->object->effect_id;
    seen.calls++;
    seen.image_texture = video->image_texture();
    seen.frame_texture = video->frame_texture();
    if (crash.value) {
        volatile int* p = NULL;
        *p = 1;
    }
    int w = video->object->width, h = video->object->height;
    unsigned char* px = malloc((size_t)w * h * 4);
    video->read_image(px);
    for (int i = 0; i < w * h; ++i)
        for (int c = 0; c < (alpha.value ? 4 : 3); ++c)
            px[i * 4 + c] = (unsigned char)(px[i * 4 + c] + (255 - 2 * px[i * 4 + c]) * strength.value / 100.0 + 0.5);
    video->write_image(px, w, h);
    free(px);
    return true;
}

static FILTER_PLUGIN_TABLE table = {1 | 8, L"反転(テスト)", NULL, L"色反転のテストフィルタ", items, proc_video, NULL};
EXPORT INVERT_SEEN* InvertSeen(void) { return &seen; }
#elif defined(VOLUME)
static ITEM_TRACK volume = {L"track", L"音量", 100, 0, 200, 1};
static const void* items[] = {&volume, NULL};

static bool proc_audio(FILTER_PROC_AUDIO* audio) {
    const int n = audio->object->sample_num;
    float* left = malloc(sizeof(float) * (size_t)n);
    float* right = malloc(sizeof(float) * (size_t)n);
    audio->read_samples(left, 0);
    audio->read_samples(right, 1);
    for (int i = 0; i < n; ++i) left[i] = (float)(left[i] * volume.value / 100), right[i] = -right[i];
    audio->write_samples(left, 0);
    audio->write_samples(right, 7); /* any channel but 0 is the second */
    free(left);
    free(right);
    return true;
}

static FILTER_PLUGIN_TABLE table = {2, L"音量(テスト)", NULL, L"音量のテストフィルタ", items, NULL, proc_audio};
#elif defined(RESIZE)
static ITEM_CHECK refuse = {L"check", L"拒否", false};
static const void* items[] = {&refuse, NULL};

static bool proc_video(FILTER_PROC_VIDEO* video) {
    if (refuse.value) return false;
    video->write_image(NULL, 16, 8);
    return video->object->width == 16 && video->object->height == 8;
}

static FILTER_PLUGIN_TABLE table = {1, L"作り直し(テスト)", NULL, L"作り直しのテスト", items, proc_video, NULL};
#elif defined(SILENCE)
static const void* items[] = {NULL};

static bool proc_audio(FILTER_PROC_AUDIO* audio) {
    const int n = audio->object->sample_num;
    float* samples = malloc(sizeof(float) * (size_t)n);
    for (int channel = 0; channel < 2; ++channel) {
        audio->read_samples(samples, channel);
        for (int i = 0; i < n; ++i) samples[i] += channel ? -0.25f : 0.25f;
        audio->write_samples(samples, channel);
    }
    free(samples);
    return true;
}

static FILTER_PLUGIN_TABLE table = {2 | 4, L"無音(テスト)", NULL, L"無音のテスト", items, NULL, proc_audio};
#elif defined(NO_MEDIA)
static const void* items[] = {NULL};
static FILTER_PLUGIN_TABLE table = {4, L"媒体なし(テスト)", NULL, L"媒体なしのテスト", items, NULL, NULL};
#elif defined(BAD_ITEM)
static ITEM_CHECK slider = {L"slider", L"つまみ", false};
static const void* items[] = {&slider, NULL};
static bool proc_video(FILTER_PROC_VIDEO* video) { (void)video; return true; }
static FILTER_PLUGIN_TABLE table = {1, L"不明項目(テスト)", NULL, L"不明項目のテスト", items, proc_video, NULL};
#else
static const void* items[] = {NULL};

static bool proc_video(FILTER_PROC_VIDEO* video) {
    unsigned char px[8 * 4 * 4];
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            unsigned char* p = px + (y * 8 + x) * 4;
            p[0] = (unsigned char)(x * 32), p[1] = (unsigned char)(y * 64), p[2] = 128, p[3] = 255;
        }
    video->write_image(px, 8, 4);
    return true;
}

static FILTER_PLUGIN_TABLE table = {1 | 4, L"グラデーション(テスト)", NULL, L"グラデーションのテスト", items, proc_video, NULL};
#endif

EXPORT FILTER_PLUGIN_TABLE* GetFilterPluginTable(void) { return &table; }
