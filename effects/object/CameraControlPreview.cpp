// The camera control's preview side: the guide lines drawn into preview frames, the camera
// anchor and the free-view button, and the drags that orbit, pan and dolly the camera.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Singleton.h"
#include "effect/AnchorList.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectService.h"
#include "effects/object/CameraControl.h"
#include "effects/object/CameraGuide.h"
#include "effects/object/OutputEffects.h"
#include "media/Direct3DService.h"
#include "media/RenderBuffer.h"
#include "media/ResourceService.h"
#include "media/ShaderSet.h"
#include "media/VertexList.h"
#include "project/EditCommand.h"
#include "project/EditService.h"
#include "project/Scene.h"
#include "render/RenderObject.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"

namespace Effect {
namespace {

// Projects guide lines and anchors into preview frames and turns mouse drags back into camera
// values. Lines and anchors alike go through viewProjection, so that matrix must be computed for
// the frame before drawGuides or drawAnchor runs. drawCameraAnchors packs the view into an anchor
// item as target, pitch, yaw and distance; dragCameraAnchor changes those, rebuilds the eye from
// them and stores it. The free-view state recorded in that item decides whether the result goes to
// the scene's free camera or to the camera's own items.
constexpr int kBlendOver = 0;
// 2000 pixels make a full turn, so a 500-pixel drag orbits by 90 degrees.
constexpr float kOrbitStep = 2 * 3.14159265f * 0.0005f;  // radians per pixel
// Pitch is measured from the +Y axis. At exactly 0 or pi its sine is zero, so yaw would stop
// having an effect and the gaze would be vertical; the limits stay about 0.001 short of both.
constexpr float kMinPitch = 0.001f, kMaxPitch = 3.1405928f;
// In world units: the closest a dolly may bring the eye to the target, and the distance travelled
// per pixel of drag.
constexpr float kMinDistance = 4, kDollyStep = 8;
constexpr float kFreeViewMinTarget = 256;
// The grid dialog's ranges: a scene file may hold anything, the drawing keeps to these.
constexpr float kGridStepMin = 1, kGridStepMax = 10000, kGridRangeMin = 10, kGridRangeMax = 100000;

using Color = std::array<float, 4>;

Media::Direct3DService& d3d() { return Media::Direct3DService::Get(); }
Resource::ResourceService& resources() { return Resource::ResourceService::Get(); }

// The fourth component tells points (1) from directions (0): add3 and scale3 keep the one of their
// first argument, sub3 gives 0 because the difference of two points is a direction.
Vector4 add3(const Vector4& a, const Vector4& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3]}; }
Vector4 sub3(const Vector4& a, const Vector4& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2], 0}; }
Vector4 scale3(const Vector4& a, float s) { return {a[0] * s, a[1] * s, a[2] * s, a[3]}; }
float length3(const Vector4& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

float heldTo(float v, float low, float high) { return v >= low ? std::min(v, high) : low; }  // NaN: low

// Each item is judged alone, so a group passes even when X holds one value and Y holds the
// alternative count.
bool sameSectionCount(const EffectItemNumberGroup& group, size_t count, size_t alternative) {
    for (const EffectItemNumber* item : group.items)
        if (item->values.size() != count && item->values.size() != alternative) return false;
    return true;
}

// The section point the frame lies on (the last point on the object's last frame, a section start
// when the frame is exactly there), else every section.
int32_t sectionPointAt(const Edit::Object& object, int32_t frame) {
    // The end is tested before the start, so an object one frame long yields its last point. With
    // start 100, end 199 and sections {30, 60}: frame 100 gives 0, 130 gives 1, 160 gives 2, 199
    // gives 3, and 131 gives kCurrentValueId.
    if (frame == object.end) return int32_t(object.sections.size()) + 1;
    if (frame == object.start) return 0;
    for (size_t i = 0; i < object.sections.size(); ++i)
        if (frame == object.start + object.sections[i]) return int32_t(i) + 1;
    return Anchor::kCurrentValueId;
}

}  // namespace

struct CameraControl::CommonResource {
    CommonResource() {
        guide.loadFromMemory(kShaderCameraGuide, sizeof kShaderCameraGuide);
        // 16 bytes hold exactly one Color, the four floats drawGuideLine uploads before each line.
        constants.create(nullptr, 16);
    }
    Media::PixelShader guide;
    Media::ConstantBufferCommon constants;
};

