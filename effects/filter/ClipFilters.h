#pragma once
// Clipping filters and the partial filter.
// Identity and parameter items of each class; the rendering comes with each effect's own work.
#include <memory>

#include "effect/MoveXYAnchorEffect.h"
#include "effect/BuiltinEffect.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemNumber.h"
#include "effects/filter/FilterPass.h"

namespace Effect {

// A control object that runs its own filters and those of the filter objects below it over a copy
// of the frame drawn so far, and puts the result back only inside (or outside) a mask shape.
class PartEffect : public GpuFilter<PartEffect>, public AnchorEffectBase {
public:
    static constexpr wchar_t kName[] = L"部分フィルタ";
    PartEffect() : GpuFilter(kKindControl, kMediaVideo, L"画面効果") {
        partialFilter = 1;
        positionGroup = &group;
        mask.key = 1;  // the circle
    }
    void preInputVideo(Render::RenderObject& context) override;
    // A neutral placement: the filters start from the frame as it lies.
    void getOutputView(OutputView& view, Render::RenderObject& context) override;
    void controlVideo(Render::RenderObject& context) override;
    // The outline of the mask as last drawn, with a cross at its centre; none for the whole frame.
    // A moving mask adds its outline at every section point and its path; drags move X and Y.
    void drawAnchor(Render::RenderObject& context, int32_t width, int32_t height) override;
    bool anchorEvent(Anchor::AnchorEvent& event) override;
    void drawAnchors(Render::RenderObject& context, const Anchor::EffectRef& self, int32_t width,
                     int32_t height) override;
    void dragAnchor(Anchor::AnchorEvent& event) override;
    bool hasReferenceScene(const Edit::Scene* scene) const override;
    bool getReferenceSceneTime(const Edit::Scene* scene, int32_t frame, double& time) override;
    bool isSupportedFile(const std::wstring& path) const override;

    struct CommonResource {
        CommonResource();
        struct Constants {
            int32_t offset[2];
            float offsetMask[2];
            float inverseMaskSize[2];
            float angleS, angleC;
        };
        FilterPass::ConstantBlock<Constants> constants;
        Media::PixelShader shader;  // the filtered picture and the mask's weight, for dual-source blending
    };
    std::shared_ptr<CommonResource> resource;

    EffectItemNumber x{items, L"X", 0, -5000, 5000, 1};
    EffectItemNumber y{items, L"Y", 0, -5000, 5000, 1};
    EffectItemNumberGroup group{items, L"Group", {&x, &y}};
    EffectItemNumber rotation{items, L"回転", 0, -3600, 3600, 0.01};
    EffectItemNumber size{items, L"サイズ", 100, 0, 4000, 1};
    EffectItemNumber aspect{items, L"縦横比", 0, -100, 100, 0.01};
    EffectItemNumber blurSize{items, L"ぼかし", 0, 0, 1000, 1};
    EffectItemMaskSelect mask{items, L"マスクの種類", &fitSceneLength};
    EffectItemCheck fitSceneLength{items, L"シーンの長さを合わせる", false};
    EffectItemCheck invert{items, L"マスクの反転", false};

    int32_t drawnWidth = 0, drawnHeight = 0;  // the mask size last drawn, for the anchors
};

// Cuts pixels off the four edges; the kept part stays where it was unless it is re-centred. On a
// filter object's frame the cut edges take the scene's background colour instead. The focused
// object shows one draggable anchor on each edge.
class ClipFilter : public BuiltinEffect<ClipFilter> {
public:
    static constexpr wchar_t kName[] = L"クリッピング";
    ClipFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"クリッピング") { filterObject = 1; }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;
    void drawAnchor(Render::RenderObject& context, int32_t width, int32_t height) override;
    bool anchorEvent(Anchor::AnchorEvent& event) override;

    // The anchor flags of the edges.
    enum Edge : uint32_t { kLeft = 32, kRight = 64, kTop = 128, kBottom = 256 };

    EffectItemNumber top{items, L"上", 0, 0, 4000, 1};
    EffectItemNumber bottom{items, L"下", 0, 0, 4000, 1};
    EffectItemNumber left{items, L"左", 0, 0, 4000, 1};
    EffectItemNumber right{items, L"右", 0, 0, 4000, 1};
    EffectItemCheck recentre{items, L"中心の位置を変更", false};
};

// Cuts along a line, or keeps or removes a band around it, in place with a soft border.
class LineClipFilter : public GpuFilter<LineClipFilter>, public MoveXYAnchorEffect {
public:
    static constexpr wchar_t kName[] = L"斜めクリッピング";
    LineClipFilter() : GpuFilter(kKindFilter, kMediaVideo, L"クリッピング") {
        filterObject = 1;
        positionGroup = &position;
    }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;
    // The centre's point on the focus object's preview; dragging it moves the centre.
    void drawAnchor(Render::RenderObject& context, int32_t width, int32_t height) override {
        publishAnchors(*this, context, width, height);
    }
    bool anchorEvent(Anchor::AnchorEvent& event) override { return dispatchAnchorEvent(event); }

    // Multiplies `buffer` by the line's (width 0) or band's mask; the centre is relative to the
    // buffer's middle. Wipe masks of the graphics resources are drawn by this too.
    void drawMask(Media::ResourceBuffer& buffer, float angle, int32_t width, float cx, float cy, int32_t blur);

