#pragma once
// The frame being composed: a render target, optionally multisampled, with lazily made views,
// the side buffers and shadow maps of camera scenes, and the read-backs to CPU images.
#include <d3d11.h>
#include <wrl/client.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "media/Direct3DService.h"
#include "media/ResourceBuffer.h"

namespace Media {

class ImageBuffer;
class CpuAccessBuffer;
class RenderBuffer;

// The conversion target and staging texture of read-backs of many frames of one size, kept by
// the caller: a texture's first use costs far more than the copy itself on some drivers.
// Images handed out come back to a small free list when their last user lets them go, so their
// memory is reused instead of being allocated and touched anew for every frame.
struct ReadBackBuffers {
    struct ImagePool;
    ReadBackBuffers();
    ~ReadBackBuffers();
    // An image of the pool (or a new one) of this size; it returns to the pool when let go.
    std::shared_ptr<ImageBuffer> takeImage(uint32_t format, uint32_t width, uint32_t height, uint32_t pitch);
    std::unique_ptr<RenderBuffer> target;
    std::unique_ptr<CpuAccessBuffer> staging;
    uint32_t stagingWidth = 0, stagingHeight = 0, stagingFormat = 0;
    std::shared_ptr<ImagePool> pool;
};

class RenderBuffer {
public:
    using Light = std::array<uint8_t, 48>;

    explicit RenderBuffer(uint32_t format, DXGI_SAMPLE_DESC sampleDesc = {1, 0});
    ~RenderBuffer();
    RenderBuffer(const RenderBuffer&) = delete;
    RenderBuffer& operator=(const RenderBuffer&) = delete;

    void createTexture2D(uint32_t width, uint32_t height);
    void createRenderTargetView();
    // Fills the whole frame with one premultiplied colour, making its render-target view first.
    void clear(float r, float g, float b, float a);
    ID3D11ShaderResourceView* createShaderResourceView();
    ID3D11UnorderedAccessView* createUnorderedAccessView();
    void releaseViews();

    ResourceBuffer* getDepthBuffer();
    ResourceBuffer* getTransparentBuffer();
    ResourceBuffer* getTransparentDepthBuffer();
    ResourceBuffer* getNormalBuffer();
    ResourceBuffer* getNormalTransparentBuffer();
    ResourceBuffer* getShadowBuffer(size_t index);
    // Appends a light record and its (empty) shadow-map slot.
    void addLight(const Light& light);
    void clearSideBuffers();

    std::unique_ptr<ResourceBuffer> createResourceBuffer(bool copy);
    // The frame into an image of its size made earlier (resolved when multisampled).
    void copyTo(ResourceBuffer& buffer) { fillCopy(buffer, true); }
    // The frame as it is now, for a draw that blends with what lies below; none without a
    // texture. The copy is kept and overwritten by the next call: a new frame-sized texture for
    // every blended object cost more than all the drawing of a frame of many objects.
    // With a region, only those pixels are brought up to date: enough for a draw that reads
    // the copy only under the pixels it covers (a small object over a large frame).
    ResourceBuffer* copyForBlend(const D3D11_BOX* region = nullptr);
    std::shared_ptr<ImageBuffer> copyToImageBuffer();
    std::shared_ptr<ImageBuffer> convertToImageBuffer(uint32_t format, bool unpremultiply);
    // The same through kept buffers, made again only when the size or format changes.
    std::shared_ptr<ImageBuffer> convertToImageBuffer(uint32_t format, bool unpremultiply, ReadBackBuffers& reuse);
    std::shared_ptr<ImageBuffer> copyToImageBuffer(ReadBackBuffers& reuse);
    void copyToRGBA(void* destination);
    // Draws this frame into target in target's 8-bit format (opaque for BGRX, optionally
    // unpremultiplied for RGBA and BGRA, copied otherwise).
    void drawConverted(RenderBuffer& target, bool unpremultiply);
    // Copies the source scaled to this buffer's size by the separable scaling passes (linear
    // up-scaling, area-averaging down-scaling); an equal size is a plain copy.
    void copyScaled(RenderBuffer& source);

    Direct3DService* Direct3D;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format;
    DXGI_SAMPLE_DESC sampleDesc;
    Microsoft::WRL::ComPtr<ID3D11Texture2D> texture;
    Microsoft::WRL::ComPtr<ID3D11RenderTargetView> renderTargetView;
    Microsoft::WRL::ComPtr<ID3D11ShaderResourceView> shaderResourceView;
    Microsoft::WRL::ComPtr<ID3D11UnorderedAccessView> unorderedAccessView;
    std::unique_ptr<ResourceBuffer> depthBuffer, transparentBuffer, transparentDepthBuffer, normalBuffer,
        normalTransparentBuffer;
    std::vector<Light> lights;
    std::vector<std::unique_ptr<ResourceBuffer>> shadowBuffers;
    // True while the frame holds nothing but its transparent clear (the walk sets it for its
    // first object; binding the frame as a render target ends it): a first draw that covers the
    // frame one texel to a pixel may copy its picture instead of blending it.
    bool onlyCleared = false;
    // True while the frame's transparent clear is asked for but not done: a walk leaves it to a
    // first object that may copy its picture over the whole frame, which makes it needless.
    bool clearPending = false;
    // Does the clear left pending, if any: before anything draws into or reads the frame.
    void settleClear();

private:
    std::unique_ptr<ResourceBuffer> blendCopy_;
    // Resolves or copies this frame into buffer (copy false: drawn opaque).
    void fillCopy(ResourceBuffer& buffer, bool copy);

    enum class Side { Depth, Transparent, TransparentDepth, Normal, NormalTransparent, Shadow };
    ResourceBuffer* sideBuffer(std::unique_ptr<ResourceBuffer>& slot, Side side);
    void clearSide(ResourceBuffer& buffer, Side side);
};

}  // namespace Media