// ---- guides

bool CameraControl::guideLineQuad(const Matrix& viewProjection, const Vector4& a, const Vector4& b, float halfWidth,
                                  float width, float height, Media::XYZ_UV (&quad)[4]) {
    // The points stay in homogeneous clip space until the near-plane cut is done. Dividing first
    // would mirror a point behind the eye, where w is negative, to the wrong side of the screen.
    Vector4 pa = transformPoint(a, viewProjection), pb = transformPoint(b, viewProjection);
    // f is positive in front of the near plane: clip z is the constant near depth, w the view depth.
    const float fa = pa[2] != 0 ? pa[3] / pa[2] - 1 : -1, fb = pb[2] != 0 ? pb[3] / pb[2] - 1 : -1;
    if (fa <= 0 && fb <= 0) return false;
    if (fa <= 0 || fb <= 0) {
        // Exactly one end is in front here, so the divisor cannot be zero. With near depth 10 and
        // ends at w 30 and 5, fa is 2 and fb is -0.5; t is 0.8 and the cut lands at w = 30 - 25 *
        // 0.8 = 10, on the plane.
        const float t = fa / (fa - fb);
        Vector4 cut;
        for (size_t i = 0; i < 4; ++i) cut[i] = pa[i] + (pb[i] - pa[i]) * t;
        (fa <= 0 ? pa : pb) = cut;
    }
    // Only x, y and z are divided; w must stay intact as the divisor for all three.
    for (Vector4* p : {&pa, &pb})
        for (size_t i = 0; i < 3; ++i) (*p)[i] /= (*p)[3];
    const float hw = width / 2, hh = height / 2;
    // The direction is taken in pixels, not in normalized coordinates, so that the perpendicular
    // is right and the line equally thick at any aspect ratio.
    float dx = (pb[0] - pa[0]) * hw, dy = (pb[1] - pa[1]) * hh;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A line seen end-on has no length; both offsets then stay zero and the quad collapses to a
    // point instead of dividing by zero.
    if (length > 0) dx /= length, dy /= length;
    // The perpendicular is turned back from pixels to normalized units. For a horizontal line of
    // half-width 1.5 in a 1080-pixel-high frame, oy is 1.5 / 540, about 0.0028 on either side.
    const float ox = -dy * halfWidth / hw, oy = dx * halfWidth / hh;
    quad[0] = {pa[0] + ox, pa[1] + oy, pa[2], 0, 0, 1, 0};
    quad[1] = {pa[0] - ox, pa[1] - oy, pa[2], 0, 1, 1, 0};
    quad[2] = {pb[0] + ox, pb[1] + oy, pb[2], 1, 0, 1, 0};
    quad[3] = {pb[0] - ox, pb[1] - oy, pb[2], 1, 1, 1, 0};
    return true;
}

// Every call uploads its colour, binds its whole state and leaves no render target bound. Code
// that draws after a guide line must therefore bind its own shaders and target again.
void CameraControl::drawGuideLine(Media::RenderBuffer& frame, const Vector4& a, const Vector4& b, float halfWidth,
                                  const Color& color) {
    Media::XYZ_UV quad[4];
    if (!guideLineQuad(viewProjection, a, b, halfWidth, float(frame.width), float(frame.height), quad)) return;
    // Reached only after the quad test, so lines wholly behind the camera create no device
    // objects.
    if (!resource) resource = std::make_shared<CommonResource>();
    auto& device = d3d();
    auto* dc = device.context.Get();
    dc->UpdateSubresource(resource->constants.buffer.Get(), 0, nullptr, color.data(), 0, 0);
    dc->PSSetConstantBuffers(0, 1, resource->constants.buffer.GetAddressOf());
    Media::VertexBufferCommon vertices{4, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP, sizeof(Media::XYZ_UV)};
    vertices.create(quad, 4, sizeof(Media::XYZ_UV));
    device.bindVertexShader(resources().shaderSet->fullScreenTexVertexShader);
    device.bindPixelShader(resource->guide);
    device.bindBlendState(resources().blendStateList.get(kBlendOver));
    device.bindRasterizerState(resources().rasterizerStateList.get(0));
    setDepthRenderTarget(frame);
    device.drawVertexBuffer(vertices);
    // Direct3D 11 does not allow a texture to be bound as output and shader input together, so the
    // frame is released for later passes that may read it.
    dc->OMSetRenderTargets(0, nullptr, nullptr);
}