    struct CommonResource {
        CommonResource();
        struct Constants {
            float offset[2];
            float direction[2];
            float length;
            float range;
            float pad[2];
        };
        FilterPass::ConstantBlock<Constants> constants;
        Media::PixelShader line, band;
    };
    std::shared_ptr<CommonResource> resource;

    EffectItemNumber centerX{items, L"中心X", 0, -5000, 5000, 0.1};
    EffectItemNumber centerY{items, L"中心Y", 0, -5000, 5000, 0.1};
    EffectItemNumberGroup position{items, L"Group", {&centerX, &centerY}};
    EffectItemNumber angle{items, L"角度", 0, -3600, 3600, 0.01};
    EffectItemNumber blur{items, L"ぼかし", 1, 0, 2000, 1};
    EffectItemNumber width{items, L"幅", 0, -2000, 2000, 1};
};

// Removes a fan-shaped sector around a point, in place with soft edges.
class AngleClipFilter : public GpuFilter<AngleClipFilter>, public MoveXYAnchorEffect {
public:
    static constexpr wchar_t kName[] = L"扇クリッピング";
    AngleClipFilter() : GpuFilter(kKindFilter, kMediaVideo, L"クリッピング") {
        filterObject = 1;
        positionGroup = &position;
    }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;
    // The centre's point on the focus object's preview; dragging it moves the centre.
    void drawAnchor(Render::RenderObject& context, int32_t width, int32_t height) override {
        publishAnchors(*this, context, width, height);
    }
    bool anchorEvent(Anchor::AnchorEvent& event) override { return dispatchAnchorEvent(event); }

    // Removes the sector of `range` degrees from `base` (clockwise on screen) around the centre,
    // relative to the buffer's middle; `centred` puts the base direction in the sector's middle.
    void drawMask(Media::ResourceBuffer& buffer, float base, float range, float cx, float cy, int32_t blur,
                  bool centred);

    struct CommonResource {
        CommonResource();
        struct Constants {
            float offset[2];
            float directionS[2];
            float directionE[2];
            float directionL[2];
            float range;
            float limit;
            float pad[2];
        };
        FilterPass::ConstantBlock<Constants> constants;
        Media::PixelShader narrow, wide;
    };
    std::shared_ptr<CommonResource> resource;

    EffectItemNumber centerX{items, L"中心X", 0, -5000, 5000, 0.1};
    EffectItemNumber centerY{items, L"中心Y", 0, -5000, 5000, 0.1};
    EffectItemNumberGroup position{items, L"Group", {&centerX, &centerY}};
    EffectItemNumber baseAngle{items, L"基準角", 0, -3600, 3600, 0.01};
    EffectItemNumber rangeAngle{items, L"範囲角", 90, -360, 360, 0.01};
    EffectItemNumber blur{items, L"ぼかし", 1, 0, 2000, 1};
    EffectItemCheck centred{items, L"基準角を中央にする", false};
};

// Keeps the object only inside (or, inverted, outside) a figure, image, scene frame or script
// buffer placed on it; the buffer keeps its size.
class MaskFilter : public GpuFilter<MaskFilter>, public MoveXYAnchorEffect {
public:
    static constexpr wchar_t kName[] = L"マスク";
    MaskFilter() : GpuFilter(kKindFilter, kMediaVideo, L"クリッピング") {
        filterObject = 1;
        positionGroup = &group;
        mask.key = 1;  // the circle
    }
    void preInputVideo(Render::RenderObject& context) override;
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;
    // The centre's point on the focus object's preview; dragging it moves the centre.
    void drawAnchor(Render::RenderObject& context, int32_t width, int32_t height) override {
        publishAnchors(*this, context, width, height);
    }
    bool anchorEvent(Anchor::AnchorEvent& event) override { return dispatchAnchorEvent(event); }
    bool hasReferenceScene(const Edit::Scene* scene) const override;
    bool getReferenceSceneTime(const Edit::Scene* scene, int32_t frame, double& time) override;
    bool isSupportedFile(const std::wstring& path) const override;

    struct CommonResource {
        CommonResource();
        struct Constants {
            float offset[2];
            float inverseMaskSize[2];
            float angleS, angleC;
            float pad[2];
        };
        FilterPass::ConstantBlock<Constants> constants;
        Media::PixelShader shader;
    };
    std::shared_ptr<CommonResource> resource;

    EffectItemNumber x{items, L"X", 0, -5000, 5000, 0.1};
    EffectItemNumber y{items, L"Y", 0, -5000, 5000, 0.1};
    EffectItemNumberGroup group{items, L"Group", {&x, &y}};
    EffectItemNumber rotation{items, L"回転", 0, -3600, 3600, 0.01};
    EffectItemNumber size{items, L"サイズ", 100, 0, 4000, 1};
    EffectItemNumber aspect{items, L"縦横比", 0, -100, 100, 0.01};
    EffectItemNumber blurSize{items, L"ぼかし", 0, 0, 1000, 1};
    EffectItemMaskSelect mask{items, L"マスクの種類", &fitSceneLength};
    EffectItemCheck fitSceneLength{items, L"シーンの長さを合わせる", false};
    EffectItemCheck invert{items, L"マスクの反転", false};
    EffectItemCheck fitObject{items, L"元のサイズに合わせる", false};
};

}  // namespace Effect
