#pragma once
// Processing filters: composite, sharpen, noise reduction, deinterlace, noise, mosaic.
// Identity and parameter items of each class; the rendering comes with each effect's own work.
#include "effect/BuiltinEffect.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effects/filter/FilterPass.h"

namespace Effect {

class ImageComposite : public BuiltinEffect<ImageComposite> {
public:
    static constexpr wchar_t kName[] = L"画像合成";
    ImageComposite() : BuiltinEffect(kKindFilter, kMediaVideo, L"加工") { filterObject = 1; }
};

// A class resource of one pixel shader, its parameters going into the shader set's shared
// constants.
struct SingleShaderResource {
    Media::PixelShader shader;
};

// Unsharp masking against a copy from the shared blur; colour stays within 0 and alpha.
class ShapeFilter : public GpuFilter<ShapeFilter> {
public:
    static constexpr wchar_t kName[] = L"シャープ";
    ShapeFilter() : GpuFilter(kKindFilter, kMediaVideo, L"加工") { filterObject = 1; }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    struct CommonResource : SingleShaderResource {
        CommonResource();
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

class NoiseFilter : public BuiltinEffect<NoiseFilter> {
public:
    static constexpr wchar_t kName[] = L"ノイズ";
    NoiseFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"加工") { filterObject = 1; }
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