void CameraControl::drawGuides(Render::RenderObject& context, Media::RenderBuffer& frame) {
    const Render::RenderVideoWorker* worker = context.videoWorker;
    const Edit::Scene* scene = context.scene;
    if (worker && worker->cameraGrid && scene) {
        // A step of 0 or one too small to advance would never end: keep to the dialog's ranges.
        const float s = heldTo(scene->gridStep, kGridStepMin, kGridStepMax);
        const float r = heldTo(scene->gridRange, kGridRangeMin, kGridRangeMax);
        const Color grey{0.4f, 0.4f, 0.4f, 0.8f};
        // With range 1000 and step 300 this is floor(6.67) = 6, giving seven lines each way from
        // -1000 to 800; the far edge gets a line only when the step divides the full width. The
        // clamped ranges cap the count at 200000, well within int32_t.
        const int32_t count = int32_t(std::floor(2 * r / s));
        for (int32_t i = 0; i <= count; ++i) {
            // Computed from the index rather than by adding the step repeatedly, so rounding
            // errors don't build up across the grid.
            const float t = -r + float(i) * s;
            drawGuideLine(frame, {t, 0, -r, 1}, {t, 0, r, 1}, 1, grey);
            drawGuideLine(frame, {-r, 0, t, 1}, {r, 0, t, 1}, 1, grey);
        }
    }
    // The axes cross at the camera's own target even while the free view is drawn, because view
    // never holds the free camera here.
    if (scene && context.object && scene->focus == context.object) {
        axisGuidePoint = view.target;
        axisGuidePoint[3] = 1;
        const Vector4& p = axisGuidePoint;
        // Long enough to look endless. One end usually lies behind the eye, and guideLineQuad cuts
        // it at the near plane.
        constexpr float kFar = 1000000;
        drawGuideLine(frame, {-kFar, p[1], p[2], 1}, {kFar, p[1], p[2], 1}, 1.5f, {0.4f, 0.15f, 0.15f, 0.4f});
        drawGuideLine(frame, {p[0], p[1], -kFar, 1}, {p[0], p[1], kFar, 1}, 1.5f, {0.15f, 0.15f, 0.4f, 0.4f});
        drawGuideLine(frame, {p[0], -kFar, p[2], 1}, {p[0], kFar, p[2], 1}, 1.5f, {0.1f, 0.2f, 0.1f, 0.4f});
    }
    if (!freeViewActive) return;

    // The real camera seen from the free one: its line of sight, screen rectangle and frustum.
    const Color white{1, 1, 1, 0.8f};
    const float w = float(frame.width), h = float(frame.height);
    const Vector4 eye = view.eye;
    Vector4 target = view.target;
    // A zero gaze vector has no direction to build the look-at matrix from, so the copy of the
    // target is moved one unit along +Z.
    if (target[0] == eye[0] && target[1] == eye[1] && target[2] == eye[2]) target[2] += 1;
    // Look-at followed by roll leads from world to camera space; the inverse carries the screen
    // rectangle, laid out in camera space, back into the world.
    const Matrix inverse = inverseMatrix(
        multiplyMatrix(lookToMatrix(eye, sub3(target, eye), view.up), rotationZMatrix(view.tilt)));
    const float d = view.distance;
    // One unit per frame pixel at the view's distance, with Y pointing down: a 1920 x 1080 frame
    // gives corners at ±960 and ±540.
    const Vector4 local[4] = {{-w / 2, -h / 2, d, 1}, {w / 2, -h / 2, d, 1}, {w / 2, h / 2, d, 1}, {-w / 2, h / 2, d, 1}};
    Vector4 corner[4];  // top-left, top-right, bottom-right, bottom-left
    for (int i = 0; i < 4; ++i) corner[i] = transformPoint(local[i], inverse);
    drawGuideLine(frame, eye, view.target, 1.5f, white);
    for (int i = 0; i < 4; ++i) drawGuideLine(frame, corner[i], corner[(i + 1) % 4], 1, white);
    for (int i = 0; i < 4; ++i) drawGuideLine(frame, eye, corner[i], 1.5f, white);

    // The frustum's faces: dark on top, right and left, light below.
    auto& device = d3d();
    auto& shaders = resources().shaderSet->objects;
    ObjectConstants constants{};
    // HLSL packs constant-buffer matrices by column unless told otherwise, hence the transpose
    // before the upload. The triangles below share this one set of constants.
    const Matrix t = transposeMatrix(viewProjection);
    std::copy(t.begin(), t.end(), constants.projection);
    constants.alpha = 1;
    setObjectConstants(constants);
    device.bindVertexShader(shaders.objectColorVertex);
    device.bindPixelShader(shaders.objectColor);
    device.bindBlendState(resources().blendStateList.get(kBlendOver));
    device.bindRasterizerState(resources().rasterizerStateList.get(0));
    // Needed again although the lines went to the same frame: each drawGuideLine call ends by
    // unbinding the target.
    device.setRenderTarget(frame);
    auto vertex = [](const Vector4& p, float shade) { return Media::XYZ_COL{p[0], p[1], p[2], shade, shade, shade, 0.3f}; };
    const int faces[4][3] = {{0, 1, 0}, {1, 2, 0}, {3, 0, 0}, {2, 3, 1}};  // corner, corner, light
    // Each face is a triangle from the eye to two neighbouring corners. The last entry, {2, 3, 1},
    // joins bottom-right and bottom-left in white; the others are black, all at alpha 0.3.
    for (const auto& f : faces)
        device.drawTriangle(vertex(eye, float(f[2])), vertex(corner[f[0]], float(f[2])), vertex(corner[f[1]], float(f[2])));
    device.context->OMSetRenderTargets(0, nullptr, nullptr);
}

