#pragma once
// The drawing base of every effect that puts an image into the frame or into another image with
// a transform: the object shader pair of the shader set, the object's placement, opacity and
// blend mode, and for objects under a camera the camera's side buffers and shadow maps.
#include <d3d11.h>

#include <cstdint>

#include "effect/OutputView.h"

namespace Media {
class Direct3DService;
class RenderBuffer;
class ResourceBuffer;
class VertexList;
class ConstantBufferCommon;
}  // namespace Media
namespace Resource {
class ResourceService;
class ShaderSet;
}  // namespace Resource
namespace Render {
class RenderObject;
}

namespace Effect {

// The 160-byte block `Constant` of the object shaders.
struct ObjectConstants {
    float projection[16];  // the full transform, transposed
    float alpha;
    int32_t blend;
    float padding0[2];
    float normalWorld[16];
    float shine;
    float padding1[3];
};
static_assert(sizeof(ObjectConstants) == 160);

class OutputShaderEffect {
public:
    // Draws the current object of a context into the frame (or the camera's side buffers) with
    // its full transform, opacity and blend mode. `listOneToOne`: the context's own vertex list
    // takes at most about a texel per pixel everywhere, so a single sample serves.
    void drawObject(Render::RenderObject& context, Media::RenderBuffer& target, Media::ResourceBuffer& source,
                    bool listOneToOne = false);
    // Draws with the view's local transform and a projection for the image's size; every blend id
    // 0..23, the alpha modes 20..23 replacing the target.
    void drawToBuffer(const OutputView& view, Media::ResourceBuffer& target, Media::ResourceBuffer& source,
                      Media::VertexList* list);
    // Draws the current object with its full transform into an image, opaque and normal.
    void drawObjectToBuffer(Render::RenderObject& context, Media::ResourceBuffer& target, Media::ResourceBuffer& source);
    // Draws with the view's local transform, mode normal; without `over` the result replaces the target.
    void drawToRenderBuffer(const OutputView& view, Media::RenderBuffer& target, Media::ResourceBuffer& source,
                            bool over);
    // Draws the source one-to-one at an integer offset, without a transform.
    void drawObjectAligned(Render::RenderObject& context, Media::RenderBuffer& target, Media::ResourceBuffer& source);

    // Binds the source as texture 0, draws the list, then unbinds textures 0 and 1 and the targets.
    static void drawTexture(Media::ResourceBuffer* source, Media::VertexList& list);
    // Sampler (the given one, else 1 with an own list, else 0), blend state 0, rasterizer 1 or 0.
    static void setDrawStates(ID3D11SamplerState* sampler, bool cullBackFaces, bool ownVertexList);
    // Uploads the object constants and binds them to vertex and pixel shader slot 0.
    static void setObjectConstants(const ObjectConstants& constants);

    // True when a flat quad of w x h texels lies on a target of width x height without perspective
    // and with at most about a texel per pixel along both screen axes (transform: to clip space).
    static bool quadSamplesOneToOne(const Matrix& transform, float w, float h, uint32_t width, uint32_t height);

    // Binds a render buffer with its depth, transparent and transparent-depth buffers as
    // unordered-access views 1 to 3.
    static void setDepthRenderTarget(Media::RenderBuffer& target);
    // Renders the object into one light's shadow map.
    void drawShadowMap(const LightView& light, Render::RenderObject& context, Media::ResourceBuffer& shadowBuffer,
                       Media::ResourceBuffer& source, Media::VertexList& list);
};

}  // namespace Effect
