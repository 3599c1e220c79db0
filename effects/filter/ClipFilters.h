#pragma once
// Clipping filters and the partial filter.
// Identity and parameter items of each class; the rendering comes with each effect's own work.
#include "effect/AnchorEffectBase.h"
#include "effect/BuiltinEffect.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemNumber.h"
#include "effects/filter/FilterPass.h"

namespace Effect {

class PartEffect : public BuiltinEffect<PartEffect> {
public:
    static constexpr wchar_t kName[] = L"部分フィルタ";
    PartEffect() : BuiltinEffect(kKindControl, kMediaVideo, L"画面効果") { partialFilter = 1; }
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

class LineClipFilter : public BuiltinEffect<LineClipFilter> {
public:
    static constexpr wchar_t kName[] = L"斜めクリッピング";
    LineClipFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"クリッピング") { filterObject = 1; }
};

class AngleClipFilter : public BuiltinEffect<AngleClipFilter> {
public:
    static constexpr wchar_t kName[] = L"扇クリッピング";
    AngleClipFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"クリッピング") { filterObject = 1; }
};

// Keeps the object only inside (or, inverted, outside) a figure, image, scene frame or script
// buffer placed on it; the buffer keeps its size.
class MaskFilter : public GpuFilter<MaskFilter>, public AnchorEffectBase {
public:
    static constexpr wchar_t kName[] = L"マスク";
    MaskFilter() : GpuFilter(kKindFilter, kMediaVideo, L"クリッピング") {
        filterObject = 1;
        positionGroup = &group;
        mask.key = 1;  // the circle
    }
    void preInputVideo(Render::RenderObject& context) override;
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;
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
