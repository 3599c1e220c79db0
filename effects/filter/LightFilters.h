/*
 * Declares six filters that turn one picture buffer into another. Those with shaders of their own
 * derive from GpuFilter and keep them in a CommonResource; bloom and flash get by with shared
 * shaders and other effects' blurs, so they derive from BuiltinEffect directly. Settings are
 * members built on the effect's item list and are read when a picture is filtered. Select items
 * store keys of the lists declared first, and the filter code branches on those numbers.
 */
#pragma once
// Light filters: glow, bloom, flash, diffusion, light and colour shift. Glow, bloom and
// diffusion spread their light with the shared blur of "ぼかし", the flash with the radial blur.
#include <memory>

#include "effect/BuiltinEffect.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effects/filter/FilterPass.h"
#include "media/Shader.h"

namespace Effect {

// The choice lists of the light filters' select items.
const std::shared_ptr<EffectItemSelect::SharedList>& glowShapeList();
const std::shared_ptr<EffectItemSelect::SharedList>& flashModeList();
const std::shared_ptr<EffectItemSelect::SharedList>& colorShiftKindList();

// Takes the light above a threshold and spreads it, either as a round blur for shape 0 or as rays,
// then lays the source into the result unless only the light is wanted.
class GlowFilter : public GpuFilter<GlowFilter> {
public:
    static constexpr wchar_t kName[] = L"グロー";
    GlowFilter() : GpuFilter(kKindFilter, kMediaVideo, L"光効果") {
        filterObject = 1;
        // With no colour set, the light keeps the colours of the picture.
        lightColor.none = 1;
    }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    struct CommonResource {
        CommonResource();
        FilterPass::ConstantBlock<FilterPass::LineConstants> constants;
        Media::PixelShader ray;
    };
    std::shared_ptr<CommonResource> resource;

    EffectItemNumber strength{items, L"強さ", 40, 0, 500, 0.01};
    // Radius of the round glow and length k of the rays; it also sets the margin on each side
    // unless the size is fixed.
    EffectItemNumber spread{items, L"拡散", 50, 0, 500, 1};
    EffectItemNumber angle{items, L"角度", 25, -3600, 3600, 0.01};
    EffectItemNumber threshold{items, L"しきい値", 80, 0, 200, 0.1};
    // Shortens every second ray of the 4, 8 and 12 arm crosses and the line's single ray, but acts
    // as a step ratio for 6 and 10 arms.
    EffectItemNumber ratio{items, L"比率", 100, 0, 100, 0.1};
    // A final box blur over the whole glow; 0 skips it.
    EffectItemNumber blurSize{items, L"ぼかし", 1, 0, 50, 1};
    EffectItemSelect shape{items, L"形状", 1, glowShapeList()};
    EffectItemColor lightColor{items, L"光色", 0xffffff, kItemColorOptional};
    EffectItemCheck lightOnly{items, L"光成分のみ", false};
    EffectItemCheck fixedSize{items, L"サイズ固定", false};

private:
    // Two opposite rays of length x along the angle (degrees) from the light into the glow buffer.
    void rayPass(Media::ResourceBuffer& light, Media::ResourceBuffer& target, float x, float q, float degrees);
};

// Adds four blurs of the same light, with different radii, onto the source. The light is added to
// the picture itself, so there is no light-only output.
class BloomFilter : public BuiltinEffect<BloomFilter> {
public:
    static constexpr wchar_t kName[] = L"発光";
    BloomFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"光効果") {
        filterObject = 1;
        lightColor.none = 1;
    }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    EffectItemNumber strength{items, L"強さ", 100, 0, 500, 0.1};
    EffectItemNumber spread{items, L"拡散", 250, 10, 1000, 1};
    EffectItemNumber threshold{items, L"しきい値", 80, 0, 200, 0.1};
    // The code adds 50 to get the percentage from one blur radius to the next, so 0 to 60 means 50
    // to 110 percent.
    EffectItemNumber speed{items, L"拡散速度", 0, 0, 60, 1};
    EffectItemColor lightColor{items, L"光色", 0xffffff, kItemColorOptional};
    EffectItemCheck fixedSize{items, L"サイズ固定", false};
};

