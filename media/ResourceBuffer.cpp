/*
 * Creates and fills 2-D Direct3D textures, and moves pictures between CPU images and GPU buffers.
 * A buffer's width, height and format are set first, and createTexture2D reads them from the
 * fields; views are made afterwards from that texture. The image conversion uploads the pixels to
 * a temporary texture and draws it through a pixel shader into the destination. The way back draws
 * a frame into a temporary target and, for YUY2, reads it through a staging copy. Drawing goes
 * through the shared device context, so each pass binds its own state.
 */
#include "media/ResourceBuffer.h"

#include <algorithm>

#include "core/Exception.h"
#include "core/Singleton.h"
#include "media/BufferPool.h"
#include "media/ImageBuffer.h"
#include "media/RenderBuffer.h"
#include "media/ResourceService.h"
#include "media/YUVformat.h"

using Microsoft::WRL::ComPtr;

namespace Media {
namespace {

// Larger sizes are cut without an error: 20000 becomes 16384.
uint32_t clampSize(uint32_t value) { return std::min(value, kMaxBufferSize); }

// Success codes other than S_OK pass, since FAILED is true for negative values only.
void check(HRESULT hr, const char* call, const char* place) {
    if (FAILED(hr)) throw System::makeHResultException(call, place, hr);
}

// YUY2 bytes (Y0, U, Y1, V) fit the G8R8_G8B8 layout as they are, so an upload needs no repacking.
// A shader then samples Y as green, U as red and V as blue.
uint32_t gpuFormat(uint32_t format) { return format == kFormatYUY2 ? DXGI_FORMAT_G8R8_G8B8_UNORM : format; }

}  // namespace

ResourceBuffer::ResourceBuffer(uint32_t w, uint32_t h) : ResourceBuffer(w, h, Direct3DService::Get().pixelFormat) {}

// Size 0 x 0 makes an empty buffer that knows its format but has no texture; uploadImageBuffer or
// copyFromRGBA can fill it later.
ResourceBuffer::ResourceBuffer(uint32_t w, uint32_t h, uint32_t f) : Direct3D(&Direct3DService::Get()), format(f) {
    if (w || h) {
        width = clampSize(w);
        height = clampSize(h);
        createTexture2D();
    }
}

// An image already in the effect format is uploaded directly. Any other goes through a shader, and
// as width and height are still 0 here, convert makes the texture.
ResourceBuffer::ResourceBuffer(const ImageBuffer& image, YUVSetting yuv)
    : Direct3D(&Direct3DService::Get()), format(Direct3DService::Get().pixelFormat) {
    if (image.format == format)
        uploadImageBuffer(image);
    else
        ResourceConvert().convert(image, *this, yuv);
}

ResourceBuffer::~ResourceBuffer() { releaseViews(); }

// Drops the texture as well as the views. Each view holds a reference to its texture, so resetting
// the texture alone would not free its memory.
void ResourceBuffer::releaseViews() {
    unorderedAccessView.Reset();
    renderTargetView.Reset();
    shaderResourceView.Reset();
    texture.Reset();
}

void ResourceBuffer::createTexture2D(const void* data, uint32_t rowPitch, uint32_t slicePitch) {
    texture.Reset();
    // The formats listed here can be drawn to or written by compute shaders. A texture of another
    // format can be sampled but not drawn to, and making a render target view for it throws.
    bool drawable = format == Direct3D->pixelFormat || format == Direct3D->maskFormat ||
                    format == DXGI_FORMAT_R32_FLOAT || format == DXGI_FORMAT_R32G32_FLOAT;
    UINT bind = drawable ? D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET | D3D11_BIND_UNORDERED_ACCESS
                         : D3D11_BIND_SHADER_RESOURCE;
    // One mip level, one slice, no multisampling. Default usage without CPU access means the
    // pixels can't be mapped; reading them back takes a staging copy.
    D3D11_TEXTURE2D_DESC desc{width, height, 1, 1, DXGI_FORMAT(format), {1, 0}, D3D11_USAGE_DEFAULT, bind, 0, 0};
    // Direct3D ignores the slice pitch for a 2-D texture, but the row pitch must be the true
    // distance between rows. Without data the new texture's contents are undefined.
    D3D11_SUBRESOURCE_DATA initial{data, rowPitch, slicePitch};
    check(Direct3D->device->CreateTexture2D(&desc, data ? &initial : nullptr, &texture),
          "Direct3D.device->CreateTexture2D", "Media::ResourceBuffer::createTexture2D");
}

void ResourceBuffer::uploadImageBuffer(const ImageBuffer& image) {
    width = image.width;
    height = image.height;
    // The buffer takes over the image's format, whatever format it was constructed with.
    format = gpuFormat(image.format);
    // Views are made only when missing, so one left from the old texture would go on being used
    // after the new upload.
    releaseViews();
    createTexture2D(image.data.pointer, image.pitch, image.data.size);
}

void ResourceBuffer::copyFromRGBA(uint32_t f, const void* pixels, uint32_t w, uint32_t h) {
    const char* place = "Media::ResourceBuffer::copyFromRGBA";
    // Works on an empty buffer only, so a texture in use is not replaced.
    if (width || height) throw System::makeException(place, "already allocated resource buffer.");
    if (f != DXGI_FORMAT_R8G8B8A8_UNORM && f != DXGI_FORMAT_B8G8R8A8_UNORM)
        throw System::makeException(place, "invalid pixel format.");
    format = f;
    width = w;
    height = h;
    // Rows must be tightly packed at 4 bytes a pixel: 640 x 480 gives a row pitch of 2560 and
    // 1228800 bytes in all.
    createTexture2D(pixels, w * 4, w * h * 4);
}

void ResourceBuffer::createShaderResourceView() {
    shaderResourceView.Reset();
    D3D11_SHADER_RESOURCE_VIEW_DESC desc{};
    desc.Format = DXGI_FORMAT(format);
    desc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    // Starts at mip 0 and covers one level, all that createTexture2D makes.
    desc.Texture2D = {0, 1};
    check(Direct3D->device->CreateShaderResourceView(texture.Get(), &desc, &shaderResourceView),
          "Direct3D.device->CreateShaderResourceView", "Media::ResourceBuffer::createShaderResourceView");
}

void ResourceBuffer::createRenderTargetView() {
    renderTargetView.Reset();
    D3D11_RENDER_TARGET_VIEW_DESC desc{};
    desc.Format = DXGI_FORMAT(format);
    desc.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
    check(Direct3D->device->CreateRenderTargetView(texture.Get(), &desc, &renderTargetView),
          "Direct3D.device->CreateRenderTargetView", "Media::ResourceBuffer::createRenderTargetView");
}

// Needs a texture of one of the drawable formats, as createTexture2D gives the unordered access
// flag to no other.
void ResourceBuffer::createUnorderedAccessView() {
    unorderedAccessView.Reset();
    D3D11_UNORDERED_ACCESS_VIEW_DESC desc{};
    desc.Format = DXGI_FORMAT(format);
    desc.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE2D;
    check(Direct3D->device->CreateUnorderedAccessView(texture.Get(), &desc, &unorderedAccessView),
          "Direct3D.device->CreateUnorderedAccessView", "Media::ResourceBuffer::createUnorderedAccessView");
}

void ResourceBuffer::clear(float r, float g, float b, float a) {
    if (!renderTargetView) createRenderTargetView();
    // An A8 target takes its value from the red component of the clear colour (so on Wine too).
    const float color[4] = {format == DXGI_FORMAT_A8_UNORM ? a : r, g, b, a};
    Direct3D->context->ClearRenderTargetView(renderTargetView.Get(), color);
}

// Right and bottom are exclusive, and an empty or reversed rectangle does nothing. The null blend
// state selects opaque drawing, so the colour replaces the old pixels, alpha included, instead of
// mixing with them.
void ResourceBuffer::clearRect(float r, float g, float b, float a, int32_t left, int32_t top, int32_t right,
                               int32_t bottom) {
    if (!(left < right && top < bottom)) return;
    // A fill draw limited by the viewport: ClearView does nothing on some drivers (Wine's among them).
    const float color[4] = {r, g, b, a};
    shaderSet->setConstants16(color);
    Direct3D->context->PSSetConstantBuffers(0, 1, shaderSet->constants16.buffer.GetAddressOf());
    Direct3D->setRenderTarget(*this);
    // The viewport narrows the full-screen quad to the rectangle: left 10 and right 30 give x 10
    // and width 20.
    D3D11_VIEWPORT viewport{float(left), float(top), float(right - left), float(bottom - top), 0, 1};
    Direct3D->context->RSSetViewports(1, &viewport);
    PixelShader::drawFullScreen(&shaderSet->fillColor, nullptr, nullptr);
    // Direct3D refuses a texture as shader input while it is bound as the target, so it is unbound
    // for the next pass.
    Direct3D->context->OMSetRenderTargets(0, nullptr, nullptr);
}

void ResourceBuffer::copyRect(const ResourceBuffer& source, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    if (x + w < width || y + h < height) return;
    // Right and bottom are exclusive, and a 2-D texture needs front 0 and back 1, or the box would
    // be empty.
    D3D11_BOX box{x, y, 0, x + w, y + h, 1};
    Direct3D->context->CopySubresourceRegion(texture.Get(), 0, 0, 0, 0, source.texture.Get(), 0, &box);
}

// CopyResource needs both textures equal in size and format. The pool is therefore asked only for
// the effect format; other formats, or a time without the service, get a new buffer.
std::shared_ptr<ResourceBuffer> ResourceBuffer::clone() const {
    auto* resources = System::Singleton<Resource::ResourceService>::instance();
    std::shared_ptr<ResourceBuffer> copy;
    if (resources && format == Direct3D->pixelFormat)
        copy = resources->bufferPool->take(width, height);
    else
        copy = std::make_shared<ResourceBuffer>(width, height, format);
    Direct3D->context->CopyResource(copy->texture.Get(), texture.Get());
    return copy;
}

// Returns a w x h buffer in the effect format with this picture's top left corner at (x, y),
// cropped where it sticks out. With a 100 x 50 source, w = h = 80, x = -30 and y = 10, the box is
// columns 30 to 100 and rows 0 to 50, copied to (0, 10). Both textures must have copy-compatible
// formats.
std::unique_ptr<ResourceBuffer> ResourceBuffer::createSubBuffer(int32_t w, int32_t h, int32_t x, int32_t y) const {
    auto sub = std::make_unique<ResourceBuffer>(uint32_t(w), uint32_t(h));
    // The new texture has undefined contents, and the parts the copy doesn't reach must be
    // transparent.
    sub->clear(0, 0, 0, 0);
    int32_t left = std::max(0, -x), top = std::max(0, -y);
    int32_t right = std::min(int32_t(width), w - x), bottom = std::min(int32_t(height), h - y);
    int32_t dx = std::max(x, 0), dy = std::max(y, 0);
    // Without an overlap nothing is copied and the transparent buffer is returned.
    if (left < right && top < bottom && dx < w && dy < h) {
        D3D11_BOX box{UINT(left), UINT(top), 0, UINT(right), UINT(bottom), 1};
        Direct3D->context->CopySubresourceRegion(sub->texture.Get(), 0, UINT(dx), UINT(dy), 0, texture.Get(), 0, &box);
    }
    return sub;
}

// Wraps the texture, without copying it, as a Direct2D target bitmap, so drawing lands in this
// buffer. The texture must have a drawable format. The bitmap is returned beside its context and
// is not set as the context's target here.
ResourceBuffer::Surface ResourceBuffer::getSurface() {
    ComPtr<IDXGISurface> surface;
    check(texture.As(&surface), "buffer.As", "Media::ResourceBuffer::getSurface");
    // At 96 DPI one Direct2D unit is one pixel. The bitmap can be drawn to but not used as a
    // source.
    D2D1_BITMAP_PROPERTIES1 properties{{DXGI_FORMAT(format), D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96,
                                       D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW, nullptr};
    Surface result;
    result.context = Direct3D->direct2DContext();
    check(result.context->CreateBitmapFromDxgiSurface(surface.Get(), &properties, &result.target),
          "d2dContext->CreateBitmapFromDxgiSurface", "Media::ResourceBuffer::getSurface");
    result.context->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    result.context->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_CLEARTYPE);
    return result;
}

// ---- conversions

ResourceConvert::ResourceConvert()
    : Direct3D(&Direct3DService::Get()), shaders(Resource::ResourceService::Get().shaderSet.get()) {}

// A destination that already has the image's size keeps its texture and views; otherwise both are
// made anew. The image is uploaded in its own GPU format, and that format picks the shader.
void ResourceConvert::convert(const ImageBuffer& image, ResourceBuffer& destination, YUVSetting yuv) {
    if (destination.width != image.width || destination.height != image.height) {
        destination.width = std::min(image.width, kMaxBufferSize);
        destination.height = std::min(image.height, kMaxBufferSize);
        destination.releaseViews();
        destination.createTexture2D();
    }
    ResourceBuffer temporary(0, 0, gpuFormat(image.format));
    bool packedYuy2 = image.format == kFormatYUY2 && !Direct3D->yuy2TextureSupported;
    if (packedYuy2) {
        // Pairs of pixels as one 8-bit RGBA texel (Y0, U, Y1, V); the shader unpacks them.
        temporary.format = DXGI_FORMAT_R8G8B8A8_UNORM;
        // An odd width rounds up so that the last pixel keeps its pair: 1921 pixels become 961
        // texels.
        temporary.width = (image.width + 1) / 2;
        temporary.height = image.height;
        temporary.createTexture2D(image.data.pointer, image.pitch, image.data.size);
    } else {
        temporary.uploadImageBuffer(image);
    }

    // The constant buffer may end with this scope, because the draw has been issued by then and
    // the context holds its own reference to what is bound.
    auto drawWithBlock = [&](PixelShader& shader, const YUVformat::ColorTable::Block& block) {
        ConstantBufferCommon constants;
        constants.create(&block, sizeof block);
        shader.draw(destination, temporary, constants.buffer.GetAddressOf(), nullptr);
    };
    auto yuvEntry = [&]() -> const YUVformat::ColorTable& {
        auto& table = YUVformat::yuv2rgbTable;
        return table[YUVformat::chooseEntry(table, yuv.colorSpace, int(image.height))];
    };
    // Must come before the switch: the packed texture is marked R8G8B8A8_UNORM and would be taken
    // there for an ordinary RGBA picture.
    if (destination.format == DXGI_FORMAT_R16G16B16A16_FLOAT && packedYuy2) {
        drawWithBlock(shaders->yuy2PackedToRgb, yuv.range ? yuvEntry().block8Full : yuvEntry().block8);
        return;
    }
    if (destination.format == DXGI_FORMAT_R16G16B16A16_FLOAT) {
        // The effect format holds premultiplied colour, so 8-bit pictures with alpha take the
        // premultiply shader, while B8G8R8X8 has no alpha to use. The 16-bit YUV case ignores
        // yuv.range; the 8-bit one chooses its block by it.
        switch (temporary.format) {
            case DXGI_FORMAT_R16G16B16A16_FLOAT:
            case DXGI_FORMAT_R16G16B16A16_UNORM: shaders->copy.draw(destination, temporary, nullptr); return;
            case DXGI_FORMAT_R8G8B8A8_UNORM:
            case DXGI_FORMAT_B8G8R8A8_UNORM: shaders->premultiply.draw(destination, temporary, nullptr); return;
            case DXGI_FORMAT_B8G8R8X8_UNORM: shaders->opaque.draw(destination, temporary, nullptr); return;
            case DXGI_FORMAT_R16G16B16A16_SNORM: drawWithBlock(shaders->yuvToRgb, yuvEntry().block16); return;
            case DXGI_FORMAT_G8R8_G8B8_UNORM:
                drawWithBlock(shaders->yuvToRgb, yuv.range ? yuvEntry().block8Full : yuvEntry().block8);
                return;
            default: break;
        }
    }
    // The first number is the format of the uploaded texture, so a YUY2 image is not reported as
    // 107.
    throw System::makeFormatException("Media::ResourceConvert::convert", "unsupported convert format.",
                                      L"DXGI format %d -> %d", int(temporary.format), int(destination.format));
}

std::shared_ptr<ImageBuffer> ResourceConvert::convert(RenderBuffer& frame, uint32_t format) {
    if (frame.format != DXGI_FORMAT_R16G16B16A16_FLOAT ||
        (format != DXGI_FORMAT_R16G16B16A16_SNORM && format != kFormatYUY2))
        throw System::makeFormatException("Media::ResourceConvert::convert", "unsupported convert format.",
                                          L"DXGI format %d -> %d", int(frame.format), int(format));
    auto& table = YUVformat::rgb2yuvTable;
    int index = YUVformat::chooseEntry(table, YUVformat::findRgb2YuvByName(Direct3D->settings.outputYUVColorSpace),
                                       int(frame.height));
    const YUVformat::ColorTable& entry = table[index];
    bool yc48 = format == DXGI_FORMAT_R16G16B16A16_SNORM;
    // The range setting matters for YUY2 only; YC48 takes block16 either way.
    const auto& block = yc48 ? entry.block16 : Direct3D->settings.outputYUVColorRange ? entry.block8Full : entry.block8;

    ConstantBufferCommon constants;
    constants.create(&block, sizeof block);
    RenderBuffer temporary(yc48 ? DXGI_FORMAT_R16G16B16A16_SNORM : DXGI_FORMAT_R8G8B8A8_UNORM);
    temporary.createTexture2D(frame.width, frame.height);
    // The draw overload used below passes no constants, and run then leaves slot 0 alone, so the
    // block bound here reaches the shader.
    Direct3D->context->PSSetConstantBuffers(0, 1, constants.buffer.GetAddressOf());
    shaders->rgbToYuv.draw(temporary, frame.createShaderResourceView(), nullptr);
    if (yc48) return temporary.copyToImageBuffer();

    // Default-usage textures can't be mapped. The copy needs the same size and format as the
    // temporary.
    CpuAccessBuffer staging(frame.width, frame.height, DXGI_FORMAT_R8G8B8A8_UNORM);
    Direct3D->context->CopyResource(staging.texture.Get(), temporary.texture.Get());
    // Declared after staging, so it is unmapped before the staging texture is released.
    CpuAccessBuffer::MappedScope mapped(staging);
    auto image = ImageBuffer::create(kFormatYUY2, frame.width, frame.height);
    // The driver may pad rows, so the mapped pitch can be more than width * 4 and has to be passed
    // on.
    image->packYuy2(mapped.mapped.pData, frame.width, frame.height, mapped.mapped.RowPitch);
    return image;
}

}  // namespace Media
