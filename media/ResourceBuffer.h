#pragma once
// The picture effects take in and give out: one 2-D texture with lazily made views, in the effect
// pixel format (16-bit float RGBA, premultiplied, by default), the mask format or an explicit one.
#include <d2d1_1.h>
#include <d3d11.h>
#include <wrl/client.h>

#include <cstdint>
#include <memory>

#include "media/Direct3DService.h"
#include "media/RenderTargetDirect3D.h"
#include "media/ShaderStateList.h"

namespace Media {

class ImageBuffer;
class RenderBuffer;

inline constexpr uint32_t kMaxBufferSize = 16384;

// The colour-space choice of a conversion: index + 1 (0 chooses by height) and the range (0 studio).
struct YUVSetting {
    int colorSpace = 0;
    int range = 0;
};

class ResourceBuffer : public Resource::ShaderResource, public Resource::ShaderStateResource {
public:
    using Surface = RenderTargetDirect3D;

    ResourceBuffer(uint32_t width, uint32_t height);
    ResourceBuffer(uint32_t width, uint32_t height, uint32_t format);
    ResourceBuffer(const ImageBuffer& image, YUVSetting yuv = {});
    ~ResourceBuffer();
    ResourceBuffer(const ResourceBuffer&) = delete;
    ResourceBuffer& operator=(const ResourceBuffer&) = delete;

    void createTexture2D(const void* data = nullptr, uint32_t rowPitch = 0, uint32_t slicePitch = 0);
    void uploadImageBuffer(const ImageBuffer& image);
    void copyFromRGBA(uint32_t format, const void* pixels, uint32_t width, uint32_t height);
    void createShaderResourceView();
    void createRenderTargetView();
    void createUnorderedAccessView();
    void releaseViews();

    void clear(float r, float g, float b, float a);
    void clearRect(float r, float g, float b, float a, int32_t left, int32_t top, int32_t right, int32_t bottom);
    void copyRect(const ResourceBuffer& source, uint32_t x, uint32_t y, uint32_t w, uint32_t h);
    // A copy of every pixel in the same format. In the effect format it is a kept buffer of the
    // shared pool (making a texture costs far more than copying into one on the software device),
    // given back to the pool when its last owner lets it go.
    std::shared_ptr<ResourceBuffer> clone() const;
    std::unique_ptr<ResourceBuffer> createSubBuffer(int32_t w, int32_t h, int32_t x, int32_t y) const;
    Surface getSurface();

    Direct3DService* Direct3D;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = 0;
    Microsoft::WRL::ComPtr<ID3D11Texture2D> texture;
    Microsoft::WRL::ComPtr<ID3D11RenderTargetView> renderTargetView;
    Microsoft::WRL::ComPtr<ID3D11ShaderResourceView> shaderResourceView;
    Microsoft::WRL::ComPtr<ID3D11UnorderedAccessView> unorderedAccessView;
};

// The conversions between CPU image formats and the effect format, on the GPU.
class ResourceConvert {
public:
    ResourceConvert();
    // CPU image into a buffer in the effect format.
    void convert(const ImageBuffer& image, ResourceBuffer& destination, YUVSetting yuv);
    // A rendered frame into a YC48 (13) or YUY2 (107) image.
    std::shared_ptr<ImageBuffer> convert(RenderBuffer& frame, uint32_t format);

private:
    Direct3DService* Direct3D;
    Resource::ShaderSet* shaders;
};

}  // namespace Media
