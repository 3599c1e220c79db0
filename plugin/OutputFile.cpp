#include "plugin/OutputFile.h"

#include <algorithm>
#include <cmath>

namespace Plugin {

OutputDibBuffer& OutputDibBuffer::get() {
    static OutputDibBuffer buffer;
    return buffer;
}

OutputFile::OutputFile(std::wstring path_, bool completionNotice_, const OutputSceneInfo& scene,
                       std::shared_ptr<OutputFrameSource> source)
    : path(std::move(path_)), completionNotice(completionNotice_), source_(std::move(source)) {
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
    double samplesPerFrame = double(audioRate) * scale / rate;
    audioStart = std::llround(samplesPerFrame * firstFrame);
    audioCount = scene.outputAudio ? std::llround(samplesPerFrame * frameCount) : 0;
}

int OutputFile::clampFrame(int frame) const { return std::clamp(frame, 0, std::max(0, lastSceneFrame)); }

std::shared_ptr<Media::ImageBuffer> OutputFile::getVideo(int frame, uint32_t format, int flag) {
    return source_ ? source_->getVideo(clampFrame(frame), format, flag) : nullptr;
}

std::shared_ptr<OutputAudioBlock> OutputFile::getAudio(int frame, int formatTag) {
    return source_ ? source_->getAudio(clampFrame(frame), formatTag) : nullptr;
}

void OutputFile::setProgress(int done, int total) {
    progress.framesDone = done;
    progress.frameTotal = total;
}

}  // namespace Plugin
