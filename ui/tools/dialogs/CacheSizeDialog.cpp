/*
 * Lets the user edit cache sizes, the file handle limit and the preview buffer time, reading each
 * value from its running owner or, without one, from the user settings. Nothing is changed until
 * create returns true. The accepted numbers then go back by the same split: to the owner if it
 * runs, otherwise to the settings file's values. The model cache size is the exception, being read
 * from and written to the settings in either case.
 */
#include "ui/tools/dialogs/CacheSizeDialog.h"

#include <algorithm>

#include "core/SettingService.h"
#include "core/Singleton.h"
#include "media/Direct3DService.h"
#include "plugin/InputService.h"
#include "render/CacheInstance.h"
#include "render/RenderService.h"
#include "window/DialogItems.h"

namespace Dialog {
namespace {

// A setting whose owner is not running: kept in the user settings file, where its owner reads
// it when it is made.
System::IniFile::VALUE* storedValue(const char* section, const char* key) {
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    return settings ? &settings->userSetting().getOrCreateValue(section, key) : nullptr;
}

// The fallback also serves when there is no setting service at all; callers pass the default of
// the setting concerned.
int32_t readStored(const char* section, const char* key, int32_t fallback) {
    System::IniFile::VALUE* value = storedValue(section, key);
    return value ? value->toIntOr(fallback) : fallback;
}

void writeStored(const char* section, const char* key, int32_t number) {
    // The number is stored as text, the form in which the settings file holds it; without the
    // setting service the call does nothing.
    if (System::IniFile::VALUE* value = storedValue(section, key)) value->text = std::to_string(number);
}

}  // namespace

bool CacheSizeDialog::exec() {
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    auto* direct3d = System::Singleton<Media::Direct3DService>::instance();
    auto* caches = System::Singleton<Cache::CacheSet>::instance();
    auto* input = System::Singleton<Plugin::InputService>::instance();
    auto* render = System::Singleton<Render::RenderService>::instance();
    // The upper limit never falls below 16384 MB: a machine with 8192 MB, or a missing service
    // giving 0, still allows 16384, while 32768 MB raises the limit to 32768.
    const int32_t memory = std::max(settings ? settings->memoryMB() : 0, 16384);
    // The same rule for graphics memory with a floor of 4096 MB; this limit applies to the VRAM
    // cache alone.
    const int32_t video = std::max(direct3d ? direct3d->gpuMemory : 0, 4096);

    auto* image = addItemInteger(L"画像キャッシュサイズ [MB]",
                                 caches ? caches->imageCache().settings().imageCacheSize
                                        : readStored("Cache", "ImageCacheSize", 768),
                                 100, memory);
    auto* audio = addItemInteger(L"音声キャッシュサイズ [MB]",
                                 caches ? caches->audioCache().cacheSize() : readStored("Cache", "AudioCacheSize", 64), 10,
                                 memory);
    auto* waveform = addItemInteger(
        L"音声波形キャッシュサイズ [MB]",
        caches ? caches->waveformCache().cacheSize() : readStored("Cache", "WaveformCacheSize", 64), 10, memory);
    // The running model cache and the stored value change together, so the stored one is current.
    auto* model = addItemInteger(L"モデルデータキャッシュサイズ [MB]", readStored("Cache", "ModelCacheSize", 64), 10, memory);
    // The only size here that may be set to 0.
    auto* vram = addItemInteger(L"VRAMデータキャッシュサイズ [MB]",
                                caches ? caches->vramCache().settings().vramCacheSize
                                       : readStored("Cache", "VramCacheSize", 384),
                                0, video);
    auto* files = addItemInteger(L"ファイルハンドルキャッシュ数",
                                 input ? input->settings().fileHandleMax : readStored("Input", "FileHandleMax", 20), 5, 200);
    auto* buffer = addItemInteger(L"プレビュー再生のバッファリング時間 [ms]",
                                  render ? render->player.bufferTime : readStored("Player", "BufferTime", 500), 100, 30000);
    // Until here the edits live in the dialog's items alone, so leaving on Cancel needs no
    // undoing.
    if (!create()) return false;

    if (caches) {
        caches->imageCache().setCacheSize(image->value);
        caches->audioCache().setCacheSize(audio->value);
        caches->waveformCache().setCacheSize(waveform->value);
        // The running model cache stores its own size as the program ends: it must hold the new one.
        caches->modelCache().setCacheSize(model->value);
        caches->vramCache().setCacheSize(vram->value);
    } else {
        writeStored("Cache", "ImageCacheSize", image->value);
        writeStored("Cache", "AudioCacheSize", audio->value);
        writeStored("Cache", "WaveformCacheSize", waveform->value);
        writeStored("Cache", "VramCacheSize", vram->value);
    }
    // Outside the branch above on purpose: the next opening of the dialog reads this stored value
    // even while the caches run.
    writeStored("Cache", "ModelCacheSize", model->value);
    if (input) input->setFileHandleMax(files->value);  // under the cache's mutex, closing files beyond it
    else writeStored("Input", "FileHandleMax", files->value);
    // A running player takes the new time directly; the stored value is written only when there is
    // none.
    if (render) render->player.bufferTime = buffer->value;
    else writeStored("Player", "BufferTime", buffer->value);
    return true;
}

}  // namespace Dialog
