#pragma once
// One export job: the frame range, picture size, frame rate and audio range of the export, the
// cancel flag and progress, and the frames and audio a writer pulls while it saves.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/AlignedBuffer.h"
#include "media/ImageBuffer.h"

namespace Plugin {

// Interleaved stereo samples of one frame's audio (left, right).
// LEAD: becomes Media::RawAudioBuffer when the audio buffers land in media/.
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
};

// The values of the current scene an export is fixed from when its file is created.
// LEAD: the export driver fills it from the current scene of the edit service.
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
};

// Program-wide DIB conversion buffer of the AVI writer and the plug-in frame function.
// LEAD: created with the media cache set once it exists.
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

    // Writes the whole file; runs on the export worker.
    virtual bool save() = 0;

    // The frame f clamped to the scene, in a DXGI format (107 for YUY2); flag picks the
    // conversion pass for formats 28 and 87 (1: movie writers, 0: image writers).
    std::shared_ptr<Media::ImageBuffer> getVideo(int frame, uint32_t format, int flag);
    std::shared_ptr<OutputAudioBlock> getAudio(int frame, int formatTag);
    void setProgress(int done, int total);
    void cancel() { cancelled = true; }
    bool isCancelled() const { return cancelled; }

    std::wstring path;
    int firstFrame = 0;
    int frameCount = 0;
    int lastSceneFrame = 0;
    int width = 0, height = 0;
    int rate = 30, scale = 1;
    int64_t audioStart = 0;
    int64_t audioCount = 0;
    int audioRate = 44100;
    int cursorFrame = 0;
    std::atomic<bool> cancelled{false};
    bool completionNotice = false;
    struct Progress {
        std::atomic<int> framesDone{0};
        std::atomic<int> frameTotal{0};
        uint64_t startTime = 0;  // GetTickCount64 when the export started
    } progress;

private:
    int clampFrame(int frame) const;
    std::shared_ptr<OutputFrameSource> source_;
};

}  // namespace Plugin
