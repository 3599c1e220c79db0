#pragma once
// One frame of a scene rendered by the video worker as a one-shot task, waited for and read back.
#include <cstdint>
#include <vector>

#include "media/GpuFixture.h"
#include "media/RenderBuffer.h"
#include "render/RenderVideoWorker.h"

namespace Test {

inline std::vector<Float4> renderFrame(Render::RenderVideoWorker& worker, int32_t sceneId, int32_t frame) {
    std::vector<Float4> pixels;
    worker.requestRenderingFrame(Render::RenderTaskType::OneShot, sceneId, frame,
                                 [&](int32_t, Media::RenderBuffer& buffer, Anchor::AnchorList&) {
                                     pixels = readBack(buffer.texture.Get());
                                 });
    worker.frameWorker.waitAll();
    return pixels;
}

}  // namespace Test
