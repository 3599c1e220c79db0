#pragma once
// One export job: the frame range, picture size, frame rate and audio range of the export, the
// cancel flag and progress, and the frames and audio a writer pulls while it saves.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/AlignedBuffer.h"
#include "core/Hash.h"
#include "core/IniFile.h"
#include "media/ImageBuffer.h"
#include "render/PreLoadCache.h"

#include "media/FrameReadBack.h"
#include "media/RenderBuffer.h"

namespace Media {
class AudioBuffer;
}

namespace Plugin {

// Interleaved stereo samples of one frame's audio (left, right), as the writers take them.
struct OutputAudioBlock {
    System::AlignedBuffer data;
    uint32_t sampleCount = 0;
    uint32_t bytesPerSample = 4;  // one sample frame of all channels
    uint32_t formatTag = 1;       // 1 integer PCM, 3 IEEE float
    uint32_t bitsPerSample = 16;
    uint32_t channels = 2;
};

// Where an export's frames and audio come from: the export driver answers with renders of the
// export task type through its pre-load caches. Empty results mean nothing was delivered.
class OutputFrameSource {
public:
    virtual ~OutputFrameSource() = default;
    virtual std::shared_ptr<Media::ImageBuffer> getVideo(int frame, uint32_t format, int flag) = 0;
    virtual std::shared_ptr<OutputAudioBlock> getAudio(int frame, int formatTag) = 0;
    // Why a frame was not delivered when rendering it failed; empty otherwise.
    virtual std::wstring failure() const { return {}; }
    // Entries each cache keeps; rendering runs ahead of the writer by half of it.
    virtual void setVideoCacheSize(int) {}
    // Whether getVideo also answers Media::kFormatBgr24Dib (rows packed as a 24-bit DIB).
    virtual bool packsDibRows() const { return false; }
    // The last frame the export writes: reading ahead stops there.
    virtual void setLastExportFrame(int) {}
    // The export was cancelled: frames read ahead and not yet begun are not rendered.
    virtual void cancel() {}
    // Whether the frame's render has begun (it is rendered, being rendered or read back).
    virtual bool isFrameStarted(int) const { return false; }
    // Returns once every frame on its way has been delivered.
    virtual void finish() {}
    virtual void setAudioCacheSize(int) {}
};

// Integer keys hashed with FNV-1a over their four bytes, least significant first.
struct FrameKeyHash {
    size_t operator()(int key) const {
        uint8_t bytes[4] = {uint8_t(key), uint8_t(key >> 8), uint8_t(key >> 16), uint8_t(key >> 24)};
        return size_t(System::fnv1a(bytes, 4));
    }
};
using OutputImageCache = System::PreLoadCache<int, Media::ImageBuffer, FrameKeyHash>;
using OutputAudioCache = System::PreLoadCache<int, OutputAudioBlock, FrameKeyHash>;

// Renders of the export task type for the scene being exported. Completion callbacks run on
// the render threads; the waits return once the renderer has run every request queued so far.
class ExportRenderer {
public:
    using VideoDone = std::function<void(int frame, Media::RenderBuffer& frameBuffer)>;
    // The samples of one frame's audio.
    using AudioDone = std::function<void(int frame, Media::AudioBuffer& samples)>;

    virtual ~ExportRenderer() = default;
    virtual void requestVideo(int frame, VideoDone done) = 0;
    virtual void waitVideo() = 0;
    virtual void requestAudio(int frame, AudioDone done) = 0;
    virtual void waitAudio() = 0;
    // The first render failure of this export (its frames are then not delivered); empty if none.
    virtual std::wstring failure() const { return {}; }
};

// The frames and audio of one export, rendered through the output service's two pre-load
// caches: asking for frame f queues renders for the next frames too (half the cache size).
class OutputCacheSource : public OutputFrameSource {
public:
    // Empties both caches and sets their sizes to 1.
    OutputCacheSource(OutputImageCache& images, OutputAudioCache& audio, std::shared_ptr<ExportRenderer> renderer,
                      int lastFrame, int width, int height);