// ---- anchors

void CameraControl::getOutputView(OutputView& view, Render::RenderObject& context) {
    // The parameter hides the member of the same name, so this fills the caller's view and leaves
    // the camera's own untouched. The context's base view is copied before the offsets are added.
    view = context.baseView;
    view.x += float(x.getValue(context));
    view.y += float(y.getValue(context));
    view.z += float(z.getValue(context));
}

// Draws nothing while the display is locked or the object's layer is locked, so a locked camera
// offers no anchors to drag.
void CameraControl::drawAnchor(Render::RenderObject& context, int32_t, int32_t) {
    if (!context.anchorList || !context.object || !context.scene || displayLock) return;
    if (const auto& list = context.scene->getLayerObjectList(context.object->layer); list.layer && list.layer->lock)
        return;
    // Anchor items take a shared pointer to their effect. It is looked up in the object's list,
    // since wrapping this in a new pointer would create a second owner.
    std::shared_ptr<EffectBase> self;
    for (const auto& each : context.object->effects)
        if (each.get() == this) self = each;
    if (!self) return;
    drawCameraAnchors(context, self);
    if (freeViewActive) {
        // The real camera's position, dragged like any placed point while seen from outside.
        OutputView at = context.baseView;
        // The coordinates replace those of the base view rather than adding to them, unlike in
        // getOutputView.
        at.x = float(x.getValue(context)), at.y = float(y.getValue(context)), at.z = float(z.getValue(context));
        // Section, frame and time are put back after the call, so the filter anchors below are
        // drawn for the moment the context came in with.
        const Render::SectionTime section = context.section;
        const int32_t frame = context.frame;
        const double time = context.time;
        context.fixedSizeAnchor = 1;
        drawMainAnchor(context, self, at, 0, 0, Anchor::kObjectAnchor);
        context.section = section, context.frame = frame, context.time = time;
    }
    if (const Media::RenderBuffer* frame = context.baseView.target) {
        context.layer = context.object->layer;
        // The targets are collected for the layer just set, used by drawFilterAnchors and then
        // dropped so that they don't outlive this pass.
        context.collectTargetObjects(kMediaVideo);
        context.drawFilterAnchors(kMediaVideo, int32_t(frame->width), int32_t(frame->height));
        context.targets.reset();
    }
}

