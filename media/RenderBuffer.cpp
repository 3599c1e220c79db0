/*
 * Wraps a Direct3D 11 texture that can be drawn to, together with the views, side buffers and CPU
 * copies derived from it. createTexture2D has to come first, because the views are made from its
 * texture on demand and then kept until the size changes. A clear may be owed rather than done, so
 * the methods that read the frame settle it before they touch the texture. Read-backs go through a
 * staging texture, after a shader pass when another pixel format is wanted, and ReadBackBuffers
 * lets repeated read-backs reuse the target, the staging texture and the images.
 */
#include "media/RenderBuffer.h"

#include <cstring>
#include <mutex>

#include "core/Exception.h"
#include "media/ImageBuffer.h"
#include "media/ResourceService.h"

namespace Media {
namespace {

// Only failing codes throw; success codes other than S_OK pass. The call and place texts go into
// the exception, so each caller names itself.
void check(HRESULT hr, const char* call, const char* place) {
    if (FAILED(hr)) throw System::makeHResultException(call, place, hr);
}

Resource::ShaderSet& shaderSet() { return *Resource::ResourceService::Get().shaderSet; }

}  // namespace

RenderBuffer::RenderBuffer(uint32_t f, DXGI_SAMPLE_DESC samples)
    : Direct3D(&Direct3DService::Get()), format(f), sampleDesc(samples) {}

RenderBuffer::~RenderBuffer() { releaseViews(); }

// Each view holds its own reference to the texture, so the GPU memory can go only after the views
// are released too. Emptying them also makes the on-demand creators build new views for the next
// texture instead of returning views of the old one.
void RenderBuffer::releaseViews() {
    unorderedAccessView.Reset();
    shaderResourceView.Reset();
    renderTargetView.Reset();
    texture.Reset();
}

// Calling this each frame is cheap, since an unchanged size returns at once and keeps the pixels.
// Shadow buffers survive a resize because their size comes from shadowBufferSize, and the blend
// copy is compared with the new size when it is next used.
void RenderBuffer::createTexture2D(uint32_t w, uint32_t h) {
    if (w == width && h == height) return;
    releaseViews();
    // The camera's side buffers follow the frame's size: they are made again at the next use.
    depthBuffer.reset(), transparentBuffer.reset(), transparentDepthBuffer.reset(), normalBuffer.reset(),
        normalTransparentBuffer.reset();
    // The size is recorded only with its texture: an empty or failed one leaves the buffer empty,
    // so the next call for the same size tries again.
    width = height = 0;
    if (w == 0 || h == 0) return;
    UINT bind = D3D11_BIND_RENDER_TARGET;
    // Direct3D refuses a view whose bind flag the texture lacks. A multisampled frame is therefore
    // a render target only and must be resolved before a shader reads it, and unordered access
    // works only for one sample in the device's pixelFormat.
    if (sampleDesc.Count == 1) {
        bind |= D3D11_BIND_SHADER_RESOURCE;
        if (format == Direct3D->pixelFormat) bind |= D3D11_BIND_UNORDERED_ACCESS;
    }
    D3D11_TEXTURE2D_DESC desc{w, h, 1, 1, DXGI_FORMAT(format), sampleDesc, D3D11_USAGE_DEFAULT, bind, 0, 0};
    check(Direct3D->device->CreateTexture2D(&desc, nullptr, &texture), "Direct3D.device->CreateTexture2D",
          "Media::RenderBuffer::createTexture2D");
    width = w;
    height = h;
}

void RenderBuffer::createRenderTargetView() {
    renderTargetView.Reset();
    D3D11_RENDER_TARGET_VIEW_DESC desc{};
    desc.Format = DXGI_FORMAT(format);
    desc.ViewDimension = sampleDesc.Count == 1 ? D3D11_RTV_DIMENSION_TEXTURE2D : D3D11_RTV_DIMENSION_TEXTURE2DMS;
    check(Direct3D->device->CreateRenderTargetView(texture.Get(), &desc, &renderTargetView),
          "Direct3D.device->CreateRenderTargetView", "Media::RenderBuffer::createRenderTargetView");
}

void RenderBuffer::clear(float r, float g, float b, float a) {
    // An explicit clear replaces one still owed, so the flag drops first; otherwise a later reader
    // would wipe what was drawn since. On an empty buffer the owed clear is simply forgotten.
    clearPending = false;
    if (!texture) return;
    if (!renderTargetView) createRenderTargetView();
    const float color[4] = {r, g, b, a};
    Direct3D->context->ClearRenderTargetView(renderTargetView.Get(), color);
}

// Carries out an owed clear to transparent black. With nothing owed it costs one test, so callers
// may settle repeatedly, as convertToImageBuffer does through createShaderResourceView.
void RenderBuffer::settleClear() {
    if (!clearPending) return;
    clearPending = false;
    clear(0, 0, 0, 0);
}

ID3D11ShaderResourceView* RenderBuffer::createShaderResourceView() {
    settleClear();  // whoever asks for the view reads the frame
    if (shaderResourceView) return shaderResourceView.Get();
    D3D11_SHADER_RESOURCE_VIEW_DESC desc{};
    desc.Format = DXGI_FORMAT(format);
    desc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    desc.Texture2D = {0, 1};
    check(Direct3D->device->CreateShaderResourceView(texture.Get(), &desc, &shaderResourceView),
          "Direct3D.device->CreateShaderResourceView", "Media::RenderBuffer::createShaderResourceView");
    return shaderResourceView.Get();
}

ID3D11UnorderedAccessView* RenderBuffer::createUnorderedAccessView() {
    // Settling comes before the cached view is returned, since a clear can fall due long after the
    // view was made.
    settleClear();
    if (unorderedAccessView) return unorderedAccessView.Get();
    D3D11_UNORDERED_ACCESS_VIEW_DESC desc{};
    desc.Format = DXGI_FORMAT(format);
    desc.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE2D;
    check(Direct3D->device->CreateUnorderedAccessView(texture.Get(), &desc, &unorderedAccessView),
          "Direct3D.device->CreateUnorderedAccessView", "Media::RenderBuffer::createUnorderedAccessView");
    return unorderedAccessView.Get();
}

// ---- side buffers

void RenderBuffer::clearSide(ResourceBuffer& buffer, Side side) {
    // Depth and TransparentDepth start at 0 and Shadow at 1, written through an unordered access
    // view made on first need. The normal buffers get -1 in their fourth channel, which their
    // float format can hold.
    switch (side) {
        case Side::Transparent: buffer.clear(0, 0, 0, 0); break;
        case Side::Normal:
        case Side::NormalTransparent: buffer.clear(0, 0, 0, -1); break;
        default: {
            if (!buffer.unorderedAccessView) buffer.createUnorderedAccessView();
            const float value = side == Side::Shadow ? 1.0f : 0.0f;
            const float values[4] = {value, value, value, value};
            Direct3D->context->ClearUnorderedAccessViewFloat(buffer.unorderedAccessView.Get(), values);
        }
    }
}

// Creates the buffer at its first request and clears it with the same values clearSideBuffers uses
// later, so new and reused buffers start alike. The slot keeps ownership: a frame-sized buffer's
// pointer is dead once createTexture2D changes the size.
ResourceBuffer* RenderBuffer::sideBuffer(std::unique_ptr<ResourceBuffer>& slot, Side side) {
    if (slot) return slot.get();
    uint32_t f = side == Side::Transparent                                  ? format
                 : side == Side::Normal || side == Side::NormalTransparent ? DXGI_FORMAT_R16G16B16A16_FLOAT
                 : side == Side::Shadow                                     ? DXGI_FORMAT_R32G32_FLOAT
                                                                            : DXGI_FORMAT_R32_FLOAT;
    uint32_t size = uint32_t(Direct3D->shadowBufferSize);
    slot.reset();
    slot = side == Side::Shadow ? std::make_unique<ResourceBuffer>(size, size, f)
                                : std::make_unique<ResourceBuffer>(width, height, f);
    clearSide(*slot, side);
    return slot.get();
}

ResourceBuffer* RenderBuffer::getDepthBuffer() { return sideBuffer(depthBuffer, Side::Depth); }
ResourceBuffer* RenderBuffer::getTransparentBuffer() { return sideBuffer(transparentBuffer, Side::Transparent); }
ResourceBuffer* RenderBuffer::getTransparentDepthBuffer() {
    return sideBuffer(transparentDepthBuffer, Side::TransparentDepth);
}
ResourceBuffer* RenderBuffer::getNormalBuffer() { return sideBuffer(normalBuffer, Side::Normal); }
ResourceBuffer* RenderBuffer::getNormalTransparentBuffer() {
    return sideBuffer(normalTransparentBuffer, Side::NormalTransparent);
}
// The index is that of the light in lights; one without a light throws std::out_of_range.
ResourceBuffer* RenderBuffer::getShadowBuffer(size_t index) { return sideBuffer(shadowBuffers.at(index), Side::Shadow); }

// The two lists grow together so that a light and its shadow slot share an index. The slot stays
// empty until getShadowBuffer asks for it, and buffers already handed out stay put when the list
// grows, as it holds only pointers.
void RenderBuffer::addLight(const Light& light) {
    lights.push_back(light);
    shadowBuffers.emplace_back();
}

// Touches only buffers that exist, so an unused side buffer is never allocated here.
void RenderBuffer::clearSideBuffers() {
    const std::pair<std::unique_ptr<ResourceBuffer>*, Side> sides[] = {
        {&depthBuffer, Side::Depth},   {&transparentBuffer, Side::Transparent},
        {&transparentDepthBuffer, Side::TransparentDepth}, {&normalBuffer, Side::Normal},
        {&normalTransparentBuffer, Side::NormalTransparent}};
    for (auto& [slot, side] : sides)
        if (*slot) clearSide(**slot, side);
    for (auto& shadow : shadowBuffers)
        if (shadow) clearSide(*shadow, Side::Shadow);
}

// ---- copies and read-backs

void RenderBuffer::fillCopy(ResourceBuffer& buffer, bool copy) {
    settleClear();
    // A multisampled frame is resolved whatever copy says, because a plain copy cannot change the
    // sample count. For one sample, copy takes the pixels as they are, while the other way draws
    // them through the opaque shader.
    if (sampleDesc.Count != 1)
        Direct3D->context->ResolveSubresource(buffer.texture.Get(), 0, texture.Get(), 0, DXGI_FORMAT(Direct3D->pixelFormat));
    else if (copy)
        Direct3D->context->CopyResource(buffer.texture.Get(), texture.Get());
    else
        shaderSet().opaque.draw(buffer, *this);
}

std::unique_ptr<ResourceBuffer> RenderBuffer::createResourceBuffer(bool copy) {
    if (!texture) return {};
    auto buffer = std::make_unique<ResourceBuffer>(width, height);
    fillCopy(*buffer, copy);
    return buffer;
}

// The copy stays owned by this buffer and is reused while size and format match. With a region,
// only that box is refreshed, at the same position: left 10, top 20, right 50, bottom 60 updates
// 40 by 40 pixels at (10, 20). Pixels outside it may be from an earlier call, so the caller must
// read only inside. An empty box copies nothing, and a multisampled frame is resolved whole.
ResourceBuffer* RenderBuffer::copyForBlend(const D3D11_BOX* region) {
    if (!texture) return nullptr;
    settleClear();
    if (!blendCopy_ || blendCopy_->width != width || blendCopy_->height != height ||
        blendCopy_->format != Direct3D->pixelFormat)
        blendCopy_ = std::make_unique<ResourceBuffer>(width, height);
    if (region && sampleDesc.Count == 1) {
        if (region->right > region->left && region->bottom > region->top)
            Direct3D->context->CopySubresourceRegion(blendCopy_->texture.Get(), 0, region->left, region->top, 0,
                                                     texture.Get(), 0, region);
    } else {
        fillCopy(*blendCopy_, true);
    }
    return blendCopy_.get();
}

std::shared_ptr<ImageBuffer> RenderBuffer::copyToImageBuffer() {
    if (!texture) return ImageBuffer::create(format, 0, 0);
    settleClear();
    CpuAccessBuffer staging(width, height, DXGI_FORMAT(format));
    Direct3D->context->CopyResource(staging.texture.Get(), texture.Get());
    CpuAccessBuffer::MappedScope mapped(staging);
    // The image takes the staging texture's row pitch, padding included, so one memcpy moves all
    // rows.
    auto image = ImageBuffer::create(format, width, height, mapped.mapped.RowPitch);
    std::memcpy(image->data.pointer, mapped.mapped.pData, size_t(height) * mapped.mapped.RowPitch);
    return image;
}

namespace {
// The unpremultiply choice counts only for the two 8-bit formats with alpha; other targets ignore
// it.
PixelShader* conversionShader(uint32_t f, bool unpremultiply) {
    auto& set = shaderSet();
    if (f == DXGI_FORMAT_R8G8B8A8_UNORM || f == DXGI_FORMAT_B8G8R8A8_UNORM)
        return unpremultiply ? &set.unpremultiply : &set.clampPremultiplied;
    if (f == DXGI_FORMAT_B8G8R8X8_UNORM) return &set.opaque;
    return &set.copy;
}
}  // namespace

std::shared_ptr<ImageBuffer> RenderBuffer::convertToImageBuffer(uint32_t f, bool unpremultiply) {
    if (!texture) return ImageBuffer::create(f, 0, 0);
    settleClear();
    // These two formats are left to ResourceConvert and skip the shader pass below.
    if (f == kFormatYUY2 || f == DXGI_FORMAT_R16G16B16A16_SNORM) return ResourceConvert().convert(*this, f);
    RenderBuffer temporary(f);
    temporary.createTexture2D(width, height);
    conversionShader(f, unpremultiply)->draw(temporary, createShaderResourceView(), nullptr);
    return temporary.copyToImageBuffer();
}

// Finished images wait here for reuse, at most kKept of them; a fifth one returned is deleted. The
// mutex is needed because the last owner of an image may let go on another thread.
struct ReadBackBuffers::ImagePool {
    static constexpr size_t kKept = 4;
    std::mutex mutex;
    std::vector<std::unique_ptr<ImageBuffer>> free;
};

ReadBackBuffers::ReadBackBuffers() : pool(std::make_shared<ImagePool>()) {}
ReadBackBuffers::~ReadBackBuffers() = default;

namespace {
std::shared_ptr<ImageBuffer> takeImage(const std::shared_ptr<ReadBackBuffers::ImagePool>& pool, uint32_t format,
                                       uint32_t width, uint32_t height, uint32_t pitch) {
    std::unique_ptr<ImageBuffer> image;
    {
        std::lock_guard lock(pool->mutex);
        if (!pool->free.empty()) {
            image = std::move(pool->free.back());
            pool->free.pop_back();
        }
    }
    if (!image) image = std::make_unique<ImageBuffer>();
    image->format = format;
    image->allocate(width, height, pitch);
    // The deleter holds the pool weakly, so an image may outlive its ReadBackBuffers: it then
    // finds no pool and deletes itself.
    std::weak_ptr<ReadBackBuffers::ImagePool> owner = pool;
    return std::shared_ptr<ImageBuffer>(image.release(), [owner](ImageBuffer* done) {
        if (auto kept = owner.lock()) {
            std::lock_guard lock(kept->mutex);
            if (kept->free.size() < ReadBackBuffers::ImagePool::kKept) {
                kept->free.emplace_back(done);
                return;
            }
        }
        delete done;
    });
}
}  // namespace

std::shared_ptr<ImageBuffer> ReadBackBuffers::takeImage(uint32_t format, uint32_t width, uint32_t height,
                                                        uint32_t pitch) {
    return Media::takeImage(pool, format, width, height, pitch);
}

std::shared_ptr<ImageBuffer> RenderBuffer::convertToImageBuffer(uint32_t f, bool unpremultiply, ReadBackBuffers& reuse) {
    if (!texture) return ImageBuffer::create(f, 0, 0);
    settleClear();
    if (f == kFormatYUY2 || f == DXGI_FORMAT_R16G16B16A16_SNORM) return ResourceConvert().convert(*this, f);
    auto& target = reuse.target;
    // If creating the texture throws, the new target is left with size 0, which matches no frame,
    // so the next call builds it again.
    if (!target || target->format != f || target->width != width || target->height != height) {
        target = std::make_unique<RenderBuffer>(f);
        target->createTexture2D(width, height);
    }
    drawConverted(*target, unpremultiply);
    return target->copyToImageBuffer(reuse);
}

std::shared_ptr<ImageBuffer> RenderBuffer::copyToImageBuffer(ReadBackBuffers& reuse) {
    if (!texture) return ImageBuffer::create(format, 0, 0);
    settleClear();
    // The recorded size and format change only after the new staging texture exists, so a failed
    // creation leaves the old one correctly described.
    if (!reuse.staging || reuse.stagingWidth != width || reuse.stagingHeight != height || reuse.stagingFormat != format) {
        reuse.staging = std::make_unique<CpuAccessBuffer>(width, height, DXGI_FORMAT(format));
        reuse.stagingWidth = width;
        reuse.stagingHeight = height;
        reuse.stagingFormat = format;
    }
    Direct3D->context->CopyResource(reuse.staging->texture.Get(), texture.Get());
    CpuAccessBuffer::MappedScope mapped(*reuse.staging);
    auto image = reuse.takeImage(format, width, height, mapped.mapped.RowPitch);
    std::memcpy(image->data.pointer, mapped.mapped.pData, size_t(height) * mapped.mapped.RowPitch);
    return image;
}

void RenderBuffer::drawConverted(RenderBuffer& target, bool unpremultiply) {
    conversionShader(target.format, unpremultiply)->draw(target, createShaderResourceView(), nullptr);
}

// The destination must hold width * height * 4 bytes. Rows are packed without padding and the
// channel order stays that of the format. A wrong format throws even when the buffer is empty.
void RenderBuffer::copyToRGBA(void* destination) {
    if (format != DXGI_FORMAT_R8G8B8A8_UNORM && format != DXGI_FORMAT_B8G8R8A8_UNORM)
        throw System::makeException("Media::RenderBuffer::copyToRGBA", "invalid pixel format.");
    if (!texture) return;
    settleClear();
    CpuAccessBuffer staging(width, height, DXGI_FORMAT(format));
    Direct3D->context->CopyResource(staging.texture.Get(), texture.Get());
    CpuAccessBuffer::MappedScope mapped(staging);
    auto* out = static_cast<uint8_t*>(destination);
    const auto* in = static_cast<const uint8_t*>(mapped.mapped.pData);
    // The two sides step differently: at width 100 and a pitch of 512, row 2 is read from byte
    // 1024 and written at byte 800.
    for (uint32_t y = 0; y < height; ++y) std::memcpy(out + size_t(y) * width * 4, in + size_t(y) * mapped.mapped.RowPitch, width * 4);
}

void RenderBuffer::copyScaled(RenderBuffer& source) {
    if (!texture || !source.texture) return;
    source.settleClear();
    clearPending = false;  // every pixel is written
    if (source.width == width && source.height == height) {
        Direct3D->context->CopyResource(texture.Get(), source.texture.Get());
        return;
    }
    // Separable passes: linear up, area average down, and no pass along an unchanged axis.
    auto& set = shaderSet();
    // A factor above 1 enlarges. From 1920x1080 to 1280x720 both are about 0.67, so both passes
    // average areas, with a 1280x1080 buffer between them.
    const float fx = float(width) / float(source.width), fy = float(height) / float(source.height);
    PixelShader& horizontal = fx > 1 ? set.resizeLinearX : set.resizeAreaX;
    PixelShader& vertical = fy > 1 ? set.resizeLinearY : set.resizeAreaY;
    if (source.width == width) {
        vertical.drawScaled(*this, source, fy, source.height);
    } else if (source.height != height) {
        ResourceBuffer columns(width, source.height);
        horizontal.drawScaled(columns, source, fx, source.width);
        vertical.drawScaled(*this, columns, fy, source.height);
    } else {
        horizontal.drawScaled(*this, source, fx, source.width);
    }
}

}  // namespace Media
