#pragma once
// A clipping run of the section walk: objects with the clipping flag are drawn into a mask
// instead of the frame, and what the following objects draw until the run's end layer stays only
// where the mask covers it; the frame as it was before the run (the backdrop) shows elsewhere.
#include <cstdint>
#include <memory>

namespace Media {
class RenderBuffer;
class ResourceBuffer;
}  // namespace Media

namespace Render {

struct ClippingRun {
    std::shared_ptr<Media::RenderBuffer> maskBuffer;  // none while no run is open
    // The frame before the run; filled by the run's start task on the object thread.
    std::shared_ptr<std::unique_ptr<Media::ResourceBuffer>> backdrop;
    int32_t endLayer = 0;  // the last layer the run covers; 0 until an object fixes it
    bool isOpen() const { return maskBuffer != nullptr; }
};

}  // namespace Render
