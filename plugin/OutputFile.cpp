#include "plugin/OutputFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/Exception.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/Text.h"
#include "media/AudioBuffer.h"
#include "media/RenderBuffer.h"
#include "media/ResourceService.h"
#include "media/ShaderSet.h"
#include "core/UserInterface.h"

namespace Plugin {

OutputDibBuffer& OutputDibBuffer::get() {
    static OutputDibBuffer buffer;
    return buffer;
}

OutputFile::OutputFile(std::wstring path_, bool completionNotice_, const OutputSceneInfo& scene,
                       std::shared_ptr<OutputFrameSource> source)
    : path(std::move(path_)), writePath(path), completionNotice(completionNotice_), source_(std::move(source)) {
    width = scene.outputWidth ? scene.outputWidth : scene.width;
    height = scene.outputHeight ? scene.outputHeight : scene.height;
    rate = scene.rate;
    scale = scene.scale;
    audioRate = scene.audioRate;
    cursorFrame = scene.cursorFrame;
    lastSceneFrame = scene.lastFrame;
    firstFrame = 0;
    frameCount = lastSceneFrame + 1;
    if (scene.selectionStart >= 0 && scene.selectionEnd >= 0) {
        // An end before the start leaves a count of 0 or less: nothing is written.
        firstFrame = std::min(lastSceneFrame, scene.selectionStart);
        frameCount = std::min(lastSceneFrame, scene.selectionEnd) - firstFrame + 1;
    }
    // A file with these values would be unreadable (or divide by zero below).
    if (rate <= 0 || scale <= 0 || width <= 0 || height <= 0 || audioRate <= 0)
        throw System::makeException("Plugin::OutputFile::OutputFile", "invalid scene setting.");
    double samplesPerFrame = double(audioRate) * scale / rate;
    audioStart = std::llround(samplesPerFrame * firstFrame);
    audioCount = scene.outputAudio ? std::llround(samplesPerFrame * frameCount) : 0;
    if (source_) source_->setLastExportFrame(firstFrame + std::max(0, frameCount - 1));
}

void OutputFile::cancel() {
    cancelled = true;
    if (source_) source_->cancel();
}

int OutputFile::clampFrame(int frame) const { return std::clamp(frame, 0, std::max(0, lastSceneFrame)); }

// Stops the export before the disk it writes to fills: a full disk would fail the writer at an
// arbitrary point and leave the system without room.
void OutputFile::checkDiskSpace() {
    const std::wstring folder = System::FileName::getDirectoryName(System::FileName::expanded(writePath)) + L"\\";
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return;  // the writer's open reports it
    const uint64_t frameBytes = uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0)) * 8 +
                                uint64_t(std::max(audioRate, 0)) * 8 * uint64_t(std::max(scale, 1)) / uint64_t(std::max(rate, 1));
    if (available.QuadPart >= kKeptFreeBytes + frameBytes) return;
    wchar_t volume[MAX_PATH] = {};
    if (!GetVolumePathNameW(folder.c_str(), volume, MAX_PATH)) wcsncpy(volume, folder.c_str(), MAX_PATH - 1);
    auto error = System::makeFormatException("Plugin::OutputFile::getVideo", "not enough free space on the disk.",
                                             L"%s: %llu MB free, %llu MB kept free (%s)", volume,
                                             (unsigned long long)(available.QuadPart >> 20),
                                             (unsigned long long)((kKeptFreeBytes + frameBytes) >> 20), folder.c_str());
    {
        std::lock_guard lock(failureMutex_);
        diskFailure_ = System::fromAnsi(error.what());
    }
    diskStopped_ = true;
    cancel();  // a plug-in writer, which gets an empty frame instead, stops at its next check
    throw error;
}