    std::shared_ptr<Media::ImageBuffer> getVideo(int frame, uint32_t format, int flag) override;
    std::shared_ptr<OutputAudioBlock> getAudio(int frame, int formatTag) override;
    std::wstring failure() const override;
    void setVideoCacheSize(int n) override;
    bool packsDibRows() const override { return true; }
    void setLastExportFrame(int frame) override { lastExportFrame_ = frame; }
    void cancel() override { cancelled_ = true; }
    bool isFrameStarted(int frame) const override { return frame <= lastStarted_; }
    void finish() override;
    void setAudioCacheSize(int n) override;

    // The frame in the output size and pixel format: converted as it is, or drawn scaled first.
    // Runs on the render thread; the conversion buffers are kept for the next frame.
    std::shared_ptr<Media::ImageBuffer> convertFrame(Media::RenderBuffer& frame, uint32_t format, int flag);
    // A frame's samples as a stereo block of the format tag (1: 16-bit integer, 3: float).
    static std::shared_ptr<OutputAudioBlock> convertAudio(const Media::AudioBuffer& samples, int formatTag);

private:
    void loadVideo(int frame, uint32_t format, int flag);
    void loadAudio(int frame, int formatTag);
    // The caches keep frames by number only: a writer that asks in another form than the frames
    // stored or on their way drops them, and they render again in the new form.
    void useVideoForm(uint32_t format, int flag);
    void useAudioForm(int formatTag);

    OutputImageCache& images_;
    OutputAudioCache& audio_;
    std::shared_ptr<ExportRenderer> renderer_;
    int lastFrame_;
    std::atomic<int> lastExportFrame_{INT32_MAX};
    std::atomic<bool> cancelled_{false};
    std::atomic<int> lastStarted_{-1};  // video loads run in frame order
    int width_, height_;
    std::atomic<int> videoCacheSize_{1}, audioCacheSize_{1};
    // The form of the frames and blocks the caches hold (the writer's thread only); -1 none yet.
    int64_t videoForm_ = -1;
    int audioForm_ = -1;
    Media::RenderBuffer& outputSized(Media::RenderBuffer& frame);

    std::unique_ptr<Media::RenderBuffer> scaled_;
    Media::ReadBackBuffers readBack_;
    mutable std::mutex failureMutex_;
    std::wstring readBackFailure_;
    // Last: it is destroyed first, delivering its frames in flight while the rest still exists.
    std::unique_ptr<Media::FrameReadBack> frameReadBack_;
};

// The values of the current scene an export is fixed from when its file is created.
// The export driver fills it from the current scene of the edit service.
struct OutputSceneInfo {
    int lastFrame = 0;
    int selectionStart = -1;  // both ends 0 or more when the scene has a selection range
    int selectionEnd = -1;
    int width = 0, height = 0;              // scene size
    int outputWidth = 0, outputHeight = 0;  // "output.width", "output.height"; 0 takes the scene size
    int rate = 30, scale = 1;
    int audioRate = 44100;
    bool outputAudio = true;  // "output.audio"
    int cursorFrame = 0;      // "cursor.frame"
    std::wstring outputFile;   // "output.file": where the last export of the scene went
    std::wstring projectPath;  // the project file, empty before its first save
    int sceneId = 0;
    std::wstring sceneName;          // shown by the scene dialog of the save dialog
    System::RGBA background{0, 0, 0, 0};
};

// Program-wide DIB conversion buffer of the AVI writer and the plug-in frame function.
struct OutputDibBuffer {
    std::mutex mutex;
    System::AlignedBuffer buffer;
    BITMAPINFOHEADER header{};
    static OutputDibBuffer& get();
};

class OutputFile {
public:
    OutputFile(std::wstring path, bool completionNotice, const OutputSceneInfo& scene,
               std::shared_ptr<OutputFrameSource> source);
    virtual ~OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Writes the whole file; runs on the export worker. False or an exception is a failure.
    virtual bool save() = 0;
    // Runs save and keeps what went wrong for the user-interface thread (export worker). A
    // writer of one file writes it beside the path under another name, which replaces the file
    // at the path only once the writer has finished; a failed export removes it and leaves a
    // file already at the path as it was, unless the writer made what it wrote whole first. A
    // whole file that cannot take the path's place (held open, or made read-only meanwhile) is
    // kept under its own name, which the failure names.
    void run();
    // Why the export failed (set by run); empty when it did not.
    std::wstring failureText() const;

