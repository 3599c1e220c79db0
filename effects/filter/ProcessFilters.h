#pragma once
// Processing filters: composite, sharpen, noise reduction, deinterlace, noise, mosaic.
// Identity and parameter items of each class; the rendering comes with each effect's own work.
#include "effect/MoveXYAnchorEffect.h"
#include "effect/BuiltinEffect.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effects/filter/FilterPass.h"

#include <utility>

namespace Effect {

// A picture, video frame or scene frame placed on the object (offset, scaled, tiled or once) in
// front, behind, as its colour or as its alpha; the object keeps its size.
class ImageComposite : public GpuFilter<ImageComposite>, public MoveXYAnchorEffect {
public:
    static constexpr wchar_t kName[] = L"画像合成";
    ImageComposite() : GpuFilter(kKindFilter, kMediaVideo, L"加工") {
        filterObject = 1;
        positionGroup = &group;
        picture.notify = 1;
    }
    void preInputVideo(Render::RenderObject& context) override;
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;
    // The centre's point on the focus object's preview; dragging it moves the centre.
    void drawAnchor(Render::RenderObject& context, int32_t width, int32_t height) override {
        publishAnchors(*this, context, width, height);
    }
    bool anchorEvent(Anchor::AnchorEvent& event) override { return dispatchAnchorEvent(event); }
    bool isSupportedFile(const std::wstring& path) const override;
    bool onItemEvent(ItemEvent& event) override;
    void updateItemState() override;

    struct CommonResource {
        CommonResource();
        struct Constants {
            float scale[2];
            float offset[2];
            int32_t type;
            int32_t pad[3];
        };
        FilterPass::ConstantBlock<Constants> constants;
        Media::PixelShader shader;
    };
    std::shared_ptr<CommonResource> resource;

    EffectItemNumber x{items, L"X", 0, -5000, 5000, 0.1};
    EffectItemNumber y{items, L"Y", 0, -5000, 5000, 0.1};
    EffectItemNumberGroup group{items, L"Group", {&x, &y}};
    EffectItemNumber zoom{items, L"拡大率", 100, 0, 800, 0.01};
    EffectItemSelect mode{items, L"合成モード", 2, modeList()};
    EffectItemMediaFile picture{items, L"画像"};
    EffectItemCheck tile{items, L"ループ画像", true};
    EffectItemCheck loop{items, L"ループ再生", true};

private:
    static std::shared_ptr<EffectItemSelect::SharedList> modeList();
};

// A class resource of one pixel shader, its parameters going into the shader set's shared
// constants.
struct SingleShaderResource {
    Media::PixelShader shader;
};

// Unsharp masking against the shared blur of the object (its clamped box passes, fused one an
// axis); colour stays within 0 and alpha.
class ShapeFilter : public GpuFilter<ShapeFilter> {
public:
    static constexpr wchar_t kName[] = L"シャープ";
    ShapeFilter() : GpuFilter(kKindFilter, kMediaVideo, L"加工") { filterObject = 1; }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    struct CommonResource : SingleShaderResource {
        CommonResource();
        // The passes' forms for pixels whose blur reaches no edge.
        Media::PixelShader blurX, blurXInside, sharpenInside;
    };
    std::shared_ptr<CommonResource> resource;

    EffectItemNumber strength{items, L"強さ", 50, 0, 800, 0.1};
    EffectItemNumber range{items, L"範囲", 5, 0, 100, 1};
};

// Pulls each colour channel towards the neighbours that differ from it by less than twice the
// threshold.
class NoiseReductionFilter : public GpuFilter<NoiseReductionFilter> {
public:
    static constexpr wchar_t kName[] = L"ノイズ除去";
    NoiseReductionFilter() : GpuFilter(kKindFilter, kMediaVideo, L"加工") { filterObject = 1; }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    struct CommonResource : SingleShaderResource {
        CommonResource();
    };
    std::shared_ptr<CommonResource> resource;

    EffectItemNumber strength{items, L"強さ", 100, 0, 100, 0.1};
    EffectItemNumber range{items, L"範囲", 2, 1, 8, 1};
    EffectItemNumber threshold{items, L"しきい値", 20, 0, 200, 1};
};

// Rebuilds the odd or even rows from their neighbours, or blends every row with them.
class DeinterlaceFilter : public GpuFilter<DeinterlaceFilter> {
public:
    static constexpr wchar_t kName[] = L"インターレース解除";
    DeinterlaceFilter() : GpuFilter(kKindFilter, kMediaVideo, L"加工") { filterObject = 1; }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    struct CommonResource : SingleShaderResource {
        CommonResource();
    };
    std::shared_ptr<CommonResource> resource;

    EffectItemSelect mode{items, L"解除方法", 0, modeList()};

private:
    static std::shared_ptr<EffectItemSelect::SharedList> modeList();
};

// Multiplies the object's alpha or brightness by an animated value noise over the lookup
// textures: six kinds, moving, evolving, scaled by a period, shifted by a seed, cut by a threshold.
class NoiseFilter : public GpuFilter<NoiseFilter> {
public:
    static constexpr wchar_t kName[] = L"ノイズ";
    NoiseFilter() : GpuFilter(kKindFilter, kMediaVideo, L"加工") { filterObject = 1; }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    // The two offsets in [0, 1) a seed gives, from its 64-bit hash (wrapping arithmetic).
    static std::pair<float, float> seedNumbers(int32_t seed);

    struct CommonResource {
        CommonResource();
        struct Constants {
            float step[3];
            int32_t type;
            float offset[2];
            float cycle[2];
            float accelerate, level, limit, limitRatio;
        };
        FilterPass::ConstantBlock<Constants> constants;
        Media::PixelShader shader;
    };
    std::shared_ptr<CommonResource> resource;

    EffectItemNumber strength{items, L"強さ", 100, 0, 200, 0.1};
    EffectItemNumber speedX{items, L"速度X", 0, -800, 800, 0.1};
    EffectItemNumber speedY{items, L"速度Y", 0, -800, 800, 0.1};
    EffectItemNumber change{items, L"変化速度", 0, 0, 800, 0.1};
    EffectItemNumber cycleX{items, L"周期X", 1, 0, 100, 0.01};
    EffectItemNumber cycleY{items, L"周期Y", 1, 0, 100, 0.01};
    EffectItemNumber threshold{items, L"しきい値", 0, 0, 100, 0.1};
    EffectItemInteger seed{items, L"シード", 0, 0, 100};
    EffectItemSelect combine{items, L"合成モード", 0, combineList()};
    EffectItemSelect kind{items, L"ノイズの種類", 0, kindList()};

private:
    static std::shared_ptr<EffectItemSelect::SharedList> combineList();
    static std::shared_ptr<EffectItemSelect::SharedList> kindList();
};

// Square cells of the mean colour, centred on the picture, plain or as raised tiles.
class MosaicFilter : public GpuFilter<MosaicFilter> {
public:
    static constexpr wchar_t kName[] = L"モザイク";
    MosaicFilter() : GpuFilter(kKindFilter, kMediaVideo, L"加工") { filterObject = 1; }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    struct CommonResource {
        CommonResource();
        Media::PixelShader cells, tiles;
    };
    std::shared_ptr<CommonResource> resource;

    EffectItemNumber size{items, L"サイズ", 12, 1, 2000, 1};
    EffectItemCheck tiled{items, L"タイル風", false};
};

}  // namespace Effect