void CameraControl::drawCameraAnchors(Render::RenderObject& context, const std::shared_ptr<EffectBase>& self) {
    Anchor::AnchorList& list = *context.anchorList;
    const CameraView drawn = freeViewActive ? freeCameraView(*context.scene) : view;
    const Vector4 eye = drawn.eye, target = drawn.target;
    if (context.scene->focus == context.object)
        list.addProjectedCross(context.object, self, target, viewProjection, 0);

    const bool sectionAnchors =
        isSectionAnchorAvailable(position, context) && isSectionAnchorAvailable(targetGroup, context);
    // The third argument picks the icon state: 0 in free view, 1 when both the position and target
    // groups offer section anchors, 2 otherwise. Free view takes precedence.
    list.addImage(context.object, self, Anchor::kCameraIconId, freeViewActive ? 0 : sectionAnchors ? 1 : 2);

    // The layer item counts from 1 and object layers from 0, so a value of 3 names layer 2. A
    // target layer with movement never counts as following, as its value may change over time.
    const bool followsCamera = targetLayer.movement == EffectService::noMove() && !targetLayer.values.empty() &&
                               targetLayer.valueAt(0) - 1 == context.object->layer;
    const Vector4 g = sub3(eye, target);
    Anchor::AnchorItem item(Anchor::kWholeView, Anchor::kRawOffset, context.object, self,
                            sectionPointAt(*context.object, context.frame));
    item.matrix = viewProjection;
    // start holds the raw offsets and current the resolved target. They differ when a target layer
    // is set: the drag orbits around current but writes back start.
    item.start = {float(targetX.getValue(context)), float(targetY.getValue(context)), float(targetZ.getValue(context)), 1};
    item.current = target;
    // The eye in polar form around the target: pitch from +Y, yaw from +Z, then distance. Eye (0,
    // 0, -1024) with the target at the origin gives pi/2, pi and 1024. The fourth value marks a
    // target that moves with the camera, which free view rules out.
    item.base = {std::atan2(std::sqrt(g[0] * g[0] + g[2] * g[2]), g[1]), std::atan2(g[0], g[2]), length3(g),
                 !freeViewActive && followsCamera ? 1.0f : 0.0f};
    item.factor = freeViewActive ? 1.0f : 0.0f;  // the drag writes the scene's free camera
    list.items.push_back(std::move(item));
}

bool CameraControl::isCameraSectionEditable(int32_t id, const Edit::Object& object) const {
    // The current-value id names no particular point, so it is accepted only while all six items
    // hold a single value.
    if (id == Anchor::kCurrentValueId)
        return sameSectionCount(position, 1, 1) && sameSectionCount(targetGroup, 1, 1);
    if (id < 0 || id > 99999999) return true;
    // Section points are the start, the end and each boundary between, so two sections entries
    // make four points, numbered 0 to 3 as in sectionPointAt. An item must hold one value or one
    // for each point.
    const size_t points = object.sections.size() + 2;
    return sameSectionCount(position, 1, points) && sameSectionCount(targetGroup, 1, points);
}

bool CameraControl::anchorEvent(Anchor::AnchorEvent& event) {
    if (event.kind == Anchor::AnchorEvent::kClick && event.id == Anchor::kCameraIconId) {
        const auto* render = System::Singleton<Render::RenderService>::instance();
        // The render service's flag is preferred over freeViewActive, which is only as recent as
        // the last frame drawn. The click is still dispatched after the toggle.
        const bool on = render ? render->videoWorker.cameraFreeView != 0 : freeViewActive != 0;
        Edit::EditCommand::setCameraFreeView(!on);
        return dispatchAnchorEvent(event);
    }
    if (event.kind == Anchor::AnchorEvent::kRightDrag) {
        // GetKeyState sets the high bit while a key is down, which makes the returned short
        // negative.
        dragCameraAnchor(event, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0);
        return true;
    }
    return dispatchAnchorEvent(event);
}