    // The frame f clamped to the scene, in a DXGI format (107 for YUY2); flag picks the
    // conversion pass for formats 28 and 87 (1: movie writers, 0: image writers). Throws when
    // rendering the frame failed, or when the disk written to has too little room left for it
    // (a frame and kKeptFreeBytes), which ends the export.
    std::shared_ptr<Media::ImageBuffer> getVideo(int frame, uint32_t format, int flag);
    std::shared_ptr<OutputAudioBlock> getAudio(int frame, int formatTag);
    // Whether getVideo answers Media::kFormatBgr24Dib.
    bool packsDibRows() const { return source_ && source_->packsDibRows(); }
    // Values below 2 become 1.
    void setVideoCacheSize(int n);
    void setAudioCacheSize(int n);
    void setProgress(int done, int total);
    // The footer's progress text at the given tick count (GetTickCount64).
    std::wstring getProgressText(uint64_t now) const;
    // Shows the progress in the footer (user-interface thread).
    void updateProgress();
    void cancel();
    // After a cancel the writers still write the frames whose render had begun, then stop.
    bool isFrameStarted(int frame) const { return source_ && source_->isFrameStarted(clampFrame(frame)); }
    // Waits for the frames still on their way to the source's caches.
    void finishSource() {
        if (source_) source_->finish();
    }
    bool isCancelled() const { return cancelled; }

    // Room an export leaves free on the disk it writes to, besides the next frame.
    static constexpr uint64_t kKeptFreeBytes = 64ull << 20;
    // The suffix of the file a one-file writer writes until it has finished.
    static constexpr const wchar_t* kPartialSuffix = L".writing";
    // Whether the export stopped because the disk was nearly full.
    bool stoppedForDiskSpace() const { return diskStopped_; }

    // The files an export writes: one file (and the file it writes first beside it), or a
    // numbered series prefix + a number of `digits` digits below `count` + "." + extension.
    struct Targets {
        std::wstring file, partial;  // expanded; empty for a series
        std::wstring prefix, extension;
        int digits = 0, count = 0;
    };
    virtual Targets targets() const;
    // The bytes the whole export writes, where the writer knows it before it starts; 0 when not.
    virtual uint64_t expectedBytes() const { return 0; }

    std::wstring path;
    // Where the writer writes: the path, or the file beside it while run() writes one file.
    std::wstring writePath;
    int firstFrame = 0;
    int frameCount = 0;
    int lastSceneFrame = 0;
    int width = 0, height = 0;
    int rate = 30, scale = 1;
    int64_t audioStart = 0;
    int64_t audioCount = 0;
    int audioRate = 44100;
    int cursorFrame = 0;
    int videoCacheSize = 1, audioCacheSize = 1;
    std::atomic<bool> cancelled{false};
    bool completionNotice = false;
    struct Progress {
        std::atomic<int> framesDone{0};
        std::atomic<int> frameTotal{0};
        uint64_t startTime = 0;  // GetTickCount64 when the export started
    } progress;

protected:
    // Whether the writer writes the whole export into the one file at writePath.
    virtual bool writesOneFile() const { return false; }
    // The writer failed after the file written so far was made whole: run() keeps it at the path
    // and still reports the failure.
    void keepWrittenFile() { keepWritten_ = true; }

private:
    int clampFrame(int frame) const;
    void checkDiskSpace();
    std::atomic<bool> diskStopped_{false};
    bool keepWritten_ = false;  // the export worker's own
    std::wstring diskFailure_;  // under failureMutex_
    std::shared_ptr<OutputFrameSource> source_;
    mutable std::mutex failureMutex_;
    std::wstring failure_;
};

}  // namespace Plugin
