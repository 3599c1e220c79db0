#pragma once
// The camera control ("カメラ制御"): the objects of the layers below it become a 3-D scene seen
// through a camera. Its set-up pass computes the view-projection that the walk's camera batch
// draws them through and gathers the camera lights; its finishing pass lights the frame, merges
// the transparent layer and blurs by depth. The view is recomputed every frame, never saved.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "effect/BuiltinEffect.h"
#include "effect/CameraView.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "effect/MoveEffect.h"
#include "effect/OutputView.h"
#include "effects/object/OutputShaderEffect.h"

namespace Edit {
class Object;
class Scene;
}
namespace Media {
class RenderBuffer;
struct XYZ_UV;
}
namespace Anchor {
class AnchorList;
struct AnchorEvent;
}

namespace Effect {

// The camera's own view and the scene's free preview camera share one record.
using CameraEyeView = CameraView;

// The scene's free preview camera as an eye and a looked-at point; how the scene stores it is the
// preview's concern, read only through here.
CameraEyeView freeCameraView(const Edit::Scene& scene);

// The 48-byte light record of the camera lights, as the lighting pass reads it.
struct CameraLightSource {
    int32_t type = 0;  // 0 ambient, 1 parallel, 2 parallel casting shadows
    float direction[3] = {};  // towards the light, unit length
    float color[3] = {};      // colour times brightness
    float ambientScale = 0;   // how much of the base brightness the light leaves
    float shadowRange[2] = {};
    float unused[2] = {};
};
static_assert(sizeof(CameraLightSource) == 48);

class CameraControl : public BuiltinEffect<CameraControl>,
                      public CameraMatrixSource,
                      public MoveEffect,
                      public OutputShaderEffect {
public:
    static constexpr wchar_t kName[] = L"カメラ制御";
    CameraControl();

    // First call of a frame (no camera on the context): the set-up pass; second call (the
    // context's camera is this one): the finishing passes.
    void controlVideo(Render::RenderObject& context) override;
    EffectItemLayerRange* getLayerRange() override { return &layerRange; }

    // The camera's own view at the context's time (the camera current) for a frame height.
    CameraEyeView getOwnView(Render::RenderObject& context, uint32_t height);
    // 目標レイヤー and the target offsets; follows the camera when it names the camera's layer.
    Vector4 getTargetPosition(Render::RenderObject& context);
    // Look-at, roll, then the perspective of a w x h frame; eye equal to target looks along +Z.
    static Matrix getCameraViewMatrix(const CameraEyeView& view, float w, float h, Vector4* direction = nullptr);
    // Unit rays from the screen corners (top-left, top-right, bottom-right, bottom-left) to the eye.
    static std::array<Vector4, 4> getScreenCornerRays(const CameraEyeView& view, float w, float h);
    // The view-projection the set-up pass computes for this context, without storing anything:
    // the walk orders its camera batch with it on the frame thread.
    Matrix computeViewProjection(Render::RenderObject& context, uint32_t width, uint32_t height);
    // The point a layer-object item names at the context's time, gliding between its sections'
    // objects with the item's own movement; `fallback` for layers that show nothing to follow.
    static Vector4 getTargetObjectPosition(const EffectItemLayerObject& item, Render::RenderObject& context,
                                           const Vector4& fallback);
    // The camera light records of a frame, and the base brightness the lighting pass starts from.
    static std::array<float, 3> ambientOf(const Media::RenderBuffer& frame, size_t count);

    EffectItemNumber x{items, L"X", 0, -100000, 100000, 0.01};
    EffectItemNumber y{items, L"Y", 0, -100000, 100000, 0.01};
    EffectItemNumber z{items, L"Z", -1024, -100000, 100000, 0.01};
    EffectItemNumberGroup position{items, L"Group", {&x, &y, &z}};
    EffectItemNumber targetX{items, L"目標X", 0, -100000, 100000, 0.01};
    EffectItemNumber targetY{items, L"目標Y", 0, -100000, 100000, 0.01};
    EffectItemNumber targetZ{items, L"目標Z", 0, -100000, 100000, 0.01};
    EffectItemNumberGroup targetGroup{items, L"Group2", {&targetX, &targetY, &targetZ}};
    EffectItemLayerObject targetLayer{items, L"目標レイヤー", 0, 0, 1000, 1};
    EffectItemLayerObject focusLayer{items, L"焦点レイヤー", 0, 0, 1000, 1};
    EffectItemNumber tilt{items, L"傾き", 0, -3600, 3600, 0.01};
    EffectItemNumber depthBlur{items, L"深度ぼけ", 0, 0, 20, 0.01};
    EffectItemNumber fieldOfView{items, L"視野角", 0, 0, 120, 0.01};
    EffectItemLayerRange layerRange{items, L"対象レイヤー数", 0};

    // The camera anchor, the free-view button, the real camera's position anchors during the free
    // view and the anchors of the camera filters below; previews only.
    void drawAnchor(Render::RenderObject& context, int32_t width, int32_t height) override;
    // A click on the free-view button toggles the free view; a right drag of the camera anchor
    // orbits (plain), pans (Shift) or dollies (Ctrl); the rest goes to the position anchors.
    bool anchorEvent(Anchor::AnchorEvent& event) override;
    // The camera object's own placement: the base view moved by the camera's X, Y and Z, which
    // a camera-effect script's anchors are drawn through.
    void getOutputView(OutputView& view, Render::RenderObject& context) override;
    // The scene's free camera as the text "display.camera" holds, and back.
    static std::string formatFreeView(const CameraView& view) { return view.toString(); }
    static void parseFreeView(CameraView& view, std::string_view text) { view.fromString(text); }

    // Preview guides: the floor grid, the axes through the target of the focused camera and the
    // real camera seen from the free view, drawn into the frame with its depth and transparency.
    void drawGuides(Render::RenderObject& context, Media::RenderBuffer& frame);
    // The screen quad of a guide line from a to b through a view-projection, half-width in
    // pixels, as a triangle strip with u along the line and v across it; an end behind the near
    // plane is moved onto it, a line wholly behind it gives false.
    static bool guideLineQuad(const Matrix& viewProjection, const Vector4& a, const Vector4& b, float halfWidth,
                              float width, float height, Media::XYZ_UV (&quad)[4]);
    // Orbit, pan or dolly for one step of a camera-anchor drag; the event keeps the state.
    void dragCameraAnchor(Anchor::AnchorEvent& event, bool shift, bool ctrl);
    // Whether a drag may write the section the anchor id names (see the position groups).
    bool isCameraSectionEditable(int32_t id, const Edit::Object& object) const;

    // Per frame, on the object thread.
    CameraEyeView view;
    uint8_t freeViewActive = 0;
    Vector4 axisGuidePoint{0, 0, 0, 0};

private:
    void setUp(Render::RenderObject& context);
    void finish(Render::RenderObject& context);
    // The view drawn through: the scene's free camera when the free view is on, else `own`.
    CameraEyeView chosenView(const Render::RenderObject& context, const CameraEyeView& own, bool freeView) const;
    void lightPass(Render::RenderObject& context, Media::RenderBuffer& frame, const std::array<Vector4, 4>& rays);
    void transparentPass(Media::RenderBuffer& frame);
    void focusPass(Render::RenderObject& context, Media::RenderBuffer& frame, float strength);
    void drawCameraAnchors(Render::RenderObject& context, const std::shared_ptr<EffectBase>& self);
    void drawGuideLine(Media::RenderBuffer& frame, const Vector4& a, const Vector4& b, float halfWidth,
                       const std::array<float, 4>& color);

    // The guide pixel shader and its 16-byte colour block, made at the first guide drawn (the
    // effect is registered before the device exists).
    struct CommonResource;
    std::shared_ptr<CommonResource> resource;
};

}  // namespace Effect
