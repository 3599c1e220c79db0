/*
 * Renders a scene through a camera object in two steps. controlVideo runs setUp while the view has
 * no camera object yet: this works out the eye, target and projection and stores them as members
 * for the objects drawn afterwards. When it runs again with the camera object set, finish lights
 * the collected picture, merges the transparent parts, blurs by depth and runs the camera filters.
 * Both steps share view, viewProjection and freeViewActive, so finish relies on setUp having run
 * for the same frame. Matrices act on row vectors, so products read from left to right.
 */
#include "effects/object/CameraControl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effect/EffectService.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/ResourceService.h"
#include "media/ShaderSet.h"
#include "project/Scene.h"
#include "render/RenderObject.h"
#include "render/RenderVideoWorker.h"

namespace Effect {
namespace {

constexpr float kDegreeToRadian = 0.017453292f;
constexpr int kBlendOver = 0;
constexpr int kBlendMultiplyColor = 11;  // target colour times the source colour, target alpha kept

Media::Direct3DService& d3d() { return Media::Direct3DService::Get(); }
Resource::ResourceService& resources() { return Resource::ResourceService::Get(); }
Resource::ShaderSet::ObjectShaders& objectShaders() { return resources().shaderSet->objects; }

// Only the first three components count; the fourth is ignored.
float dot3(const Vector4& a, const Vector4& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Vector4 normalize3(const Vector4& v) {
    const float length = std::sqrt(dot3(v, v));
    // A zero vector has no direction. Returning zeros keeps a division by zero from spreading NaN
    // into the rays.
    if (length == 0) return {0, 0, 0, 0};
    return {v[0] / length, v[1] / length, v[2] / length, 0};
}

// Unbinds the side buffers from the output stage so they can be read as textures.
void unbindOutputs() {
    // Direct3D 11 does not let a resource be bound for output and read as a shader input at the
    // same time, so this has to come before the side buffers are bound as textures.
    ID3D11UnorderedAccessView* none[6] = {};
    d3d().context->OMSetRenderTargetsAndUnorderedAccessViews(0, nullptr, nullptr, 0, 6, none, nullptr);
}

// Fills consecutive slots from first, creating a buffer's view on first use. A null entry clears
// its slot and still takes it up, so the following buffers keep their positions.
void bindTextures(uint32_t first, std::initializer_list<Media::ResourceBuffer*> buffers) {
    uint32_t slot = first;
    for (Media::ResourceBuffer* buffer : buffers) {
        ID3D11ShaderResourceView* view = nullptr;
        if (buffer) {
            if (!buffer->shaderResourceView) buffer->createShaderResourceView();
            view = buffer->shaderResourceView.Get();
        }
        d3d().context->PSSetShaderResources(slot++, 1, &view);
    }
}

void unbindTextures(uint32_t count) {
    // The array sets the limit: count must not exceed 10.
    ID3D11ShaderResourceView* none[10] = {};
    d3d().context->PSSetShaderResources(0, count, none);
}

// The lighting pass's block `Constant`.
struct LightingConstants {
    // Eight matrices, one for each light slot. Only lights of type 2 get one; the others stay
    // zero.
    float projection[8][16];
    CameraLightSource source[8];
    int32_t lightNum;
    float ambient[3];
};
// The shader reads this block by byte position: 512 bytes of matrices, 8 * 48 of lights and 16 for
// the count and ambient. Direct3D 11 also needs constant buffer sizes to be multiples of 16, and
// 912 is 57 * 16.
static_assert(sizeof(LightingConstants) == 912);

CameraLightSource lightAt(const Media::RenderBuffer& frame, size_t index) {
    CameraLightSource light;
    // Lights are stored in the frame as raw data, and copying the bytes avoids reading them
    // through a pointer of another type. The index must be below frame.lights.size().
    std::memcpy(&light, frame.lights[index].data(), sizeof light);
    return light;
}

}  // namespace

// Returns a copy, so chosenView can change the distance without altering the scene.
CameraEyeView freeCameraView(const Edit::Scene& scene) { return scene.cameraView; }

CameraControl::CameraControl() : BuiltinEffect(kKindControl, kMediaVideo, L"オブジェクト制御") {
    objectMedia = kMediaCamera;
    positionGroup = &position;
    rotationZItem = &tilt;
    // A layer number of 0 means that no object is followed, and a field of view of 0 selects the
    // fixed distance in getOwnView; the texts stand in for those zeros.
    targetLayer.zeroText = L"---";
    focusLayer.zeroText = L"---";
    fieldOfView.zeroText = L"既定値";
}

Vector4 CameraControl::getTargetObjectPosition(const EffectItemLayerObject& item, Render::RenderObject& context,
                                               const Vector4& fallback) {
    // One number per axis with the item's own sections and movement, holding the followed point
    // of every section: the result glides between the objects as the layer number changes.
    std::unique_ptr<EffectItem> axes[3];
    // Typed pointers into the clones above, which own the objects.
    EffectItemNumber* axis[3];
    for (int a = 0; a < 3; ++a) {
        axes[a] = item.clone();
        axis[a] = static_cast<EffectItemNumber*>(axes[a].get());
        // Coordinates are kept as integers with three decimals: 12.345 is stored as 12345. The
        // bounds are opened to the full integer range because the clone starts with limits meant
        // for layer numbers.
        axis[a]->scale = 1000;
        axis[a]->minimum = INT32_MIN;
        axis[a]->maximum = INT32_MAX;
        axis[a]->group = nullptr;
    }
    for (size_t i = 0; i < item.values.size(); ++i) {
        Vector4 point = fallback;
        // The stored value is divided by the item's scale to get the layer number, and the lower
        // limit of 1 prevents a division by zero. The setting counts layers from 1 and the lookup
        // from 0, so setting 3 searches layer 2.
        const int32_t layer = int32_t(item.values[i] / std::max(item.scale, 1));
        std::shared_ptr<Edit::Object> object;
        if (layer >= 1 && context.scene)
            object = Render::findLayerObject(*context.scene, layer - 1, context.frame, kMediaVideo);
        // An object is followed only if it starts with an input and has at least one more effect.
        // Otherwise this section keeps the fallback point.
        if (object && object->effects[0]->kind == kKindInput && object->effects.size() >= 2) {
            // Works on a copy so that the camera's own context stays as it is. Placement, group
            // and camera are cleared before the object is set, which leaves none of the camera's
            // placement in the result.
            Render::RenderObject other = context;
            other.layer = layer - 1;
            other.targets.reset();
            other.baseView.resetPlacement();
            other.baseView.groupObject.reset();
            other.baseView.cameraObject.reset();
            other.setObject(object);
            const OutputView placed = other.getOutputView();
            point = {placed.x, placed.y, placed.z, 1};
        }
        for (int a = 0; a < 3; ++a) {
            const double v = double(point[size_t(a)]) * 1000.0;
            // Clamped before the cast, because converting a double outside the integer range is
            // undefined behaviour.
            axis[a]->values[i] = int32_t(std::clamp(std::round(v), double(INT32_MIN), double(INT32_MAX)));
        }
    }
    return {float(axis[0]->getValue(context)), float(axis[1]->getValue(context)), float(axis[2]->getValue(context)),
            1};
}

// The target settings are an offset from a base point: the followed object, the camera itself, or
// the origin when nothing is followed.
Vector4 CameraControl::getTargetPosition(Render::RenderObject& context) {
    const Vector4 offset{float(targetX.getValue(context)), float(targetY.getValue(context)),
                         float(targetZ.getValue(context)), 0};
    // Following the camera's own layer makes the offset relative to the eye, so the view direction
    // stays fixed while the camera travels. With the eye at (100, 0, -1000) and an offset of (0,
    // 0, 500), the target is (100, 0, -500). The layer must not be animated, since only its first
    // value is compared.
    const bool followsCamera = targetLayer.movement == EffectService::noMove() && !targetLayer.values.empty() &&
                               context.object && targetLayer.valueAt(0) - 1 == context.object->layer;
    Vector4 base{0, 0, 0, 1};
    if (followsCamera)
        base = {float(x.getValue(context)), float(y.getValue(context)), float(z.getValue(context)), 1};
    else
        base = getTargetObjectPosition(targetLayer, context, {0, 0, 0, 1});
    return {base[0] + offset[0], base[1] + offset[1], base[2] + offset[2], 1};
}

CameraEyeView CameraControl::getOwnView(Render::RenderObject& context, uint32_t height) {
    CameraEyeView own;
    own.eye = {float(x.getValue(context)), float(y.getValue(context)), float(z.getValue(context)), 1};
    own.target = getTargetPosition(context);
    own.tilt = float(tilt.getValue(context));
    const float angle = float(fieldOfView.getValue(context));
    // The distance at which the frame height exactly fills the viewing angle: height 1080 at 90
    // degrees gives 540 / tan 45° = 540. Angles of 0 or less use 1024.
    own.distance = angle <= 0 ? 1024.0f : float(height) * 0.5f / std::tan(angle * 0.5f * kDegreeToRadian);
    return own;
}

Matrix CameraControl::getCameraViewMatrix(const CameraEyeView& view, float w, float h, Vector4* direction) {
    Vector4 target = view.target;
    // With eye and target at the same point there is no direction to look in, so the target is
    // pushed one unit along Z.
    if (target[0] == view.eye[0] && target[1] == view.eye[1] && target[2] == view.eye[2]) target[2] += 1;
    const Vector4 toward{target[0] - view.eye[0], target[1] - view.eye[1], target[2] - view.eye[2], 0};
    // Reported as the plain difference, not scaled to unit length.
    if (direction) *direction = toward;
    const Matrix look = lookToMatrix(view.eye, toward, view.up);
    const float d = view.distance;
    // Clip w takes the camera-space depth z and clip z the constant d / 20, so the depth value is
    // d / (20 * z): 1 at z = d / 20, 0.05 at z = d, and falling with distance. At z = d one unit
    // covers one pixel. The minus sign turns the scene's downward Y into the device's upward Y.
    const Matrix perspective{2 * d / w, 0, 0, 0, 0, -2 * d / h, 0, 0, 0, 0, 0, 1, 0, 0, d / 20, 0};
    return multiplyMatrix(multiplyMatrix(look, rotationZMatrix(view.tilt)), perspective);
}

// Gives a unit vector from each screen corner towards the eye, in the order top left, top right,
// bottom right, bottom left. lightPass depends on this order.
std::array<Vector4, 4> CameraControl::getScreenCornerRays(const CameraEyeView& view, float w, float h) {
    Vector4 target = view.target;
    // Must match the same step in getCameraViewMatrix, or the rays would belong to a different
    // view from the one drawn.
    if (target[0] == view.eye[0] && target[1] == view.eye[1] && target[2] == view.eye[2]) target[2] += 1;
    const Vector4 toward{target[0] - view.eye[0], target[1] - view.eye[1], target[2] - view.eye[2], 0};
    const Matrix inverse =
        inverseMatrix(multiplyMatrix(lookToMatrix(view.eye, toward, view.up), rotationZMatrix(view.tilt)));
    // The camera sits at the origin of its own space, so the inverse view matrix maps the origin
    // back to the eye in the scene.
    const Vector4 eye = transformPoint({0, 0, 0, 1}, inverse);
    const float d = view.distance;
    const Vector4 corners[4] = {{-w / 2, -h / 2, d, 1}, {w / 2, -h / 2, d, 1}, {w / 2, h / 2, d, 1}, {-w / 2, h / 2, d, 1}};
    std::array<Vector4, 4> rays;
    for (int i = 0; i < 4; ++i) {
        const Vector4 corner = transformPoint(corners[i], inverse);
        rays[size_t(i)] = normalize3({eye[0] - corner[0], eye[1] - corner[1], eye[2] - corner[2], 0});
    }
    return rays;
}

CameraEyeView CameraControl::chosenView(const Render::RenderObject& context, const CameraEyeView& own,
                                        bool freeView) const {
    if (freeView && context.scene) {
        CameraEyeView free = freeCameraView(*context.scene);
        // The free view brings its own eye and target but keeps the camera's distance, and with it
        // the camera's field of view.
        free.distance = own.distance;
        return free;
    }
    return own;
}

// Calculates the matrix from the context alone and leaves the stored members untouched, so it does
// not need setUp to have run.
Matrix CameraControl::computeViewProjection(Render::RenderObject& context, uint32_t width, uint32_t height) {
    const bool freeView = context.videoWorker && context.videoWorker->cameraFreeView && context.anchorList;
    const CameraEyeView drawn = chosenView(context, getOwnView(context, height), freeView);
    return getCameraViewMatrix(drawn, float(width), float(height));
}

void CameraControl::controlVideo(Render::RenderObject& context) {
    if (!context.baseView.target) return;
    // The camera object in the view tells the two steps apart: setUp puts it there, so the next
    // call with that view goes to finish. Without a target frame neither runs.
    if (!context.baseView.cameraObject)
        setUp(context);
    else
        finish(context);
}

void CameraControl::setUp(Render::RenderObject& context) {
    Media::RenderBuffer& frame = *context.baseView.target;
    context.baseView.groupObject.reset();
    context.baseView.cameraObject = context.object;
    // Kept as a member because the choice depends on anchorList, which is cleared at the end of
    // this method. finish then draws with the same choice.
    freeViewActive = context.videoWorker && context.videoWorker->cameraFreeView && context.anchorList;
    // Holds the camera's own view even when the free view is active; the free one only enters
    // through chosenView. The focus point therefore stays on the camera's real target.
    view = getOwnView(context, frame.height);

    // The lights and camera scripts of the camera's own chain and of the filter objects below it.
    context.layer = context.object->layer;
    // Collects the objects on the camera's layer, lets them prepare, then drops the list; finish
    // collects them again for the camera filters.
    context.collectTargetObjects(kMediaVideo);
    context.preInputTargetObjects();
    context.targets.reset();

    const CameraEyeView drawn = chosenView(context, view, freeViewActive);
    viewProjection = getCameraViewMatrix(drawn, float(frame.width), float(frame.height), &viewDirection);
    focusPoint = view.target;
    matricesSet = true;
    axisGuidePoint = {0, 0, 0, 0};
    context.anchorList = nullptr;  // the camera's anchors come with its finishing task
}

void CameraControl::finish(Render::RenderObject& context) {
    Media::RenderBuffer& frame = *context.baseView.target;
    if (!frame.texture) return;
    // Recomputed from the members that setUp stored, so the rays agree with viewProjection.
    const CameraEyeView drawn = chosenView(context, view, freeViewActive);
    if (!frame.lights.empty())
        lightPass(context, frame, getScreenCornerRays(drawn, float(frame.width), float(frame.height)));
    if (context.anchorList) drawGuides(context, frame);
    // Comes after lighting, because the opaque and transparent parts are lit with their own
    // normals and depths and cannot be told apart once merged. The focus blur follows, so that it
    // works on the merged picture.
    transparentPass(frame);
    const float strength = float(depthBlur.getValue(context));
    if (strength > 0) focusPass(context, frame, strength);

    context.layer = context.object->layer;
    context.collectTargetObjects(kMediaVideo);
    context.controlCameraFilters();
    context.targets.reset();
}

// Adds the colours of type 0 lights to a base level that starts at 1 and is multiplied by each
// light's ambientScale. Scales of 0.5 and 0.8 with one type 0 colour of 0.1 give 0.4 + 0.1 = 0.5.
std::array<float, 3> CameraControl::ambientOf(const Media::RenderBuffer& frame, size_t count) {
    std::array<float, 3> sum{0, 0, 0};
    float scale = 1;
    for (size_t i = 0; i < count; ++i) {
        const CameraLightSource light = lightAt(frame, i);
        if (light.type == 0)
            for (int c = 0; c < 3; ++c) sum[size_t(c)] += light.color[c];
        scale *= light.ambientScale;
    }
    for (float& c : sum) c += scale;
    return sum;
}

void CameraControl::lightPass(Render::RenderObject& context, Media::RenderBuffer& frame,
                              const std::array<Vector4, 4>& rays) {
    const float w = float(frame.width), h = float(frame.height);
    // Corners in strip order with the ray of the corner each covers.
    const float quad[4][6] = {{-1, 1, 0, rays[0][0], rays[0][1], rays[0][2]},
                              {1, 1, 0, rays[1][0], rays[1][1], rays[1][2]},
                              {-1, -1, 0, rays[3][0], rays[3][1], rays[3][2]},
                              {1, -1, 0, rays[2][0], rays[2][1], rays[2][2]}};
    // Each vertex is 24 bytes: three floats of position and three of ray. A strip wants bottom
    // left before bottom right, so rays 3 and 2 appear swapped against the corner order.
    Media::VertexBufferCommon vertices{4, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP, 24};
    vertices.create(quad, 4, 24);

    // The constant block has room for eight lights; further ones are ignored.
    const size_t count = std::min<size_t>(frame.lights.size(), 8);
    LightingConstants constants{};
    constants.lightNum = int32_t(count);
    const std::array<float, 3> ambient = ambientOf(frame, count);
    std::memcpy(constants.ambient, ambient.data(), sizeof constants.ambient);
    // Maps frame pixels to device coordinates: (0, 0) becomes (-1, 1) and (w, h) becomes (1, -1).
    // Depth passes through unchanged.
    const Matrix toDevice{2 / w, 0, 0, 0, 0, -2 / h, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
    const Matrix flipY = scalingMatrix(1, -1, 1);
    // Leads from a pixel and its depth back to a point in the scene. Each light's matrix then
    // carries that point into the light's own view for the shadow lookup.
    const Matrix fromDevice = multiplyMatrix(toDevice, inverseMatrix(viewProjection));
    for (size_t i = 0; i < count; ++i) {
        constants.source[i] = lightAt(frame, i);
        if (constants.source[i].type != 2) continue;
        const CameraLightSource& light = constants.source[i];
        const LightView lightView{light.direction[0], light.direction[1], light.direction[2], light.shadowRange[0],
                                  light.shadowRange[1]};
        const Matrix m = multiplyMatrix(multiplyMatrix(fromDevice, context.baseView.getLightMatrix(lightView)), flipY);
        // The shader's block takes its matrices transposed.
        const Matrix t = transposeMatrix(m);
        std::memcpy(constants.projection[i], t.data(), sizeof constants.projection[i]);
    }
    Media::ConstantBufferCommon buffer;
    buffer.create(&constants, sizeof constants);

    auto& device = d3d();
    auto* dc = device.context.Get();
    auto& shaders = objectShaders();
    unbindOutputs();
    // Slots 0 and 1 are kept for normals and depth, so light i uses slot i + 2. Eight lights reach
    // slot 9, which is why ten slots are cleared at the end.
    for (size_t i = 0; i < count; ++i)
        if (i < frame.shadowBuffers.size() && frame.shadowBuffers[i]) bindTextures(uint32_t(i) + 2, {frame.shadowBuffers[i].get()});
    dc->PSSetConstantBuffers(0, 1, buffer.buffer.GetAddressOf());
    device.bindPixelSampler0(resources().samplerStateList.get(1));
    device.bindRasterizerState(resources().rasterizerStateList.get(0));
    // The pass outputs light, not a picture: blending multiplies it into the colours already in
    // the target.
    device.bindBlendState(resources().blendStateList.get(kBlendMultiplyColor));
    device.bindVertexShader(shaders.lightingVertex);
    device.bindPixelShader(shaders.lighting);

    device.setRenderTarget(frame);
    bindTextures(0, {frame.getNormalBuffer(), frame.getDepthBuffer()});
    device.drawVertexBuffer(vertices);
    // Releases the frame as an output before the same quad is drawn again, this time onto the
    // transparent buffer with that buffer's normals and depths.
    dc->OMSetRenderTargets(0, nullptr, nullptr);
    device.setRenderTarget(*frame.getTransparentBuffer());
    bindTextures(0, {frame.getNormalTransparentBuffer(), frame.getTransparentDepthBuffer()});
    device.drawVertexBuffer(vertices);
    dc->OMSetRenderTargets(0, nullptr, nullptr);
    unbindTextures(10);
}

void CameraControl::transparentPass(Media::RenderBuffer& frame) {
    setDepthRenderTarget(frame);
    Media::PixelShader::drawFullScreen(&objectShaders().transparentResolve, resources().blendStateList.get(kBlendOver),
                                       nullptr);
    // Frees the outputs so that focusPass can read the depth and transparent buffers.
    unbindOutputs();
}

// Works in two draws: the first writes a blur radius for each pixel from the depths, the second
// blurs the frame by those radii.
void CameraControl::focusPass(Render::RenderObject& context, Media::RenderBuffer& frame, float strength) {
    // Without a focus layer, the camera's own target is in focus.
    const Vector4 focus = getTargetObjectPosition(focusLayer, context, view.target);
    const Vector4 clip = transformPoint(focus, viewProjection);
    // Clip w over clip z is 20 * z / d, so the first value comes to z * 1024 / d. At the default
    // distance of 1024 that is simply the depth of the focus point.
    const float focusData[4] = {clip[3] * 51.2f / clip[2], strength * 8, 0, 0};

    auto& device = d3d();
    auto& res = resources();
    auto& shaders = objectShaders();
    unbindOutputs();
    // 16384 is the largest 2D texture side that Direct3D 11 allows.
    Media::ResourceBuffer radius(std::min(frame.width, 16384u), std::min(frame.height, 16384u), DXGI_FORMAT_R32_FLOAT);
    res.shaderSet->setConstants16(focusData);
    device.context->PSSetConstantBuffers(0, 1, res.shaderSet->constants16.buffer.GetAddressOf());
    device.setRenderTarget(radius);
    bindTextures(0, {frame.getDepthBuffer(), frame.getTransparentDepthBuffer(), frame.getTransparentBuffer()});
    Media::PixelShader::drawFullScreen(&shaders.focusRadius, nullptr, nullptr);
    device.context->OMSetRenderTargets(0, nullptr, nullptr);
    unbindTextures(3);

    // The frame is the target of the second draw, so its picture has to be read from a copy. If no
    // copy can be made, the frame stays unblurred.
    std::unique_ptr<Media::ResourceBuffer> copy = frame.createResourceBuffer(true);
    if (!copy) return;
    device.bindPixelSampler0(res.samplerStateList.get(1));
    device.setRenderTarget(frame);
    bindTextures(0, {copy.get(), &radius});
    Media::PixelShader::drawFullScreen(&shaders.focusBlur, nullptr, nullptr);
    device.context->OMSetRenderTargets(0, nullptr, nullptr);
    unbindTextures(2);
}

}  // namespace Effect
