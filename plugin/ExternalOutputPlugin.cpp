/*
 * Runs an output plug-in's table as a writer. The constructors copy the table in a guarded call,
 * createOutputFile makes an export bound to the plug-in, and save gives func_output an OUTPUT_INFO
 * of host functions and waits for it to return. Those functions carry no context argument, so they
 * find their export through currentExport, which must be set before func_output starts and cleared
 * after it. Frames and samples are handed over in shared buffers, so a later request of the same
 * kind may overwrite what an earlier one returned.
 */
#include "plugin/ExternalOutputPlugin.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include "core/AlignedBuffer.h"
#include "core/Log.h"

namespace Plugin {
namespace {

constexpr const char* kInitializePlace = "Plugin::ExternalOutputPlugin::initializeExternalOutputPlugin";



// The export the host functions act on: set while a plug-in's save runs.
ExternalOutputFile* currentExport = nullptr;

// Shared by all exports and grown when a request needs more room. The mutex covers the filling
// only: the pointer handed to the plug-in outlives the lock and holds its samples until the next
// audio request.
struct SampleBuffer {
    std::mutex mutex;
    System::AlignedBuffer data;
} sampleBuffer;

// Turns the plug-in's format code into an image format number, with 0 for a code that is not
// handled. Nonzero codes are four characters packed low byte first: 0x32595559 is stored as 59 55
// 59 32, which spells YUY2.
uint32_t imageFormatOf(DWORD format) {
    switch (format) {
    case 0: return 88;
    case 0x32595559: return 107;  // YUY2
    case 0x34364150: return 11;   // PA64
    case 0x34364648: return 10;   // HF64
    case 0x38344359: return 13;   // YC48
    default: return 0;
    }
}

void* hostGetVideo(int frame, DWORD format) {
    return hostBoundary([&]() -> void* { return currentExport ? currentExport->getVideoRows(frame, format) : nullptr; },
                        static_cast<void*>(nullptr));
}

void* hostGetAudio(int start, int length, int* readCount, DWORD format) {
    return hostBoundary(
        [&]() -> void* { return currentExport ? currentExport->getAudioSamples(start, length, readCount, format) : nullptr; },
        static_cast<void*>(nullptr));
}

// Answers true when no export is running, so a plug-in that asks outside save is told to stop.
bool hostIsAbort() { return !currentExport || currentExport->isCancelled(); }

void hostSetProgress(int now, int total) {
    if (currentExport) currentExport->setProgress(now, total);
}

void hostSetBufferSize(int videoSize, int audioSize) {
    hostBoundary([&] {
        if (!currentExport) return;
        currentExport->setVideoCacheSize(videoSize);
        currentExport->setAudioCacheSize(audioSize);
    });
}

}  // namespace

// Gathers everything the private constructor needs. The base class takes name, filter and flags in
// its own constructor, so the table has to be read before any part of the object exists.
struct ExternalOutputPlugin::Loaded {
    std::unique_ptr<PluginModule> module;
    OUTPUT_PLUGIN_TABLE table{};
    std::wstring name, filter, information;
};

// The text pointers inside the copied table still point into the plug-in's memory; host code uses
// the string copies made here instead.
void ExternalOutputPlugin::readTable(const OUTPUT_PLUGIN_TABLE& source, Loaded& loaded) {
    loaded.table = source;
    loaded.name = copyPluginText(source.name);
    loaded.filter = copyPluginFilter(source.filefilter);
    loaded.information = copyPluginText(source.information);
}

ExternalOutputPlugin::ExternalOutputPlugin(const std::wstring& path)
    : ExternalOutputPlugin([&] {
          const char* place = "Plugin::ExternalOutputPlugin::ExternalOutputPlugin";
          Loaded loaded;
          loaded.module = std::make_unique<PluginModule>(path, place);
          PluginModule& module = *loaded.module;
          auto getter = module.require<OUTPUT_PLUGIN_TABLE* (*)()>("GetOutputPluginTable", place);
          // The information text has not been read yet, so the module's path identifies the
          // plug-in in these first guarded calls.
          const wchar_t* plugin = module.path().c_str();
          const OUTPUT_PLUGIN_TABLE* table =
              module.call("(OUTPUT_PLUGIN_TABLE * (*)())proc", place, plugin, [&] { return getter(); });
          // The pointer from the getter is dereferenced inside the guarded call, so a bad one
          // faults there and not in plain host code.
          module.call("memcpy", kInitializePlace, plugin, [&] { readTable(*table, loaded); });
          return loaded;
      }()) {}

// There is no module in this case: module_ stays null, and call() goes through callPluginProc
// instead.
ExternalOutputPlugin::ExternalOutputPlugin(const OUTPUT_PLUGIN_TABLE& table, const wchar_t* plugin)
    : ExternalOutputPlugin([&] {
          Loaded loaded;
          callPluginProc([&] { readTable(table, loaded); }, "memcpy", kInitializePlace, plugin);
          return loaded;
      }()) {}

ExternalOutputPlugin::ExternalOutputPlugin(Loaded loaded)
    : OutputPlugin(loaded.name, loaded.filter,
                   [&] {
                       // A table that leaves its flag at 0 counts as writing both video and audio
                       // (3). A flag of 1 with no func_config gives WritesVideo alone.
                       const int flag = loaded.table.flag ? loaded.table.flag : 3;
                       return uint32_t((flag & 1 ? WritesVideo : 0) | (flag & 2 ? WritesAudio : 0) |
                                       (loaded.table.func_config ? HasSetting : 0));
                   }()),
      module_(std::move(loaded.module)),
      table_(loaded.table) {
    // Repeats the replacement of 0 in the stored copy, so that table() agrees with the flags
    // passed to the base.
    if (!table_.flag) table_.flag = 3;
    information = loaded.information;
}

ExternalOutputPlugin::~ExternalOutputPlugin() = default;

// The export keeps a reference to this plug-in, not a share in it, so the plug-in has to outlive
// the exports it creates.
std::shared_ptr<OutputFile> ExternalOutputPlugin::createOutputFile(const std::wstring& path, const OutputSceneInfo& scene,
                                                                   std::shared_ptr<OutputFrameSource> source) {
    return std::make_shared<ExternalOutputFile>(path, scene, std::move(source), *this);
}

void ExternalOutputPlugin::showSetting() {
    if (!table_.func_config) return;
    // The save dialog owns the plug-in's settings window.
    HWND owner = dialogWindow && IsWindow(dialogWindow) ? dialogWindow : GetActiveWindow();
    // Null for a table that was handed over without a module.
    HINSTANCE instance = module_ ? module_->handle() : nullptr;
    call("table.func_config", "Plugin::ExternalOutputPlugin::showSetting", [&] { table_.func_config(owner, instance); });
}

// The returned text belongs to the plug-in, so it is copied before the guarded call ends.
std::wstring ExternalOutputPlugin::getSettingText() {
    if (!table_.func_get_config_text) return {};
    return call("table.func_get_config_text", "Plugin::ExternalOutputPlugin::getSettingText",
                [&] { return copyPluginText(table_.func_get_config_text()); });
}

ExternalOutputFile::ExternalOutputFile(const std::wstring& path, const OutputSceneInfo& scene,
                                       std::shared_ptr<OutputFrameSource> source, ExternalOutputPlugin& plugin)
    : OutputFile(path, true, scene, std::move(source)), plugin_(plugin) {}

// Blocks until the plug-in has written the file. Meanwhile the plug-in calls back into
// getVideoRows and getAudioSamples through the host functions.
bool ExternalOutputFile::save() {
    // Clears currentExport on every way out, exceptions included; otherwise the host functions
    // could reach an export that is already destroyed.
    struct Current {
        explicit Current(ExternalOutputFile* file) { currentExport = file; }
        ~Current() { currentExport = nullptr; }
    } current(this);
    // Starting sizes for both caches. They are set before func_output so that a later
    // func_set_buffer_size call from the plug-in wins.
    setVideoCacheSize(4);
    setAudioCacheSize(4);
    OUTPUT_INFO info{};
    // Video is announced in either case; the audio bit, 2, is added only when the export has
    // samples.
    info.flag = audioCount > 0 ? 3 : 1;
    info.width = width;
    info.height = height;
    info.rate = rate;
    info.scale = scale;
    info.frame_num = frameCount;
    info.sample_rate = audioRate;
    info.channel_num = 2;
    info.sample_num = int(audioCount);
    // Borrowed from this object, like info itself, so both are good for the length of the
    // func_output call.
    info.save_path = path.c_str();
    info.func_get_video = &hostGetVideo;
    info.func_get_audio = &hostGetAudio;
    info.func_is_abort = &hostIsAbort;
    info.func_set_progress = &hostSetProgress;
    info.func_set_buffer_size = &hostSetBufferSize;
    const bool ok = plugin_.call("table.func_output", "Plugin::ExternalOutputFile::save",
                                 [&] { return plugin_.table().func_output(&info); });
    // Reached when func_output reports failure as well as success.
    finishSource();
    return ok;
}

void* ExternalOutputFile::getVideoRows(int frame, DWORD format) {
    const char* place = "Plugin::ExternalOutputFile::getVideo";
    OutputDibBuffer& dib = OutputDibBuffer::get();
    std::lock_guard lock(dib.mutex);
    const uint32_t imageFormat = imageFormatOf(format);
    // Building the exception is what logs the error. It is not thrown, and the plug-in sees null.
    if (!imageFormat) {
        (void)System::makeException(place, "invalid video format.");
        return nullptr;
    }
    Media::ImageBuffer::getBitmapInfoHeader(dib.header, imageFormat, uint32_t(width), uint32_t(height));
    // The buffer grows but does not shrink: a smaller format reuses the larger block, and size
    // tells how much of it is in use.
    if (dib.buffer.capacity < dib.header.biSizeImage) dib.buffer.allocMemory(dib.header.biSizeImage);
    dib.buffer.size = dib.header.biSizeImage;
    // Stays false for a frame out of range, a missing image, a short packed image, an unexpected
    // format or an exception; all of these end in the clearing below.
    bool written = false;
    try {
        // RGB24 rows come packed and bottom-up from the device when the source can: taken as they are.
        const bool packed = imageFormat == 88 && packsDibRows();
        // The plug-in counts from the export's first frame: with firstFrame 100, its frame 5 is
        // scene frame 105. The source may answer a packed request in another format, so the
        // result's format is checked again.
        auto image = frame >= 0 && frame < frameCount
                         ? OutputFile::getVideo(firstFrame + frame, packed ? Media::kFormatBgr24Dib : imageFormat, 1)
                         : nullptr;
        if (!image) {
            System::Log::error(place, "getVideo() failed.");
        } else if (packed && image->format == Media::kFormatBgr24Dib) {
            // A packed image shorter than the header's size is not copied, as the copy would read
            // past its end.
            if (image->data.size >= dib.header.biSizeImage) {
                std::memcpy(dib.buffer.pointer, image->data.pointer, dib.header.biSizeImage);
                written = true;
            }
        } else if (image->format == imageFormat) {
            image->convertTo(dib.header, dib.buffer.pointer);
            written = true;
        }
    } catch (const std::exception&) {
        // Logged where it was built; the plug-in gets a cleared frame.
    }
    // Without this the plug-in would get the previous frame's rows, which are still in the shared
    // buffer.
    if (!written) std::memset(dib.buffer.pointer, 0, dib.header.biSizeImage);
    return dib.buffer.pointer;
}

// Bad arguments and failures return the buffer pointer with a count of 0, so a caller must go by
// readCount and not by the pointer.
void* ExternalOutputFile::getAudioSamples(int start, int length, int* readCount, DWORD format) {
    std::lock_guard lock(sampleBuffer.mutex);
    int count = 0;
    if (format != 1 && format != 3) {
        (void)System::makeException("Plugin::ExternalOutputFile::getAudio", "invalid audio format.");
    } else if (length > 0 && start >= 0 && start < audioCount) {
        const uint32_t bytesPerSample = format == 1 ? 4 : 8;
        // Cuts the request to what is left: with audioCount 1000 and start 900, a length of 200
        // becomes 100. The second cap, 16777216 samples, keeps the byte count at 8 bytes each
        // within 32 bits.
        length = int(std::min<int64_t>(length, std::min<int64_t>(audioCount - start, 16 << 20)));
        if (sampleBuffer.data.capacity < uint32_t(length) * bytesPerSample)
            sampleBuffer.data.allocMemory(uint32_t(length) * bytesPerSample);
        // Frame f's samples begin at the nearest integer to f × samples per frame.
        const double perFrame = double(audioRate) * scale / rate;
        int64_t position = audioStart + start;
        // The estimate can fall one frame early. At 44100 Hz and 30000/1001 frames per second a
        // frame has 1471.47 samples, so frame 1 begins at 1471, yet position 1471 divides to frame
        // 0. The loop below then finds the position past a block of 1471 samples and moves on.
        int frame = int(std::floor(double(position) / perFrame));
        while (frame > 0 && std::llround(perFrame * frame) > position) --frame;
        try {
            while (count < length) {
                auto block = getAudio(frame, int(format));
                // The source has no more to give; the samples gathered so far are still reported.
                if (!block || block->sampleCount == 0) break;
                const int64_t blockStart = std::llround(perFrame * frame);
                const int64_t skip = position - blockStart;
                if (skip >= 0 && skip < int64_t(block->sampleCount)) {
                    // At 1600 samples per frame, 3000 samples from position 2000 start in frame 1
                    // with skip 400: 1200 are taken there, 1600 from frame 2 and 200 from frame 3.
                    const int take = int(std::min<int64_t>(block->sampleCount - skip, length - count));
                    std::memcpy(sampleBuffer.data.pointer + size_t(count) * bytesPerSample,
                                block->data.pointer + size_t(skip) * bytesPerSample, size_t(take) * bytesPerSample);
                    count += take;
                    position += take;
                }
                ++frame;
                // Looks at most two frames past the export's last one, so the loop ends even if no
                // block holds the position.
                if (frame > firstFrame + frameCount + 1) break;
            }
        } catch (const std::exception&) {
            // Drops what was already copied: after an exception the plug-in is told it received
            // nothing.
            count = 0;
        }
    }
    if (readCount) *readCount = count;
    return sampleBuffer.data.pointer;
}

}  // namespace Plugin