std::shared_ptr<Media::ImageBuffer> OutputFile::getVideo(int frame, uint32_t format, int flag) {
    if (!source_) return nullptr;
    checkDiskSpace();
    auto image = source_->getVideo(clampFrame(frame), format, flag);
    if (!image) {
        if (std::wstring failure = source_->failure(); !failure.empty())
            throw System::makeFormatException("Plugin::OutputFile::getVideo", "rendering failed.", L"%s",
                                              failure.c_str());
    }
    return image;
}

void OutputFile::run() {
    const std::wstring destination = System::FileName::expanded(path);
    const bool partial = writesOneFile();
    if (partial) writePath = destination + kPartialSuffix;
    std::wstring failure;
    try {
        if (!save()) failure = L"no frame was delivered.";
    } catch (const std::exception& e) {
        failure = System::fromAnsi(e.what());
    }
    if (failure.empty() && diskStopped_) {
        std::lock_guard lock(failureMutex_);
        failure = diskFailure_;
    }
    if (partial && GetFileAttributesW(writePath.c_str()) != INVALID_FILE_ATTRIBUTES) {
        // A finished export, or what a failed writer made whole, is never deleted: when it cannot
        // take the destination's place it stays under its own name.
        const bool whole = failure.empty() || keepWritten_;
        const bool finished = failure.empty();
        bool moved = false;
        // A file made read-only while the export ran stays: the system may replace it all the same.
        const DWORD attributes = GetFileAttributesW(destination.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            failure += (failure.empty() ? L"" : L"\n") + std::wstring(L"the output file is read-only: ") + destination;
        else if (whole) {
            moved = MoveFileExW(writePath.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING);
            if (!moved)
                failure += (failure.empty() ? L"" : L"\n") +
                           System::fromAnsi(System::makeLastErrorException("MoveFileExW", "Plugin::OutputFile::run").what()) +
                           L"\n" + destination;
        }
        if (whole && !moved)
            failure += (finished ? L"\nthe finished export is kept: " : L"\nthe file written so far is kept: ") + writePath;
        else if (keepWritten_)
            failure += L"\nthe file written so far is kept: " + destination;
        if (!whole) DeleteFileW(writePath.c_str());
        // The user chose the destination; a whole file that could not be moved keeps its own name.
        if (moved || !whole) System::replaceAll(failure, writePath, destination);
    }
    if (failure.empty()) return;
    System::Log::errorW("Plugin::OutputFile::save", L"export file failed : %s\n%s", path.c_str(), failure.c_str());
    std::lock_guard lock(failureMutex_);
    failure_ = std::move(failure);
}

OutputFile::Targets OutputFile::targets() const {
    Targets targets;
    targets.file = System::FileName::expanded(path);
    if (writesOneFile()) targets.partial = targets.file + kPartialSuffix;
    return targets;
}

std::wstring OutputFile::failureText() const {
    std::lock_guard lock(failureMutex_);
    return failure_;
}

std::shared_ptr<OutputAudioBlock> OutputFile::getAudio(int frame, int formatTag) {
    return source_ ? source_->getAudio(clampFrame(frame), formatTag) : nullptr;
}

namespace {
// Negative sizes count as 1 too: taken as unsigned they would make the cache unbounded.
int cacheSizeOf(int n) { return n < 2 ? 1 : n; }
}  // namespace

void OutputFile::setVideoCacheSize(int n) {
    videoCacheSize = cacheSizeOf(n);
    if (source_) source_->setVideoCacheSize(videoCacheSize);
}

void OutputFile::setAudioCacheSize(int n) {
    audioCacheSize = cacheSizeOf(n);
    if (source_) source_->setAudioCacheSize(audioCacheSize);
}

void OutputFile::setProgress(int done, int total) {
    progress.framesDone = done;
    progress.frameTotal = total;
}

std::wstring OutputFile::getProgressText(uint64_t now) const {
    int done = progress.framesDone, total = progress.frameTotal;
    float ratio = total ? float(done) / float(total) : 0.0f;
    uint64_t elapsed = now - progress.startTime;
    wchar_t text[256];
    if (elapsed > 14999 && done > 14) {
        wchar_t remaining[16];
        System::formatTimeSeconds(remaining, double(total - done) * double(elapsed) / (double(done) * 1000.0));
        double rate = double(done) * 1000.0 / double(elapsed);
        swprintf(text, 256, L"%3.2f%% (%d/%d) | RemainingTime %ls (%1.2ffps)", ratio * 100.0, done, total, remaining,
                 rate);
    } else {
        swprintf(text, 256, L"%3.2f%% (%d/%d)", ratio * 100.0, done, total);
    }
    return text;
}

void OutputFile::updateProgress() {
    int done = progress.framesDone, total = progress.frameTotal;
    System::UserInterface::setProgress(L"ファイル出力中", getProgressText(GetTickCount64()).c_str(),
                                      total ? double(float(done) / float(total)) : 0.0);
}

// ---- export frames through the pre-load caches ----

namespace {

// Frame c from the cache, with the frames after it up to last queued. A stored frame is marked
// used before the frames ahead are queued: one that renders at once must push out an older
// frame, not the one being written (which would then render again).
template <class Cache, class MakeLoader>
auto takeLoadingAhead(Cache& cache, int c, int last, const MakeLoader& loader) {
    auto stored = cache.find(c);
    for (int f = stored ? c + 1 : c; f <= last; ++f) cache.preLoad(f, loader(f));
    return stored ? stored : cache.get(c, loader(c));
}

}  // namespace

OutputCacheSource::OutputCacheSource(OutputImageCache& images, OutputAudioCache& audio,
                                     std::shared_ptr<ExportRenderer> renderer, int lastFrame, int width, int height)
    : images_(images), audio_(audio), renderer_(std::move(renderer)), lastFrame_(std::max(0, lastFrame)),
      width_(width), height_(height) {
    images_.clear();
    audio_.clear();
    images_.setLimit(1);
    audio_.setLimit(1);
}

void OutputCacheSource::setVideoCacheSize(int n) {
    videoCacheSize_ = n;
    images_.setLimit(uint64_t(n));
}

void OutputCacheSource::setAudioCacheSize(int n) {
    audioCacheSize_ = n;
    audio_.setLimit(uint64_t(n));
}

void OutputCacheSource::useVideoForm(uint32_t format, int flag) {
    const int64_t form = int64_t(format) << 1 | (flag != 0);
    if (form == videoForm_) return;
    if (videoForm_ >= 0) {
        images_.waitLoads();
        if (frameReadBack_) frameReadBack_->waitAll();  // frames handed to the read-back arrive first
        images_.clear();
    }
    videoForm_ = form;
}

void OutputCacheSource::useAudioForm(int formatTag) {
    if (formatTag == audioForm_) return;
    if (audioForm_ >= 0) {
        audio_.waitLoads();
        audio_.clear();
    }
    audioForm_ = formatTag;
}

std::shared_ptr<Media::ImageBuffer> OutputCacheSource::getVideo(int frame, uint32_t format, int flag) {
    int c = std::clamp(frame, 0, lastFrame_);
    if (cancelled_) return images_.get(c);  // only what is rendered or on its way
    useVideoForm(format, flag);
    int e = std::min({lastFrame_, int(lastExportFrame_), c + videoCacheSize_ / 2});
    auto loader = [this, format, flag](int f) { return [this, f, format, flag] { loadVideo(f, format, flag); }; };
    return takeLoadingAhead(images_, c, e, loader);
}

std::shared_ptr<OutputAudioBlock> OutputCacheSource::getAudio(int frame, int formatTag) {
    int c = std::clamp(frame, 0, lastFrame_);
    useAudioForm(formatTag);
    int e = std::min({lastFrame_, int(lastExportFrame_), c + audioCacheSize_ / 2});
    auto loader = [this, formatTag](int f) { return [this, f, formatTag] { loadAudio(f, formatTag); }; };
    return takeLoadingAhead(audio_, c, e, loader);
}

std::wstring OutputCacheSource::failure() const {
    if (std::wstring failure = renderer_ ? renderer_->failure() : std::wstring(); !failure.empty()) return failure;
    std::lock_guard lock(failureMutex_);
    return readBackFailure_;
}

// On the image cache's worker: the render's completion stores the frame and wakes its waiters.
// Frames of 8-bit formats go through the read-back ring: the completion only queues the copy,
// and the next frame renders while the read-back thread maps this one and stores it.
void OutputCacheSource::finish() {
    if (frameReadBack_) frameReadBack_->waitAll();
}

void OutputCacheSource::loadVideo(int frame, uint32_t format, int flag) {
    if (!renderer_ || cancelled_) return;
    lastStarted_ = std::max(int(lastStarted_), frame);
    if (!Media::FrameReadBack::handles(format)) {
        renderer_->requestVideo(frame, [this, format, flag](int f, Media::RenderBuffer& buffer) {
            images_.put(f, convertFrame(buffer, format, flag), 1);
        });
        renderer_->waitVideo();
        return;
    }
    if (!frameReadBack_) frameReadBack_ = std::make_unique<Media::FrameReadBack>();
    renderer_->requestVideo(frame, [this, format, flag](int f, Media::RenderBuffer& buffer) {
        auto deliver = [this, f](std::shared_ptr<Media::ImageBuffer> image, const std::wstring& failure) {
            if (image) return images_.put(f, std::move(image), 1);
            {
                std::lock_guard lock(failureMutex_);
                if (readBackFailure_.empty()) readBackFailure_ = failure;
            }
            images_.abandon(f);  // the writer wakes with nothing and reports the failure
        };
        images_.handOff(f);
        try {
            frameReadBack_->queue(outputSized(buffer), format, flag != 0, deliver);
        } catch (const std::exception& e) {
            deliver(nullptr, System::fromAnsi(e.what()));
        }
    });
    renderer_->waitVideo();
}

void OutputCacheSource::loadAudio(int frame, int formatTag) {
    if (!renderer_) return;
    renderer_->requestAudio(frame, [this, formatTag](int f, Media::AudioBuffer& samples) {
        audio_.put(f, convertAudio(samples, formatTag), 1);
    });
    renderer_->waitAudio();
}

Media::RenderBuffer& OutputCacheSource::outputSized(Media::RenderBuffer& frame) {
    if (int(frame.width) == width_ && int(frame.height) == height_) return frame;
    if (!scaled_ || scaled_->format != frame.format) {
        scaled_ = std::make_unique<Media::RenderBuffer>(frame.format);
        scaled_->createTexture2D(uint32_t(width_), uint32_t(height_));
    }
    scaled_->copyScaled(frame);
    return *scaled_;
}

std::shared_ptr<Media::ImageBuffer> OutputCacheSource::convertFrame(Media::RenderBuffer& frame, uint32_t format,
                                                                    int flag) {
    return outputSized(frame).convertToImageBuffer(format, flag != 0, readBack_);
}

std::shared_ptr<OutputAudioBlock> OutputCacheSource::convertAudio(const Media::AudioBuffer& samples, int formatTag) {
    auto block = std::make_shared<OutputAudioBlock>();
    block->formatTag = formatTag == 1 ? 1 : 3;
    block->bitsPerSample = formatTag == 1 ? 16 : 32;
    block->channels = 2;
    block->bytesPerSample = block->channels * block->bitsPerSample / 8;
    Media::RawAudioBuffer raw;
    raw.format = int32_t(block->formatTag);
    raw.bit = int32_t(block->bitsPerSample);
    raw.channel = 2;
    raw.blockAlign = int32_t(block->bytesPerSample);
    samples.convertTo(raw);
    block->sampleCount = uint32_t(raw.sampleNum);
    block->data.allocMemory(raw.data.size);
    if (raw.data.size) std::memcpy(block->data.pointer, raw.data.pointer, raw.data.size);
    return block;
}

}  // namespace Plugin
