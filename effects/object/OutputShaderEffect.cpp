/*
 * Draws pictures with Direct3D 11 as textured quads or caller-supplied vertex lists, onto the
 * frame, a plain buffer or a light's shadow buffer. A typical draw turns the view into a matrix
 * and uploads it, binds sampler, blend and rasterizer states, puts a copy of the target in slot 1
 * if the blend needs it, sets target and shaders, and ends in drawTexture, which draws and
 * unbinds. drawObject picks between a flat, a camera and a lit camera route, and the lit one goes
 * on to the shadow maps. drawObjectAligned does without geometry and shifts the picture by whole
 * pixels. They all share one device context, so each step relies on what the steps before it left
 * bound.
 */
#include "effects/object/OutputShaderEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effect/EffectBase.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/ResourceService.h"
#include "media/ShaderSet.h"
#include "media/VertexList.h"
#include "render/RenderObject.h"

namespace Effect {
namespace {

Media::Direct3DService& d3d() { return Media::Direct3DService::Get(); }
Resource::ResourceService& resources() { return Resource::ResourceService::Get(); }
Resource::ShaderSet& shaders() { return *resources().shaderSet; }

constexpr int kBlendOver = 0;  // premultiplied "over"
constexpr int kBlendReplace = Shader::BlendStateList::kOpaque;

// The matrix is stored transposed, as drawShadowMap also does with its own; the code on this side
// applies the left factor of a product first.
void setProjection(ObjectConstants& c, const Matrix& m) {
    Matrix t = transposeMatrix(m);
    std::memcpy(c.projection, t.data(), sizeof c.projection);
}

// The braces zero the whole block, so normalWorld and shine stay zero unless a lit draw fills them
// in.
ObjectConstants makeConstants(const Matrix& transform, float alpha, int32_t blend) {
    ObjectConstants c{};
    setProjection(c, transform);
    c.alpha = alpha;
    c.blend = blend;
    return c;
}

// Blend ids of 20 and more only mean something when the result replaces an image.
int32_t frameBlend(int32_t blend) { return std::clamp(blend >= 20 ? 0 : blend, 0, 23); }

// Slot 0 is kept for the picture and slot 1 for what lies behind it. The shader view is created on
// first use; drawTexture clears both slots afterwards.
void bindFrameCopy(Media::ResourceBuffer& copy) {
    if (!copy.shaderResourceView) copy.createShaderResourceView();
    d3d().context->PSSetShaderResources(1, 1, copy.shaderResourceView.GetAddressOf());
}

// The pixels of a target a quad of the given size covers under a transform to clip space,
// widened by a pixel; false when a corner lies at or behind the eye (the cover is unbounded).
bool quadCover(const Matrix& transform, float w, float h, uint32_t width, uint32_t height, D3D11_BOX& box) {
    // The box starts inside out so that the first corner sets it. The start values also keep it
    // from ending up empty: a quad wholly to the right of a 1920 wide target still gives columns
    // 1919 to 1920. A 100 x 50 quad centred one to one on 1920 x 1080 covers 910 to 1010 by 515 to
    // 565, widened to 909 to 1011 by 514 to 566.
    float left = float(width), top = float(height), right = 0, bottom = 0;
    for (const Vector4& corner : {Vector4{-w / 2, -h / 2, 0, 1}, Vector4{w / 2, -h / 2, 0, 1}, Vector4{w / 2, h / 2, 0, 1},
                                  Vector4{-w / 2, h / 2, 0, 1}}) {
        const Vector4 clip = transformPoint(corner, transform);
        // Written as a negated comparison so that a NaN is refused as well.
        if (!(clip[3] > 1e-6f)) return false;
        // Clip space runs from -1 to 1 with y upwards, while pixel rows count downwards, hence the
        // 1 - for y.
        const float x = (clip[0] / clip[3] + 1) * 0.5f * float(width), y = (1 - clip[1] / clip[3]) * 0.5f * float(height);
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
    // The clamp happens in float, before the cast, because converting a negative float to an
    // unsigned integer is undefined.
    auto clampTo = [](float v, uint32_t limit) { return uint32_t(std::clamp(v, 0.0f, float(limit))); };
    // The order is left, top, front, right, bottom, back; the depth range 0 to 1 selects the
    // single slice of a 2-D texture.
    box = {clampTo(std::floor(left) - 1, width), clampTo(std::floor(top) - 1, height), 0,
           clampTo(std::ceil(right) + 1, width), clampTo(std::ceil(bottom) + 1, height), 1};
    return true;
}

// True when a flat quad of w x h texels lies on the target without perspective and with at most
// about a texel per pixel along both screen axes, where the object shader takes its single sample
// as the plain shader does; the margin under the shader's 1.05 covers rounding.
bool samplesOneToOne(const Matrix& transform, float w, float h, uint32_t width, uint32_t height) {
    float x[4], y[4], depth = 0;
    int i = 0;
    // The order differs from quadCover: corner 1 lies along the width from corner 0, and corner 2
    // along the height. The slopes below depend on that.
    for (const Vector4& corner : {Vector4{-w / 2, -h / 2, 0, 1}, Vector4{w / 2, -h / 2, 0, 1},
                                  Vector4{-w / 2, h / 2, 0, 1}, Vector4{w / 2, h / 2, 0, 1}}) {
        const Vector4 clip = transformPoint(corner, transform);
        if (!(clip[3] > 1e-6f)) return false;
        // Equal clip w at all corners means there is no perspective. The tolerance is relative, so
        // it works the same near and far.
        if (i == 0) depth = clip[3];
        else if (std::abs(clip[3] - depth) > 1e-5f * depth) return false;
        // The half-target offset is left out, since only differences between corners are used.
        x[i] = clip[0] / clip[3] * 0.5f * float(width), y[i] = clip[1] / clip[3] * 0.5f * float(height);
        ++i;
    }
    // Pixels per texel along the texture's axes, and its inverse's row sums: texels per pixel.
    const float a = (x[1] - x[0]) / w, c = (y[1] - y[0]) / w, b = (x[2] - x[0]) / h, d = (y[2] - y[0]) / h;
    // A quad seen edge-on or scaled to nothing has no area, and the division below would blow up.
    const float det = std::abs(a * d - b * c);
    if (!(det > 1e-12f)) return false;
    // At 100 percent both sums are 1 and pass; at twice the size they are 0.5 and pass. At half
    // size they are 0.5 / 0.25 = 2 and fail, and a quad turned by 45 degrees gives about 1.41 and
    // fails too.
    return (std::abs(d) + std::abs(b)) / det < 1.04f && (std::abs(c) + std::abs(a)) / det < 1.04f;
}

// True when a quad of the target's size lands exactly on the target, texel on pixel and
// unflipped, so that a single-sample draw of it returns every texel as it is.
bool coversTargetExactly(const Matrix& transform, uint32_t width, uint32_t height) {
    // One size serves for both quad and target, so the caller has to check first that they are
    // equal. The corners run round the quad in the same order as the expected points, so a
    // mirrored or turned quad puts a corner in the wrong place and fails.
    const float w = float(width), h = float(height);
    const Vector4 corners[] = {{-w / 2, -h / 2, 0, 1}, {w / 2, -h / 2, 0, 1}, {w / 2, h / 2, 0, 1}, {-w / 2, h / 2, 0, 1}};
    const float expected[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    for (int i = 0; i < 4; ++i) {
        const Vector4 clip = transformPoint(corners[i], transform);
        if (!(clip[3] > 1e-6f)) return false;
        const float x = (clip[0] / clip[3] + 1) * 0.5f * w, y = (1 - clip[1] / clip[3]) * 0.5f * h;
        // A thousandth of a pixel allows for float rounding but not for a real shift.
        if (std::abs(x - expected[i][0]) > 1e-3f || std::abs(y - expected[i][1]) > 1e-3f) return false;
    }
    return true;
}

// A vertex list in the context wins over the plain quad, which is sized from the source so that
// one unit is one texel.
std::shared_ptr<Media::VertexList> geometry(const Render::RenderObject& context, const Media::ResourceBuffer& source) {
    if (context.vertexList) return context.vertexList;
    return Media::VertexListQuadPosUv::getCenteredQuad(source.width, source.height);
}

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t roundAway(float v) { return int32_t(std::round(v)); }

// Binds the frame with its first `count` camera side buffers as unordered-access views 1 and on:
// depth, transparent, transparent depth, normal, normal transparent.
void bindSideBuffers(Media::RenderBuffer& target, uint32_t count) {
    // The array order fixes the slots that the shaders write to. The normal buffers are requested
    // only for a count above 3, so a draw without lights does not ask for them; count must not
    // exceed 5.
    Media::ResourceBuffer* side[5] = {target.getDepthBuffer(), target.getTransparentBuffer(),
                                      target.getTransparentDepthBuffer(),
                                      count > 3 ? target.getNormalBuffer() : nullptr,
                                      count > 3 ? target.getNormalTransparentBuffer() : nullptr};
    ID3D11UnorderedAccessView* views[5];
    for (uint32_t i = 0; i < count; ++i) {
        if (!side[i]->unorderedAccessView) side[i]->createUnorderedAccessView();
        views[i] = side[i]->unorderedAccessView.Get();
    }
    Media::Direct3DService::Get().setRenderTargetAndUnorderedAccessViews(target, count, views);
}

// A light record of a render buffer: type, then the light's offset, colour, extent and depth.
struct LightRecord {
    int32_t type;
    float x, y, z;
    float color[4];
    float range;
    float depth;
    float unused[2];
};
// Records are filled by a raw copy from the target's lights: 4 + 12 + 16 + 4 + 4 + 8 bytes make
// 48. Reordering or resizing a field would misread them.
static_assert(sizeof(LightRecord) == 48);

}  // namespace

// Lets code outside this file use the local test.
bool OutputShaderEffect::quadSamplesOneToOne(const Matrix& transform, float w, float h, uint32_t width,
                                             uint32_t height) {
    return samplesOneToOne(transform, w, h, width, height);
}

// Shaders, states, constants and the target must be bound before this call. With a null source,
// slot 0 keeps whatever the caller put there.
void OutputShaderEffect::drawTexture(Media::ResourceBuffer* source, Media::VertexList& list) {
    auto* context = d3d().context.Get();
    if (source) {
        if (!source->shaderResourceView) source->createShaderResourceView();
        context->PSSetShaderResources(0, 1, source->shaderResourceView.GetAddressOf());
    }
    list.draw();
    // Direct3D 11 does not let a resource be bound as input and output at once, so both picture
    // slots and the target are released here; the next draw may use these same textures the other
    // way round.
    ID3D11ShaderResourceView* none[2] = {};
    context->PSSetShaderResources(0, 2, none);
    context->OMSetRenderTargets(0, nullptr, nullptr);
}

// Without a sampler of its own, a quad gets state 0 and a vertex list state 1. The blend is always
// set to "over", so a caller that wants to replace pixels has to bind its blend state after this
// call.
void OutputShaderEffect::setDrawStates(ID3D11SamplerState* sampler, bool cullBackFaces, bool ownVertexList) {
    auto& res = resources();
    auto& device = d3d();
    device.bindPixelSampler0(sampler ? sampler : res.samplerStateList.get(ownVertexList ? 1 : 0));
    device.bindBlendState(res.blendStateList.get(kBlendOver));
    device.bindRasterizerState(res.rasterizerStateList.get(cullBackFaces ? 1 : 0));
}

// The buffer is shared by all object draws and overwritten whole, so it has to be filled again
// before each of them. Vertex and pixel stages both read it at slot 0.
void OutputShaderEffect::setObjectConstants(const ObjectConstants& constants) {
    auto& buffer = shaders().objects.constants160;
    auto* context = d3d().context.Get();
    context->UpdateSubresource(buffer.buffer.Get(), 0, nullptr, &constants, 0, 0);
    context->VSSetConstantBuffers(0, 1, buffer.buffer.GetAddressOf());
    context->PSSetConstantBuffers(0, 1, buffer.buffer.GetAddressOf());
}

// Three views leave out the normal buffers, which only the lit route needs.
void OutputShaderEffect::setDepthRenderTarget(Media::RenderBuffer& target) { bindSideBuffers(target, 3); }

// listOneToOne only matters when the context has a vertex list: it is the caller's word that the
// list needs no more than one sample per pixel. For a plain quad the function works that out
// itself.
void OutputShaderEffect::drawObject(Render::RenderObject& context, Media::RenderBuffer& target,
                                    Media::ResourceBuffer& source, bool listOneToOne) {
    // Camera, billboard, sampler, culling and gloss are read from the base view; placement,
    // opacity and blend come from the view that getOutputView works out below.
    const OutputView& own = context.baseView;
    const bool cameraDrawn = own.cameraObject != nullptr;
    const bool lit = cameraDrawn && !target.lights.empty();

    OutputView view = context.getOutputView();
    // Leaves before anything is bound or marked, so an invisible object does not end the frame's
    // onlyCleared state.
    if (view.alpha <= 0) return;

    Matrix world = view.getWorldMatrix();
    if (cameraDrawn && own.billboard != 0) {
        // Mode 3 turns the picture to the camera's viewing direction. The inverse of a look-to
        // matrix at the origin is a pure rotation, and as the left factor it acts before the
        // object's own world matrix. If the camera object's first effect is no CameraMatrixSource,
        // the direction stays straight along z.
        if (own.billboard == 3) {
            Vector4 direction{0, 0, 1, 0};
            if (auto* camera = dynamic_cast<const CameraMatrixSource*>(own.cameraObject->effects.empty()
                                                                           ? nullptr
                                                                           : own.cameraObject->effects[0].get()))
                direction = camera->viewDirection;
            world = multiplyMatrix(inverseMatrix(lookToMatrix({0, 0, 0, 1}, direction, {0, 1, 0, 0})), world);
        }
        context.notRectangle = 1;
    }
    const int32_t blend = frameBlend(view.blend);
    const Matrix transform = multiplyMatrix(world, view.getViewMatrix());
    ObjectConstants constants = makeConstants(transform, view.alpha, blend);
    if (lit) {
        // Normals transform by the inverse transpose. The transpose needed for upload would cancel
        // that one, so the plain inverse is copied as it is.
        Matrix normal = inverseMatrix(world);
        std::memcpy(constants.normalWorld, normal.data(), sizeof constants.normalWorld);
        constants.shine = own.gloss;
    }
    setObjectConstants(constants);
    setDrawStates(own.sampler, own.culling != 0, context.vertexList != nullptr);

    // Blends other than 0 are mixed by the shader from what is already there, and a target cannot
    // be read while it is drawn to, so the shader gets a copy of the frame.
    if (blend != 0) {
        // A flat quad reads the frame copy only under its own pixels: only those are copied.
        D3D11_BOX cover;
        // Camera draws and vertex lists can reach pixels beyond this quad, so they take the whole
        // frame. cover is filled in only when quadCover succeeds, and a null box is passed
        // otherwise.
        const bool bounded = !cameraDrawn && !context.vertexList &&
                             quadCover(transform, float(source.width), float(source.height), target.width,
                                       target.height, cover);
        bindFrameCopy(*target.copyForBlend(bounded ? &cover : nullptr));
    }
    std::shared_ptr<Media::VertexList> list = geometry(context, source);

    if (!cameraDrawn) {
        // The first picture on a transparent frame that covers it one to one and opaquely
        // blended is the frame itself: copied, it costs no blended draw of every pixel.
        if (target.onlyCleared && blend == 0 && view.alpha == 1 && !context.vertexList &&
            source.format == target.format && target.sampleDesc.Count == 1 && source.width == target.width &&
            source.height == target.height && coversTargetExactly(transform, target.width, target.height)) {
            // This route bypasses setRenderTarget, so the target's marks are updated by hand.
            target.onlyCleared = false;
            target.clearPending = false;  // every pixel is the picture's
            // A direct texture copy neither converts formats nor scales, which is why the test
            // above asks for equal format and size and a single sample. Blend 0 also means that no
            // frame copy was left in slot 1.
            d3d().context->CopySubresourceRegion(target.texture.Get(), 0, 0, 0, 0, source.texture.Get(), 0, nullptr);
            return;
        }
        d3d().setRenderTarget(target);
        // The list's own shaders go in first, so that the plain pixel shader can then take the
        // place of the pixel stage.
        list->setShader();
        if (blend == 0 && (context.vertexList ? listOneToOne
                                              : samplesOneToOne(transform, float(source.width), float(source.height),
                                                                target.width, target.height)))
            d3d().bindPixelShader(shaders().objects.objectTexturePlain);
        drawTexture(&source, *list);
    } else if (!lit) {
        // The depth route writes through unordered-access views, so the target is bound together
        // with its side buffers and the list uses its matching shader.
        setDepthRenderTarget(target);
        list->setShaderDepth();
        drawTexture(&source, *list);
    } else {
        // This repeats the steps of drawTexture because the list is drawn with drawWithNormals
        // here, and the same slots have to be released afterwards.
        bindSideBuffers(target, 5);
        list->setShaderNormal();
        if (!source.shaderResourceView) source.createShaderResourceView();
        auto* dc = d3d().context.Get();
        dc->PSSetShaderResources(0, 1, source.shaderResourceView.GetAddressOf());
        list->drawWithNormals();
        ID3D11ShaderResourceView* none[2] = {};
        dc->PSSetShaderResources(0, 2, none);
        dc->OMSetRenderTargets(0, nullptr, nullptr);
        // The raw id is tested, not the one from frameBlend: an object with id 21 is drawn as 0
        // but casts no shadow. The maps come after the main draw has been unbound, since
        // drawShadowMap replaces states, shaders and viewport.
        if (view.blend == 0) {
            // At most 8 lights are looked at. Light i uses shadow buffer i, so a light that is
            // skipped still keeps its place.
            size_t count = std::min<size_t>(target.lights.size(), 8);
            for (size_t i = 0; i < count; ++i) {
                LightRecord record;
                std::memcpy(&record, target.lights[i].data(), sizeof record);
                if (record.type != 2) continue;
                LightView light{record.x, record.y, record.z, record.range, record.depth};
                drawShadowMap(light, context, *target.getShadowBuffer(i), source, *list);
            }
        }
    }
}

// Draws into a plain buffer with the local matrix and a projection made for the target's size,
// without camera or lights. Without a list it uses a centred quad of the source's size. Opacity is
// not tested for zero here, and blend ids of 20 and more keep their meaning.
void OutputShaderEffect::drawToBuffer(const OutputView& view, Media::ResourceBuffer& target,
                                      Media::ResourceBuffer& source, Media::VertexList* list) {
    Matrix transform = multiplyMatrix(view.getLocalMatrix(), view.getProjectionMatrix(target.width, target.height));
    setObjectConstants(makeConstants(transform, view.alpha, view.blend));
    setDrawStates(view.sampler, view.culling != 0, list != nullptr);
    // Declared outside the block so that the copy is held until the draw has finished.
    std::shared_ptr<Media::ResourceBuffer> copy;
    if (view.blend != 0) {
        copy = target.clone();
        bindFrameCopy(*copy);
        // For these ids the shader's result is the final pixel, so it replaces the target instead
        // of being laid over it. This has to follow setDrawStates, which binds "over".
        if (view.blend >= 20) d3d().bindBlendState(resources().blendStateList.get(kBlendReplace));
    }
    // Holds the quad while list points to it as a raw pointer.
    std::shared_ptr<Media::VertexList> quad;
    if (!list) {
        quad = Media::VertexListQuadPosUv::getCenteredQuad(source.width, source.height);
        list = quad.get();
    }
    d3d().setRenderTarget(target);
    list->setShader();
    drawTexture(&source, *list);
}

// Places the object as on the frame but leaves out its opacity and blend mode: an object at alpha
// 0.3 is drawn in full strength, while one at 0 or below is not drawn at all. Back faces are kept
// whatever the view's culling says.
void OutputShaderEffect::drawObjectToBuffer(Render::RenderObject& context, Media::ResourceBuffer& target,
                                            Media::ResourceBuffer& source) {
    OutputView view = context.getOutputView();
    if (view.alpha <= 0) return;
    setObjectConstants(makeConstants(multiplyMatrix(view.getWorldMatrix(), view.getViewMatrix()), 1.0f, 0));
    setDrawStates(context.baseView.sampler, false, context.vertexList != nullptr);
    std::shared_ptr<Media::VertexList> list = geometry(context, source);
    d3d().setRenderTarget(target);
    list->setShader();
    drawTexture(&source, *list);
}

// With over false the quad's pixels replace those of the target, transparent ones included, and
// only outside the quad does the old content stay. The view's blend id is ignored in both cases.
void OutputShaderEffect::drawToRenderBuffer(const OutputView& view, Media::RenderBuffer& target,
                                            Media::ResourceBuffer& source, bool over) {
    Matrix transform = multiplyMatrix(view.getLocalMatrix(), view.getProjectionMatrix(target.width, target.height));
    setObjectConstants(makeConstants(transform, view.alpha, 0));
    setDrawStates(view.sampler, false, false);
    if (!over) d3d().bindBlendState(resources().blendStateList.get(kBlendReplace));
    auto quad = Media::VertexListQuadPosUv::getCenteredQuad(source.width, source.height);
    d3d().setRenderTarget(target);
    quad->setShader();
    drawTexture(&source, *quad);
}

// Copies without geometry, so rotation and scale have no effect here. The offset comes from the
// base view alone; a caller that wants its own position included has to add it there first, as
// SimpleOutput does.
void OutputShaderEffect::drawObjectAligned(Render::RenderObject& context, Media::RenderBuffer& target,
                                           Media::ResourceBuffer& source) {
    const OutputView& own = context.baseView;
    // Leads from a frame column to a picture column. A 100 wide picture at x 10 on a 1920 wide
    // frame gives (100 - 1920) / 2 - 10 = -920, so frame column 920 shows column 0 of the picture.
    const int32_t offsetX = roundAway((float(source.width) - float(target.width)) * 0.5f + (own.cx - own.x));
    const int32_t offsetY = roundAway((float(source.height) - float(target.height)) * 0.5f + (own.cy - own.y));
    OutputView view = context.getOutputView();
    if (view.alpha <= 0) return;
    const int32_t blend = frameBlend(view.blend);
    auto& set = shaders();
    ID3D11BlendState* over = resources().blendStateList.get(kBlendOver);
    if (blend == 0) {
        struct {
            float alpha;
            int32_t x, y;
            // Fills the block up to 16 bytes, the unit in which Direct3D 11 constant buffers are
            // sized.
            int32_t unused;
        } block{view.alpha, offsetX, offsetY, 0};
        set.setConstants16(&block);
        set.scaleAlphaOffset.draw(target, source, set.constants16.buffer.GetAddressOf(), over);
        return;
    }
    // No box is given, so the whole frame is copied.
    Media::ResourceBuffer& copy = *target.copyForBlend();
    // The field order differs from the block above although both go through the same 16-byte
    // buffer; each has to match its own shader.
    struct {
        int32_t blend;
        float alpha;
        int32_t x, y;
    } block{blend, view.alpha, offsetX, offsetY};
    set.setConstants16(&block);
    // Bound by hand, because this draw call does not take the constants as an argument as
    // scaleAlphaOffset does.
    d3d().context->PSSetConstantBuffers(0, 1, set.constants16.buffer.GetAddressOf());
    set.blendCompositeOffset.draw(target, source, copy, over);
}

// Draws the object again as the light sees it, into that light's shadow buffer. It runs straight
// after the lit draw with the same list and picture, and binds everything it changes itself.
void OutputShaderEffect::drawShadowMap(const LightView& light, Render::RenderObject& context,
                                       Media::ResourceBuffer& shadowBuffer, Media::ResourceBuffer& source,
                                       Media::VertexList& list) {
    OutputView view = context.getOutputView();
    Matrix transform = multiplyMatrix(view.getWorldMatrix(), view.getLightMatrix(light));
    Matrix transposed = transposeMatrix(transform);
    auto& buffer = shaders().objects.constants64;
    auto& device = d3d();
    auto* dc = device.context.Get();
    dc->UpdateSubresource(buffer.buffer.Get(), 0, nullptr, transposed.data(), 0, 0);
    // Goes to vertex slot 1, which leaves the object constants of the main draw in slot 0.
    dc->VSSetConstantBuffers(1, 1, buffer.buffer.GetAddressOf());
    auto& res = resources();
    // Uses the same choice of sampler as setDrawStates, so the picture is sampled as in the main
    // draw.
    device.bindPixelSampler0(context.baseView.sampler ? context.baseView.sampler
                                                      : res.samplerStateList.get(context.vertexList ? 1 : 0));
    device.bindBlendState(res.blendStateList.get(kBlendReplace));
    device.bindRasterizerState(res.rasterizerStateList.get(0));
    list.setShaderShadow();
    if (!source.shaderResourceView) source.createShaderResourceView();
    dc->PSSetShaderResources(0, 1, source.shaderResourceView.GetAddressOf());
    if (!shadowBuffer.unorderedAccessView) shadowBuffer.createUnorderedAccessView();
    // No colour target is bound at all: the result is written only through the unordered-access
    // view in slot 0.
    dc->OMSetRenderTargetsAndUnorderedAccessViews(0, nullptr, nullptr, 0, 1,
                                                  shadowBuffer.unorderedAccessView.GetAddressOf(), nullptr);
    // Without a render target nothing else sets the viewport, so it is fitted to the shadow buffer
    // here.
    D3D11_VIEWPORT viewport{0, 0, float(shadowBuffer.width), float(shadowBuffer.height), 0, 1};
    dc->RSSetViewports(1, &viewport);
    list.draw();
    // Releases the picture and the shadow buffer, so that a later draw can bind the buffer for
    // reading.
    ID3D11ShaderResourceView* none = nullptr;
    dc->PSSetShaderResources(0, 1, &none);
    dc->OMSetRenderTargets(0, nullptr, nullptr);
}

}  // namespace Effect
