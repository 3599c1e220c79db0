/*
 * Reads frames back in two halves that meet at a ring slot. On the render side, queue converts the
 * frame unless the CPU is to pack it, claims a slot, copies the texture into it and ends an event
 * query behind the copy. On the other side, read polls that query, maps the slot, copies the rows
 * out, frees the slot and then calls deliver. The mutex guards only the slots' turns and busy
 * flags, not the conversion target, so calls of queue must not overlap.
 */
#include "media/FrameReadBack.h"

#include <cstring>

#include "core/Exception.h"
#include "core/Text.h"
#include "media/Direct3DService.h"
#include "media/HalfToBgr24.h"
#include "media/ImageBuffer.h"
#include "media/shader/PackBgr24.h"

namespace Media {
namespace {

constexpr const char* kPlace = "Media::FrameReadBack";

void check(HRESULT hr, const char* call) {
    if (FAILED(hr)) throw System::makeHResultException(call, kPlace, hr);
}

// Bytes of one bottom-up 24-bit DIB row.
uint32_t dibRowBytes(uint32_t width) { return (width * 3 + 3) & ~3u; }

// Frames in the half-float effect format are read back as they are and packed into DIB rows on
// the read-back thread: on a software device the packing pass cost more than the whole copy.
bool packedOnCpu(const RenderBuffer& frame, uint32_t format) {
    // CopyResource needs equal sample counts and a staging texture has one sample, so a
    // multisampled half-float frame still takes the conversion pass.
    return format == kFormatBgr24Dib && frame.format == DXGI_FORMAT_R16G16B16A16_FLOAT && frame.sampleDesc.Count == 1;
}

}  // namespace

// The ring has at least one slot and is not resized later, so the slot references held by queued
// tasks stay valid.
FrameReadBack::FrameReadBack(size_t slots)
    : slots_(slots < 1 ? 1 : slots), threaded_(Direct3DService::Get().multithreadProtected) {
    packBgr24_.loadFromMemory(kShaderPackBgr24, sizeof kShaderPackBgr24);
}

// Queued tasks use this object and its slots, so they must finish before the members go.
FrameReadBack::~FrameReadBack() { reader_.waitAll(); }

bool FrameReadBack::handles(uint32_t format) {
    return format == kFormatBgr24Dib || format == DXGI_FORMAT_R8G8B8A8_UNORM || format == DXGI_FORMAT_B8G8R8A8_UNORM ||
           format == DXGI_FORMAT_B8G8R8X8_UNORM;
}

FrameReadBack::Slot& FrameReadBack::acquireSlot() {
    std::unique_lock lock(mutex_);
    // Slots are used in turn, so the one asked for next is always the oldest in flight.
    Slot& slot = slots_[next_];
    // With three slots the turns go 0, 1, 2, 0: a fourth frame waits here until the first has been
    // read.
    freed_.wait(lock, [&] { return !slot.busy; });
    slot.busy = true;
    next_ = (next_ + 1) % slots_.size();
    return slot;
}

void FrameReadBack::release(Slot& slot) {
    {
        std::lock_guard lock(mutex_);
        slot.busy = false;
    }
    freed_.notify_all();
}

void FrameReadBack::prepareSlot(Slot& slot, uint32_t width, uint32_t height, uint32_t format) {
    if (slot.staging && slot.width == width && slot.height == height && slot.format == format) return;
    auto& device = Direct3DService::Get().device;
    D3D11_TEXTURE2D_DESC desc{width, height, 1, 1, DXGI_FORMAT(format), {1, 0}, D3D11_USAGE_STAGING, 0,
                              D3D11_CPU_ACCESS_READ, 0};
    // Dropping the old texture first means a failed creation leaves staging null, so the early
    // return above cannot take the slot for a ready one.
    slot.staging.Reset();
    check(device->CreateTexture2D(&desc, nullptr, &slot.staging), "device->CreateTexture2D");
    if (!slot.done) {
        D3D11_QUERY_DESC query{D3D11_QUERY_EVENT, 0};
        check(device->CreateQuery(&query, &slot.done), "device->CreateQuery");
    }
    slot.width = width, slot.height = height, slot.format = format;
}

// The conversion target: packed DIB rows are four bytes to a texel of an RGBA target.
RenderBuffer& FrameReadBack::convert(RenderBuffer& frame, uint32_t format, bool unpremultiply) {
    const bool packed = format == kFormatBgr24Dib;
    const uint32_t targetFormat = packed ? uint32_t(DXGI_FORMAT_R8G8B8A8_UNORM) : format;
    // A DIB row of 5 pixels is 15 bytes, padded to 16, so its target is 4 texels wide.
    const uint32_t width = packed ? dibRowBytes(frame.width) / 4 : frame.width;
    // One target can serve successive frames because the device keeps the order of commands: a
    // frame's copy into its slot comes before the next conversion.
    if (!target_ || target_->format != targetFormat || target_->width != width || target_->height != frame.height) {
        target_ = std::make_unique<RenderBuffer>(targetFormat);
        target_->createTexture2D(width, frame.height);
    }
    if (packed)
        packBgr24_.draw(*target_, frame.createShaderResourceView(), nullptr);
    else
        frame.drawConverted(*target_, unpremultiply);
    return *target_;
}

void FrameReadBack::queue(RenderBuffer& frame, uint32_t format, bool unpremultiply, Deliver deliver) {
    if (!handles(format))
        throw System::makeFormatException(kPlace, "image format not supported.", L"dxgi format = %d", int(format));
    frame.settleClear();
    RenderBuffer& converted = packedOnCpu(frame, format) ? frame : convert(frame, format, unpremultiply);
    Slot& slot = acquireSlot();
    // The frame's own size travels with the task, because the staging texture of a row-packed
    // frame is narrower than the frame.
    const uint32_t width = frame.width, height = frame.height;
    try {
        prepareSlot(slot, converted.width, converted.height, converted.format);
        auto& context = Direct3DService::Get().context;
        context->CopyResource(slot.staging.Get(), converted.texture.Get());
        // The event follows the copy, so it signals only once the staging texture is filled; the
        // flush submits both, which might otherwise sit unsent while the reader polls.
        context->End(slot.done.Get());
        context->Flush();
    } catch (...) {
        // A slot left busy would block acquireSlot for good when its turn came round.
        release(slot);
        throw;
    }
    if (!threaded_) return read(slot, format, width, height, deliver);
    reader_.addTaskCopy(0, [this, &slot, format, width, height, deliver = std::move(deliver)] {
        read(slot, format, width, height, deliver);
    });
}

// Waits for the device without holding the context, then maps, copies and frees the slot.
void FrameReadBack::read(Slot& slot, uint32_t format, uint32_t width, uint32_t height, const Deliver& deliver) {
    std::shared_ptr<ImageBuffer> image;
    std::wstring failure;
    try {
        auto& context = Direct3DService::Get().context;
        while (context->GetData(slot.done.Get(), nullptr, 0, 0) == S_FALSE) Sleep(1);
        D3D11_MAPPED_SUBRESOURCE mapped{};
        check(context->Map(slot.staging.Get(), 0, D3D11_MAP_READ, 0, &mapped), "context->Map");
        const uint32_t rowBytes = format == kFormatBgr24Dib ? dibRowBytes(width) : width * 4;
        // Other formats take over the mapped pitch, which lets the whole image go in one memcpy.
        // DIB rows must keep their exact length: for 5 pixels and a mapped pitch of 64, the 16
        // bytes of each row are copied separately.
        const uint32_t pitch = format == kFormatBgr24Dib ? rowBytes : mapped.RowPitch;
        image = images_.takeImage(format, width, height, pitch);
        const auto* source = static_cast<const uint8_t*>(mapped.pData);
        if (slot.format == DXGI_FORMAT_R16G16B16A16_FLOAT)
            halfRowsToBgr24Dib(source, mapped.RowPitch, width, height, image->data.pointer, pitch);
        else if (mapped.RowPitch == pitch)
            std::memcpy(image->data.pointer, source, size_t(height) * pitch);
        else
            for (uint32_t y = 0; y < height; ++y)
                std::memcpy(image->row(y), source + size_t(y) * mapped.RowPitch, rowBytes);
        context->Unmap(slot.staging.Get(), 0);
    } catch (const std::exception& e) {
        image.reset();
        failure = System::fromAnsi(e.what());
    }
    // Freed before deliver runs, so a slow receiver does not keep this slot from the render
    // thread.
    release(slot);
    deliver(std::move(image), failure);
}

void FrameReadBack::waitAll() { reader_.waitAll(); }

}  // namespace Media