void CameraControl::dragCameraAnchor(Anchor::AnchorEvent& event, bool shift, bool ctrl) {
    const float dx = float(event.stepX), dy = float(event.stepY);
    // References into the event, so each step continues from the pitch, yaw, distance and target
    // the previous one left. The layout is the one drawCameraAnchors gives its anchor item.
    Vector4& offsets = event.start;
    Vector4& target = event.current;
    float& pitch = event.base[0];
    float& yaw = event.base[1];
    float& distance = event.base[2];
    const bool relative = event.base[3] != 0, freeView = event.factor != 0;
    const int32_t midpoints = event.object ? int32_t(event.object->sections.size()) : 0;
    // A free-view drag writes no item values, so the section check applies only to the camera's
    // own view.
    const bool editable = freeView || (event.object && isCameraSectionEditable(event.id, *event.object));
    if (!editable) {
        SetCursor(LoadCursorW(nullptr, IDC_NO));
        return;
    }
    // The world-space movement of the target for the mouse's (-dx, -dy) on screen.
    auto panned = [&] {
        const Vector4 moved = Anchor::AnchorList::unprojectDelta(event, target, event.matrix, -int32_t(dx), -int32_t(dy));
        return sub3(moved, target);
    };

    // The target rides along with the camera here, so only the position is changed, by adding. A
    // plain drag pans just as Shift does, and Ctrl moves along the gaze.
    if (relative) {
        Vector4 delta;
        if (ctrl) {
            // The offsets run from camera to target and so give the gaze direction, with +Z
            // standing in when they are zero. For offsets (0, 0, 1024) and a 3-pixel drag down,
            // the camera moves by -24 in Z, away from the target.
            Vector4 n = length3(offsets) > 0 ? scale3(offsets, 1 / length3(offsets)) : Vector4{0, 0, 1, 0};
            delta = scale3(n, -dy * kDollyStep);
        } else {
            delta = panned();
        }
        EffectItemNumber* axes[3] = {&x, &y, &z};
        for (size_t i = 0; i < 3; ++i)
            if (delta[i] != 0 && std::isfinite(delta[i])) axes[i]->addValueByAnchor(event.id, midpoints, double(delta[i]));
        // The event's target follows, so the next step unprojects from where the target now is.
        target = add3(target, delta);
        return;
    }

    if (shift) {
        const Vector4 delta = panned();
        // Offsets and target shift by the same amount while angles and distance stay, so the eye
        // computed below makes the same parallel move.
        offsets = add3(offsets, delta);
        target = add3(target, delta);
    } else if (ctrl) {
        // Dragging down moves away. From distance 50, ten pixels up would give -30, which is held
        // at 4 so the eye never passes through the target.
        distance = std::max(kMinDistance, distance + dy * kDollyStep);
    } else {
        yaw += dx * kOrbitStep;
        pitch = std::clamp(pitch + dy * kOrbitStep, kMinPitch, kMaxPitch);
    }
    // Inverts the polar form from drawCameraAnchors: pitch pi/2, yaw pi and distance 1024 around
    // the origin give back (0, 0, -1024).
    const Vector4 eye{target[0] + distance * std::sin(pitch) * std::sin(yaw), target[1] + distance * std::cos(pitch),
                      target[2] + distance * std::sin(pitch) * std::cos(yaw), 1};

    if (freeView) {
        auto* edit = System::Singleton<Edit::EditService>::instance();
        Edit::Scene* scene = edit ? edit->currentScene.get() : nullptr;
        if (!scene) return;
        Vector4 look = target;
        const Vector4 toward = sub3(look, eye);
        const float apart = length3(toward);
        // The stored target is kept at least 256 units from the eye along the same gaze. At
        // distance 100 it is pushed 156 further out, while the event's own target, the centre of
        // the orbit, stays where it is.
        if (apart < kFreeViewMinTarget) {
            const Vector4 unit = apart > 0 ? scale3(toward, 1 / apart) : Vector4{0, 0, 1, 0};
            look = add3(eye, scale3(unit, kFreeViewMinTarget));
        }
        scene->cameraView.eye = eye;
        scene->cameraView.target = {look[0], look[1], look[2], 1};
        return;
    }
    EffectItemNumber* axes[3] = {&x, &y, &z};
    // Absolute values this time, unlike the additions in the relative case, because the eye has
    // been computed outright.
    for (size_t i = 0; i < 3; ++i) axes[i]->setValueByAnchor(event.id, midpoints, double(eye[i]));
    // Orbit and dolly move only the eye, so the target offsets are written for a pan alone.
    if (shift) {
        EffectItemNumber* offsetItems[3] = {&targetX, &targetY, &targetZ};
        for (size_t i = 0; i < 3; ++i) offsetItems[i]->setValueByAnchor(event.id, midpoints, double(offsets[i]));
    }
}

}  // namespace Effect
