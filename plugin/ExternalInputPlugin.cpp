/*
 * Adapts the function table of an input plug-in to the reader interface of the input service.
 * Construction, from a DLL or from a table handed over, ends in one private constructor that fixes
 * the name, filter and capability flags. Opening a file gets a handle, chooses tracks if the table
 * asks for it, then checks the plug-in's description and stores it in the fields that later reads
 * depend on. Frames and audio seconds pass through shared buffers that stay locked from
 * preparation until the result is built.
 */
#include "plugin/ExternalInputPlugin.h"

#include <algorithm>

#include "core/Log.h"
#include "media/AudioBuffer.h"
#include "media/ImageBuffer.h"
#include "plugin/InputAudioBlock.h"
#include "plugin/InputReadBuffer.h"

namespace Plugin {
namespace {

constexpr const char* kInitializePlace = "Plugin::ExternalInputPlugin::initializeExternalInputPlugin";


// A filter list: texts each ended by a null character, the list ended by an empty text.

// The image format of a frame format the program takes, or 0.
int imageFormat(const BITMAPINFOHEADER& format) {
    // The codes hold four characters, lowest byte first: 0x32595559 is the bytes 59 55 59 32,
    // "YUY2". The bit depth matters only for BI_RGB, so 16-bit RGB gives 0, which readInfo treats
    // as a refusal.
    switch (format.biCompression) {
    case BI_RGB: return format.biBitCount == 24 ? 88 : format.biBitCount == 32 ? 87 : 0;
    case 0x32595559: return 107;  // YUY2
    case 0x34364150: return 11;   // PA64
    case 0x34364648: return 10;   // HF64
    case 0x38344359: return 13;   // YC48
    default: return 0;
    }
}

}  // namespace

// Carries the results of loading into the private constructor, because the base class needs the
// name, filter and information before this class has members to keep them in.
struct ExternalInputPlugin::Loaded {
    std::unique_ptr<PluginModule> module;
    INPUT_PLUGIN_TABLE table{};
    std::wstring name, filter, information;
};

namespace {

// Copies the table and its texts inside the guard: a table pointer or text pointer that points
// nowhere is a reported fault, not a crash.
template <class Call>
void readTable(const INPUT_PLUGIN_TABLE* source, INPUT_PLUGIN_TABLE& table, std::wstring& name, std::wstring& filter,
               std::wstring& information, Call&& call) {
    call([&] {
        table = *source;
        name = copyPluginText(table.name);
        filter = copyPluginFilter(table.filefilter);
        information = copyPluginText(table.information);
    });
}

}  // namespace

// The module sits in Loaded before anything is asked of it, so an exception from a later step
// unloads it again by unwinding.
ExternalInputPlugin::ExternalInputPlugin(const std::wstring& path)
    : ExternalInputPlugin([&] {
          const char* place = "Plugin::ExternalInputPlugin::ExternalInputPlugin";
          Loaded loaded;
          loaded.module = std::make_unique<PluginModule>(path, place);
          PluginModule& module = *loaded.module;
          auto getter = module.require<INPUT_PLUGIN_TABLE* (*)()>("GetInputPluginTable", place);
          const wchar_t* plugin = module.path().c_str();
          const INPUT_PLUGIN_TABLE* table =
              module.call("(INPUT_PLUGIN_TABLE*(*)())proc", place, plugin, [&] { return getter(); });
          readTable(table, loaded.table, loaded.name, loaded.filter, loaded.information,
                    [&](auto&& f) { module.call("memcpy", kInitializePlace, plugin, f); });
          return loaded;
      }()) {}

// Leaves the module null. That makes call() use callPluginProc instead of a module's guard, and
// showSetting pass a null instance.
ExternalInputPlugin::ExternalInputPlugin(const INPUT_PLUGIN_TABLE& table, const wchar_t* plugin)
    : ExternalInputPlugin([&] {
          Loaded loaded;
          readTable(&table, loaded.table, loaded.name, loaded.filter, loaded.information,
                    [&](auto&& f) { callPluginProc(f, "memcpy", kInitializePlace, plugin); });
          return loaded;
      }()) {}

// Translates table bits to reader capabilities: a flag of 3 with no func_config gives kInputVideo
// and kInputAudio, without kInputSetting.
ExternalInputPlugin::ExternalInputPlugin(Loaded loaded)
    : InputPlugin(loaded.name, loaded.filter,
                  (loaded.table.flag & 1 ? kInputVideo : 0) | (loaded.table.flag & 2 ? kInputAudio : 0) |
                      (loaded.table.func_config ? kInputSetting : 0),
                  loaded.information),
      module_(std::move(loaded.module)),
      table_(loaded.table) {
    System::Log::verboseW(kInitializePlace, L"[%s] INPUT_PLUGIN_TABLE.flag=%d video=%d audio=%d", name().c_str(),
                          table_.flag, (table_.flag & 1) ? 1 : 0, (table_.flag & 2) ? 1 : 0);
}

ExternalInputPlugin::~ExternalInputPlugin() = default;

std::shared_ptr<InputFile> ExternalInputPlugin::createFile(const std::wstring& path, int track) {
    // The file keeps a plain reference to this plug-in and calls through it even in its
    // destructor, so the plug-in must outlive the files it makes.
    auto file = std::make_shared<ExternalInputFile>(*this);
    // Dropping the file here also closes a handle that open had already obtained, which is why
    // open can return early without cleaning up.
    if (!file->open(path, track)) return {};
    return file;
}

void ExternalInputPlugin::showSetting(HWND parent) {
    if (!table_.func_config) return;
    HINSTANCE instance = module_ ? module_->handle() : nullptr;
    call("table.func_config", "Plugin::ExternalInputPlugin::showSetting",
         [&] { table_.func_config(parent, instance); });
}

ExternalInputPlugin::ExternalInputFile::~ExternalInputFile() {
    if (!handle_ || !plugin_.table().func_close) return;
    // A fault while closing must not leave the destructor, since that would end the program.
    try {
        plugin_.call("table.func_close", "Plugin::ExternalInputPlugin::ExternalInputFile::~ExternalInputFile",
                     [&] { plugin_.table().func_close(handle_); });
    } catch (const std::exception&) {
        // Logged where it was built; the file goes all the same.
    }
}

bool ExternalInputPlugin::ExternalInputFile::open(const std::wstring& path, int track) {
    const char* place = "Plugin::ExternalInputPlugin::ExternalInputFile::open";
    const INPUT_PLUGIN_TABLE& table = plugin_.table();
    if (!table.func_open || !table.func_info_get) return false;
    handle_ = plugin_.call("table.func_open", place, [&] { return table.func_open(path.c_str()); });
    if (!handle_) return false;
    // Tracks are chosen before func_info_get, so the description is requested with the selection
    // already made.
    if ((table.flag & 0x20) && !selectTracks(track)) return false;
    INPUT_INFO info{};
    BITMAPINFOHEADER videoFormat{};
    WAVEFORMATEX audioFormat{};
    // The records the plug-in points to are copied inside the guard.
    const bool got = plugin_.call("table.func_info_get", place, [&] {
        if (!table.func_info_get(handle_, &info)) return false;
        if ((info.flag & 1) && info.video_format) videoFormat = *info.video_format;
        if ((info.flag & 2) && info.audio_format) audioFormat = *info.audio_format;
        return true;
    });
    if (!got) return false;
    // From here readInfo sees only the local copies. If the plug-in sets a flag bit but leaves the
    // pointer null, the copy is still zeroed and readInfo refuses it: bit depth 0 maps to no
    // format, and audio tag 0 is not accepted.
    info.video_format = &videoFormat;
    info.audio_format = &audioFormat;
    if (!readInfo(info)) return false;
    System::Log::verboseW(place, L"[%s] INPUT_INFO.flag=%d video=%d audio=%d multitrack=%d time2frame=%d",
                          plugin_.name().c_str(), info.flag,
                          (flag & kInputVideo) ? ((flag & kInputMultiTrack) ? videoTrackCount : 1) : 0,
                          (flag & kInputAudio) ? ((flag & kInputMultiTrack) ? audioTrackCount : 1) : 0,
                          (flag & kInputMultiTrack) ? 1 : 0, (flag & kInputTimeToFrame) ? 1 : 0);
    return true;
}

// An index of -1 asks for the number of tracks of a type (0 video, 1 audio); an index from 0 up
// selects one.
bool ExternalInputPlugin::ExternalInputFile::selectTracks(int track) {
    const char* place = "Plugin::ExternalInputPlugin::ExternalInputFile::open";
    const INPUT_PLUGIN_TABLE& table = plugin_.table();
    if (!table.func_set_track) return false;
    flag |= kInputMultiTrack;
    auto setTrack = [&](int type, int index) {
        return plugin_.call("table.func_set_track", place, [&] { return table.func_set_track(handle_, type, index); });
    };
    videoTrackCount = setTrack(0, -1);
    audioTrackCount = setTrack(1, -1);
    for (auto [type, count] : {std::pair{0, videoTrackCount}, std::pair{1, audioTrackCount}}) {
        if (count <= 0) continue;
        // The unsigned comparison clamps at both ends: with 3 tracks, track 5 becomes 2, and track
        // -1 turns into a huge number and also becomes 2.
        const int index = int(std::min(unsigned(count - 1), unsigned(track)));
        // The plug-in confirms a selection by returning the same index; any other answer refuses
        // the file.
        if (setTrack(type, index) != index) return false;
    }
    return true;
}

// Takes the description, refusing sizes and formats the program cannot handle.
bool ExternalInputPlugin::ExternalInputFile::readInfo(const INPUT_INFO& info) {
    if (info.flag & 1) {
        const BITMAPINFOHEADER& v = *info.video_format;
        format = imageFormat(v);
        // A negative height marks a top-down bitmap, so -1080 is stored as 1080. Widening to 64
        // bits first lets even the lowest 32-bit value be negated without overflow.
        const int64_t h = v.biHeight < 0 ? -int64_t(v.biHeight) : v.biHeight;
        if (!format || v.biWidth <= 0 || h <= 0 || v.biWidth > 16384 || h > 16384 || info.frame_num < 0 ||
            info.rate <= 0 || info.scale <= 0)
            return false;
        flag |= kInputVideo;
        frameCount = info.frame_num;
        rate = info.rate;
        scale = info.scale;
        width = int(v.biWidth);
        height = int(h);
    }
    if (info.flag & 2) {
        const WAVEFORMATEX& a = *info.audio_format;
        // Tag 1 is integer PCM and tag 3 is float, which must be 32 bits. Another tag with 32 bits
        // passes this test but is turned away by the tag check below.
        const bool bitsOk = a.wFormatTag == 1 ? (a.wBitsPerSample == 8 || a.wBitsPerSample == 16 || a.wBitsPerSample == 24 ||
                                                 a.wBitsPerSample == 32)
                                              : a.wBitsPerSample == 32;
        if ((a.wFormatTag != 1 && a.wFormatTag != 3) || !bitsOk || a.nChannels < 1 || a.nChannels > 2 ||
            a.nSamplesPerSec < 1 || a.nSamplesPerSec > 768000 || info.audio_sample_num < 0)
            return false;
        flag |= kInputAudio;
        audioSampleCount = info.audio_sample_num;
        audioFormatTag = a.wFormatTag;
        sampleRate = int(a.nSamplesPerSec);
        bitsPerSample = a.wBitsPerSample;
        channels = a.nChannels;
    }
    // This is bit 0x10 of the file's description; the same bit in the table's flag means something
    // else, namely that call() skips the lock.
    if (info.flag & 0x10) flag |= kInputTimeToFrame;
    return true;
}

std::shared_ptr<Media::ImageBuffer> ExternalInputPlugin::ExternalInputFile::readVideo(int frame) {
    auto& buffer = InputReadBuffer::instance();
    // The buffer mutex is taken before the plug-in's own mutex inside call(). Keep that order, as
    // in readAudio, because the reverse order elsewhere could deadlock.
    std::lock_guard lock(buffer.mutex);
    Media::ImageBuffer::getBitmapInfoHeader(buffer.header, uint32_t(format), uint32_t(width), uint32_t(height));
    // Memory is requested only when the frame exceeds the present capacity, so smaller frames
    // reuse it; the size is still set for each frame.
    if (buffer.data.capacity < buffer.header.biSizeImage) buffer.data.allocMemory(buffer.header.biSizeImage);
    buffer.data.size = buffer.header.biSizeImage;
    if (plugin_.table().func_read_video)
        plugin_.call("table.func_read_video", "Plugin::ExternalInputPlugin::ExternalInputFile::readVideo",
                     [&] { plugin_.table().func_read_video(handle_, frame, buffer.data.pointer); });
    auto image = Media::ImageBuffer::create(uint32_t(format), uint32_t(width), uint32_t(height));
    // Reads the shared buffer, so it has to finish before the lock is released.
    image->convertFrom(buffer.header, buffer.data.pointer);
    return image;
}

std::shared_ptr<Media::AudioBlockBuffer> ExternalInputPlugin::ExternalInputFile::readAudio(int block) {
    auto& buffer = InputAudioBlock::instance();
    std::lock_guard lock(buffer.mutex);
    buffer.prepare(audioFormatTag, sampleRate, bitsPerSample, channels);
    if (plugin_.table().func_read_audio)
        plugin_.call("table.func_read_audio", "Plugin::ExternalInputPlugin::ExternalInputFile::readAudio", [&] {
            // A block is one second of sound: block 3 at 48000 Hz asks for 48000 samples starting
            // at sample 144000.
            plugin_.table().func_read_audio(handle_, block * sampleRate, sampleRate, buffer.data.pointer);
        });
    return buffer.makeBlock();
}

// Needs both the file's flag and the table's function; otherwise the base class does the
// conversion. The plug-in's answer is returned without a range check.
int ExternalInputPlugin::ExternalInputFile::timeToFrame(double seconds) {
    if (!(flag & kInputTimeToFrame) || !plugin_.table().func_time_to_frame) return InputFile::timeToFrame(seconds);
    return plugin_.call("table.func_time_to_frame", "Plugin::ExternalInputPlugin::ExternalInputFile::timeToFrame",
                        [&] { return plugin_.table().func_time_to_frame(handle_, seconds); });
}

}  // namespace Plugin
