/*
 * Copies a rendered frame from the GPU into an image in memory and records which rows changed
 * since the previous capture. captureFrame resolves a multisampled buffer first, then draws it at
 * full size or shrunk into an 8-bit target, and readTarget brings that target back through a
 * staging buffer. Targets and staging are kept between frames and rebuilt when size or format
 * changes. The image, its sizes, the changed range and the serials are written under the mutex.
 */
#include "media/FrameCapture.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "media/ResourceBuffer.h"
#include "media/ResourceService.h"
#include "media/Shader.h"
#include "media/ShaderSet.h"
#include "media/shader/ShrinkArea.h"

namespace Media {

// Defined here because the types the buffers own are complete in this place.
FrameCapture::Buffers::~Buffers() = default;

void FrameCapture::captureFrame(RenderBuffer& buffer, uint32_t shownWidth, uint32_t shownHeight) {
    // Shrinking needs both sides smaller: 1920x1080 shown at 1280x1080 is captured at full size,
    // as is a shown size of 0.
    const bool shrinking = shownWidth > 0 && shownHeight > 0 && shownWidth < buffer.width && shownHeight < buffer.height;
    if (buffer.sampleDesc.Count == 1 && !shrinking) {
        copyFrame(buffer.createShaderResourceView(), buffer.width, buffer.height);
        return;
    }
    // Null means that the shrink pass samples the buffer directly; it is set only when a resolve
    // was needed, since the pass reads a single-sampled texture.
    ResourceBuffer* source = nullptr;
    if (buffer.sampleDesc.Count != 1) {
        auto& resolved = buffers->resolved;
        if (!resolved || resolved->width != buffer.width || resolved->height != buffer.height ||
            resolved->format != buffer.format) {
            resolved = std::make_unique<ResourceBuffer>(buffer.width, buffer.height, buffer.format);
        }
        buffer.Direct3D->context->ResolveSubresource(resolved->texture.Get(), 0, buffer.texture.Get(), 0,
                                                     DXGI_FORMAT(buffer.format));
        if (!resolved->shaderResourceView) resolved->createShaderResourceView();
        if (!shrinking) {
            copyFrame(resolved->shaderResourceView.Get(), buffer.width, buffer.height);
            return;
        }
        source = resolved.get();
    }
    // One area pass into the 8-bit target: the colours are averaged before they are rounded.
    auto& shrink = buffers->shrink;
    if (!shrink) {
        shrink = std::make_unique<PixelShader>();
        shrink->loadFromMemory(kShaderShrinkArea, sizeof kShaderShrinkArea);
    }
    const struct {
        float ratio[2];
        int32_t limit[2];
    } constants{{float(buffer.width) / float(shownWidth), float(buffer.height) / float(shownHeight)},
                {int32_t(buffer.width) - 1, int32_t(buffer.height) - 1}};
    auto& set = *Resource::ResourceService::Get().shaderSet;
    set.setConstants16(&constants);
    buffer.Direct3D->context->PSSetConstantBuffers(0, 1, set.constants16.buffer.GetAddressOf());
    auto& samplers = Resource::ResourceService::Get().samplerStateList;
    buffer.Direct3D->bindPixelSampler0(samplers.get(1));  // linear, clamped
    shrink->draw(targetOfSize(shownWidth, shownHeight, DXGI_FORMAT_B8G8R8A8_UNORM),
                 source ? source->shaderResourceView.Get() : buffer.createShaderResourceView(), nullptr);
    // Puts sampler 0 back in the slot, so that later draws do not inherit the one bound for this
    // pass.
    buffer.Direct3D->bindPixelSampler0(samplers.get(0));
    // The full buffer size is passed along because the target now has only the shown size.
    readTarget(buffer.width, buffer.height);
}

// The reference stays valid until a call with another size or format replaces the target, and
// readTarget reads whichever target was set last.
RenderBuffer& FrameCapture::targetOfSize(uint32_t width, uint32_t height, uint32_t format) {
    auto& target = buffers->readBack.target;
    if (!target || target->width != width || target->height != height || target->format != format) {
        target = std::make_unique<RenderBuffer>(format);
        target->createTexture2D(width, height);
    }
    return *target;
}

void FrameCapture::copyFrame(ID3D11ShaderResourceView* view, uint32_t width, uint32_t height) {
    Resource::ResourceService::Get().shaderSet->copy.draw(targetOfSize(width, height, DXGI_FORMAT_R8G8B8A8_UNORM), view,
                                                          nullptr);
    readTarget(width, height);
}

void FrameCapture::readTarget(uint32_t fullWidth, uint32_t fullHeight) {
    ReadBackBuffers& kept = buffers->readBack;
    RenderBuffer& target = *kept.target;
    const uint32_t width = target.width, height = target.height, format = target.format;
    if (!kept.staging || kept.stagingWidth != width || kept.stagingHeight != height || kept.stagingFormat != format) {
        kept.staging = std::make_unique<CpuAccessBuffer>(width, height, DXGI_FORMAT(format));
        kept.stagingWidth = width, kept.stagingHeight = height, kept.stagingFormat = format;
    }
    target.Direct3D->context->CopyResource(kept.staging->texture.Get(), target.texture.Get());
    CpuAccessBuffer::MappedScope mapped(*kept.staging);
    // The lock comes after the copy and the map, so a thread waiting for the image is not held up
    // by them.
    std::lock_guard lock(mutex);
    const uint32_t pitch = mapped.mapped.RowPitch;
    // Has to be worked out before image takes the new format and size. A change between the
    // full-size RGBA and the shrunk BGRA target also counts as a new shape.
    const bool sameShape = serial != 0 && image.data.pointer && image.format == format && image.width == width &&
                           image.height == height && image.pitch == pitch;
    image.format = format;
    image.allocate(width, height, pitch);
    frameWidth = fullWidth, frameHeight = fullHeight;
    const auto* source = static_cast<const uint8_t*>(mapped.mapped.pData);
    if (!sameShape) {
        std::memcpy(image.data.pointer, source, size_t(height) * pitch);
        changedTop = 0, changedBottom = height;
    } else {
        // Only the rows that differ are copied and reported: a small edit then moves little.
        const size_t rowBytes = size_t(width) * 4;
        // Starts as an empty, inverted range that the first differing row turns right. If rows 10
        // and 40 differ, the result is 10 to 41, with the end exclusive and the unchanged rows
        // between included; if none differs, both become 0.
        changedTop = height, changedBottom = 0;
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* from = source + size_t(y) * pitch;
            // Compares pixels only, 4 bytes each in both target formats, because the padding up to
            // the pitch may hold anything.
            if (std::memcmp(image.row(y), from, rowBytes) == 0) continue;
            std::memcpy(image.row(y), from, rowBytes);
            changedTop = std::min(changedTop, y);
            changedBottom = y + 1;
        }
        if (changedTop >= changedBottom) changedTop = changedBottom = 0;
    }
    // The counter is shared by all captures, so a serial names one frame of one capture, and
    // counting from 1 keeps 0 free for no frame yet. The changed range holds relative to
    // previousSerial; whoever has an older frame needs the whole image.
    static std::atomic<uint64_t> serials{0};
    previousSerial = serial;
    serial = ++serials;
}

}  // namespace Media
