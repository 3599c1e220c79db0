#pragma once
// Read-backs of rendered frames that keep the render thread off the device's queue: a frame is
// converted and copied on the device into one slot of a small ring of staging textures, and a
// read-back thread of its own maps the slot once the device has finished it, copies it into a
// pooled image and hands that on. Only the oldest frame in flight is ever waited for.
#include <d3d11.h>
#include <wrl/client.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/WorkerThread.h"
#include "media/RenderBuffer.h"
#include "media/Shader.h"

namespace Media {

class ImageBuffer;

class FrameReadBack {
public:
    // Gets the image, or empty and the reason when the read-back failed (read-back thread).
    using Deliver = std::function<void(std::shared_ptr<ImageBuffer> image, const std::wstring& failure)>;

    // slots: frames that may be in flight between the device and the read-back thread.
    explicit FrameReadBack(size_t slots = 3);
    ~FrameReadBack();
    FrameReadBack(const FrameReadBack&) = delete;
    FrameReadBack& operator=(const FrameReadBack&) = delete;

    // Whether frames of this format go through the ring (packed 24-bit DIB rows, 8-bit RGBA).
    static bool handles(uint32_t format);
    // Converts the frame on the device and queues its read-back (the render thread; waits only
    // while every slot is in flight). Without a context usable from two threads the read-back
    // runs at once and deliver is called before this returns.
    void queue(RenderBuffer& frame, uint32_t format, bool unpremultiply, Deliver deliver);
    // Returns once every queued read-back has been delivered.
    void waitAll();

private:
    struct Slot {
        Microsoft::WRL::ComPtr<ID3D11Texture2D> staging;
        Microsoft::WRL::ComPtr<ID3D11Query> done;
        uint32_t width = 0, height = 0, format = 0;
        bool busy = false;
    };

    Slot& acquireSlot();
    void prepareSlot(Slot& slot, uint32_t width, uint32_t height, uint32_t format);
    RenderBuffer& convert(RenderBuffer& frame, uint32_t format, bool unpremultiply);
    void read(Slot& slot, uint32_t format, uint32_t width, uint32_t height, const Deliver& deliver);
    void release(Slot& slot);

    std::vector<Slot> slots_;
    size_t next_ = 0;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::unique_ptr<RenderBuffer> target_;
    PixelShader packBgr24_;
    ReadBackBuffers images_;
    bool threaded_;
    Worker::WorkerThread reader_{"FrameReadBack"};
};

}  // namespace Media