// Blurs the picture radially around a movable point and combines the streaks with the source. The
// blur can shift the picture's centre, which the filter passes on to the object's view.
class FlashFilter : public BuiltinEffect<FlashFilter> {
public:
    static constexpr wchar_t kName[] = L"閃光";
    FlashFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"光効果") {
        filterObject = 1;
        lightColor.none = 1;
    }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    // Only dims the light: 100 leaves it as blurred, 0 removes it.
    EffectItemNumber strength{items, L"強さ", 100, 0, 100, 0.1};
    EffectItemNumber x{items, L"X", 0, -2000, 2000, 0.1};
    EffectItemNumber y{items, L"Y", 0, -2000, 2000, 0.1};
    // Keys 0 and 1 draw the source with different blend states; 2 leaves it out.
    EffectItemSelect mode{items, L"合成モード", 0, flashModeList()};
    EffectItemColor lightColor{items, L"光色", 0xffffff, kItemColorOptional};
    EffectItemCheck fixedSize{items, L"サイズ固定", false};
};

// Mixes the picture with its own blur in a shader. The result takes the size of the blurred
// picture.
class DiffusionFilter : public GpuFilter<DiffusionFilter> {
public:
    static constexpr wchar_t kName[] = L"拡散光";
    DiffusionFilter() : GpuFilter(kKindFilter, kMediaVideo, L"光効果") { filterObject = 1; }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    struct CommonResource {
        CommonResource();
        Media::PixelShader combine;
    };
    std::shared_ptr<CommonResource> resource;

    // Becomes a level from 0 to 1 for the combine shader.
    EffectItemNumber strength{items, L"強さ", 50, 0, 100, 0.1};
    EffectItemNumber spread{items, L"拡散", 12, 0, 500, 1};
    EffectItemCheck fixedSize{items, L"サイズ固定", false};
};

// Adds a light rim inside the silhouette and a halo outside it. The rim changes the input buffer;
// the halo returns a new, larger one.
class LightFilter : public GpuFilter<LightFilter> {
public:
    static constexpr wchar_t kName[] = L"ライト";
    LightFilter() : GpuFilter(kKindFilter, kMediaVideo, L"光効果") {}
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    struct CommonResource {
        CommonResource();
        struct Constants {
            float color[4];
            int32_t range;
            float divide;
            // Pads the block from 24 to 32 bytes.
            float pad[2];
        };
        FilterPass::ConstantBlock<Constants> constants;
        Media::PixelShader growX, growAlphaY, blurX, alphaY, transparencyY;
    };
    std::shared_ptr<CommonResource> resource;

    EffectItemNumber strength{items, L"強さ", 100, 0, 300, 0.1};
    // The halo adds this many pixels on every side; there is no fixed size option here.
    EffectItemNumber spread{items, L"拡散", 25, 0, 500, 1};
    // Positive values weaken the rim and negative ones the halo; at 0 both have full strength.
    EffectItemNumber ratio{items, L"比率", 0, -100, 100, 0.1};
    // Lights the rim from the transparency around a pixel instead of the opacity, and at double
    // the factor.
    EffectItemCheck backLight{items, L"逆光", false};
    EffectItemColor color{items, L"色", 0xffffff};
};

// Moves two colour channels in opposite directions and leaves the third in place.
class ColorShiftFilter : public GpuFilter<ColorShiftFilter> {
public:
    static constexpr wchar_t kName[] = L"色ずれ";
    ColorShiftFilter() : GpuFilter(kKindFilter, kMediaVideo, L"光効果") { filterObject = 1; }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    struct CommonResource {
        CommonResource();
        // Five pairs and two scalars make 48 bytes, so the block needs no padding.
        struct Constants {
            float inverseSize[2];
            float offset[2];
            float offsetR[2];
            float offsetG[2];
            float offsetB[2];
            float alpha;
            int32_t mode;
        };
        FilterPass::ConstantBlock<Constants> constants;
        Media::PixelShader shader;
    };
    std::shared_ptr<CommonResource> resource;

    EffectItemNumber width{items, L"ずれ幅", 5, 0, 2000, 0.1};
    // The default 90 shifts sideways; 0 shifts vertically.
    EffectItemNumber angle{items, L"角度", 90, -3600, 3600, 0.01};
    EffectItemNumber strength{items, L"強さ", 100, 0, 100, 1};
    EffectItemSelect kind{items, L"色ずれの種類", 0, colorShiftKindList()};
};

}  // namespace Effect
