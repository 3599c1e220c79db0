#pragma once
// Deforming filters.
// Identity and parameter items of each class; the rendering comes with each effect's own work.
#include <memory>

#include "effect/AnchorEffectBase.h"
#include "effect/BuiltinEffect.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "effects/filter/FilterPass.h"

namespace Effect {

// Circular waves spreading from a centre push the pixels radially; the size stays.
class RippleFilter : public GpuFilter<RippleFilter>, public AnchorEffectBase {
public:
    static constexpr wchar_t kName[] = L"波紋";
    RippleFilter() : GpuFilter(kKindFilter, kMediaVideo, L"変形") {
        filterObject = 1;
        positionGroup = &position;
    }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    struct CommonResource {
        CommonResource();
        struct Constants {
            float center[2];
            float multiply[2];
            float offset;
            int32_t rippleNum, interval, amplifier;
        };
        FilterPass::ConstantBlock<Constants> constants;
        Media::PixelShader shader;
    };
    std::shared_ptr<CommonResource> resource;

    EffectItemNumber centerX{items, L"中心X", 0, -5000, 5000, 0.1};
    EffectItemNumber centerY{items, L"中心Y", 0, -5000, 5000, 0.1};
    EffectItemNumberGroup position{items, L"Group", {&centerX, &centerY}};
    EffectItemNumber width{items, L"幅", 30, 1, 400, 0.1};
    EffectItemNumber height{items, L"高さ", 15, -400, 400, 0.1};
    EffectItemNumber speed{items, L"速度", 150, -2000, 2000, 0.1};
    EffectItemInteger count{items, L"波紋数", 0, 0, 100};
    EffectItemInteger interval{items, L"波紋間隔", 0, 0, 100};
    EffectItemInteger amplify{items, L"増幅減衰回数", 0, -100, 100};
};

// Rows (or columns) shifted along a travelling sine wave; the picture grows by the amplitude on
// both sides unless it is a frame filter.
class RasterFilter : public GpuFilter<RasterFilter> {
public:
    static constexpr wchar_t kName[] = L"ラスター";
    RasterFilter() : GpuFilter(kKindFilter, kMediaVideo, L"変形") { filterObject = 1; }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    struct CommonResource {
        CommonResource();
        struct Constants {
            int32_t type, offset;
            float length, cycle, PI2divideRange, divideRange;
            float pad[2];
        };
        FilterPass::ConstantBlock<Constants> constants;
        // Horizontal, vertical, horizontal random, vertical random.
        Media::PixelShader shader[4];
    };
    std::shared_ptr<CommonResource> resource;

    EffectItemNumber amplitude{items, L"横幅", 100, 0, 2000, 1};
    EffectItemNumber wavelength{items, L"高さ", 100, 0, 2000, 1};
    EffectItemNumber cycle{items, L"周期", 1, -40, 40, 0.01};
    EffectItemCheck vertical{items, L"縦ラスター", false};
    EffectItemCheck randomAmplitude{items, L"ランダム振幅", false};
};

// Wraps the picture around a circle: x becomes the angle, y the radius; the result is a square
// and the object's centre is reset.
class PolarFilter : public GpuFilter<PolarFilter> {
public:
    static constexpr wchar_t kName[] = L"極座標変換";
    PolarFilter() : GpuFilter(kKindFilter, kMediaVideo, L"変形") {}
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    struct CommonResource {
        CommonResource();
        struct Constants {
            float rsize, offset, pix, pia, pio, kx, ky, pad;
        };
        FilterPass::ConstantBlock<Constants> constants;
        Media::PixelShader shader;
    };
    std::shared_ptr<CommonResource> resource;

    EffectItemNumber centerWidth{items, L"中心幅", 0, 0, 2000, 1};
    EffectItemNumber zoom{items, L"拡大率", 100, 100, 800, 0.01};
    EffectItemNumber rotation{items, L"回転", 0, -3600, 3600, 0.01};
    EffectItemNumber swirl{items, L"渦巻", 0, -8, 8, 0.001};
};

class DisplacementFilter : public BuiltinEffect<DisplacementFilter> {
public:
    static constexpr wchar_t kName[] = L"ディスプレイスメントマップ";
    DisplacementFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"変形") { filterObject = 1; }
};

class ResizeFilter : public BuiltinEffect<ResizeFilter> {
public:
    static constexpr wchar_t kName[] = L"リサイズ";
    ResizeFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"変形") {}
};

}  // namespace Effect
