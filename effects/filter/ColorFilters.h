/*
 * Pairs the settings of each filter with the state its drawing needs. The settings are members
 * constructed with the effect's `items`, and filterVideo reads their values for the current
 * context. Filters that draw derive from GpuFilter and keep their shaders and one constant block
 * in a CommonResource, whose constructor sets them up; the pass-through filter derives from
 * BuiltinEffect and has no such state. Shaders read a constant block by position, so the field
 * order and padding of each Constants struct must match the shader.
 */
#pragma once
// Colour adjustment filters: colour correction, monochrome, gradation, specific colour-range
// conversion and the extended colour setting, which draws nothing and lends its R, G, B to the
// colour items of the effect in front of it (EffectItemColor::getOverrideColor).
#include <memory>

#include "effect/MoveXYAnchorEffect.h"
#include "effect/BuiltinEffect.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effects/filter/FilterPass.h"
#include "effects/object/OutputEffects.h"
#include "media/Shader.h"

namespace Effect {

// The luminance and colour differences the colour and key filters work in.
struct Yuv {
    // For colours from 0 to 1, y runs from 0 to 1, and u and v run from -0.5 to 0.5.
    float y, u, v;
};
// Only the first three entries count; the fourth, alpha, is ignored.
Yuv toYuv(const std::array<float, 4>& rgb);

const std::shared_ptr<EffectItemSelect::SharedList>& gradationShapeList();

// Makes all its adjustments in a single draw; the percent items are divided by 100 and the hue
// goes from degrees to radians.
class ColorFilter : public GpuFilter<ColorFilter> {
public:
    static constexpr wchar_t kName[] = L"色調補正";
    ColorFilter() : GpuFilter(kKindFilter, kMediaVideo, L"色調整") { filterObject = 1; }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    struct CommonResource {
        CommonResource();
        struct Constants {
            float brightness, contrast, hue, luminance, chroma;
            int32_t processSaturate, processYUV;
            // Direct3D 11 wants constant buffers in multiples of 16 bytes: seven 4-byte values and
            // this pad make 32.
            float pad;
        };
        FilterPass::ConstantBlock<Constants> constants;
        Media::PixelShader shader;
    };
    std::shared_ptr<CommonResource> resource;

    EffectItemNumber brightness{items, L"明るさ", 100, 0, 200, 0.01};
    EffectItemNumber contrast{items, L"コントラスト", 100, 0, 200, 0.01};
    EffectItemNumber hue{items, L"色相", 0, -3600, 3600, 0.01};
    EffectItemNumber luminance{items, L"輝度", 100, 0, 200, 0.01};
    EffectItemNumber chroma{items, L"彩度", 100, 0, 200, 0.01};
    EffectItemCheck saturate{items, L"飽和する", true};
};

// Its centre is a position pair in the object's image plane, moved by the media-move commands.
class GradationFilter : public GpuFilter<GradationFilter>, public MoveXYAnchorEffect {
public:
    static constexpr wchar_t kName[] = L"グラデーション";
    GradationFilter() : GpuFilter(kKindFilter, kMediaVideo, L"色調整") {
        filterObject = 1;
        // The end colour starts as none, so the default gradient runs from white to fully
        // transparent, and the black stored in the item has no effect until none is cleared.
        endColor.none = 1;
        positionGroup = &center;
    }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;
    // The centre's point on the focus object's preview; dragging it moves the centre.
    void drawAnchor(Render::RenderObject& context, int32_t width, int32_t height) override {
        publishAnchors(*this, context, width, height);
    }
    bool anchorEvent(Anchor::AnchorEvent& event) override { return dispatchAnchorEvent(event); }

    struct CommonResource {
        CommonResource();
        struct Constants {
            float col0[4];
            float col1[4];
            // This pair and direction fill one 16-byte row; a shader vector may not straddle two
            // rows, so keep them together.
            float offset[2];
            float direction[2];
            float range;
            int32_t type;
            float pad[2];
        };
        FilterPass::ConstantBlock<Constants> constants;
        Media::PixelShader shader;
    };
    std::shared_ptr<CommonResource> resource;

    EffectItemNumber strength{items, L"強さ", 100, 0, 100, 0.1};
    EffectItemNumber centerX{items, L"中心X", 0, -5000, 5000, 0.1};
    EffectItemNumber centerY{items, L"中心Y", 0, -5000, 5000, 0.1};
    EffectItemNumberGroup center{items, L"Group", {&centerX, &centerY}};
    EffectItemNumber angle{items, L"角度", 0, -3600, 3600, 0.01};
    EffectItemNumber width{items, L"幅", 100, 0, 2000, 1};
    // Entry 0 draws the gradient straight over the picture; the other entries need an extra copy
    // of it.
    EffectItemSelect blendMode{items, L"合成モード", 0, blendModeList()};
    EffectItemSelect shape{items, L"形状", 0, gradationShapeList()};
    EffectItemColor startColor{items, L"開始色", 0xffffff, kItemColorOptional};
    EffectItemColor endColor{items, L"終了色", 0x000000, kItemColorOptional};
};

// Tints the picture with one colour, handed to the shader as luminance and colour differences.
// strength scales the levels, and keepLuminance sets the luminance level to 0.
class MonochromeFilter : public GpuFilter<MonochromeFilter> {
public:
    static constexpr wchar_t kName[] = L"単色化";
    MonochromeFilter() : GpuFilter(kKindFilter, kMediaVideo, L"色調整") { filterObject = 1; }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    struct CommonResource {
        CommonResource();
        struct Constants {
            // filterVideo writes the first three entries, for y, u and v; the fourth completes the
            // 16-byte row.
            float level[4];
            float yuv[3];
            float pad;
        };
        FilterPass::ConstantBlock<Constants> constants;
        Media::PixelShader shader;
    };
    std::shared_ptr<CommonResource> resource;

    EffectItemNumber strength{items, L"強さ", 100, 0, 100, 0.1};
    EffectItemColor color{items, L"色", 0xffffff};
    EffectItemCheck keepLuminance{items, L"輝度を保持する", true};
};

// Changes one range of colours into another in two stages: a difference map made from the before
// colour and the two ranges, then a conversion that reads both the picture and the map. If either
// colour is none, the picture passes unchanged.
class ColorChangeFilter : public GpuFilter<ColorChangeFilter> {
public:
    static constexpr wchar_t kName[] = L"特定色域変換";
    ColorChangeFilter() : GpuFilter(kKindFilter, kMediaVideo, L"色調整") {
        filterObject = 1;
        // A new filter therefore changes nothing until a colour to replace is chosen.
        before.none = 1;
    }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    struct CommonResource {
        CommonResource();
        struct Constants {
            float afterY, afterU, afterV, beforeY, beforeU, beforeV;
            int32_t range;
            float divie, correct;
            // The nine values above take 36 bytes; three more floats bring the block to 48.
            float pad[3];
        };
        FilterPass::ConstantBlock<Constants> constants;
        // convert serves a border of 0, convertErode a border of 1 or more.
        Media::PixelShader convert, convertErode;
    };
    std::shared_ptr<CommonResource> resource;

    EffectItemNumber hueRange{items, L"色相範囲", 16, 0, 256, 1};
    EffectItemNumber saturationRange{items, L"彩度範囲", 96, 0, 256, 1};
    EffectItemNumber border{items, L"境界補正", 1, 0, 8, 1};
    EffectItemColor before{items, L"変換前の色", 0x000000, kItemColorOptional};
    EffectItemColor after{items, L"変換後の色", 0xffffff, kItemColorOptional};
    EffectItemCheck correct{items, L"色彩補正", false};
};

class ExpandedColorFilter : public BuiltinEffect<ExpandedColorFilter> {
public:
    static constexpr wchar_t kName[] = L"拡張色設定";
    ExpandedColorFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"色調整") { filterObject = 1; }
    // The picture passes unchanged; the colour items in front read R, G and B.
    Buffer filterVideo(Render::RenderObject&, Buffer input) override { return input; }

    // The three use the 0 to 255 scale, and their defaults together give white.
    EffectItemNumber r{items, L"R", 255.0, 0.0, 255.0, 1.0};
    EffectItemNumber g{items, L"G", 255.0, 0.0, 255.0, 1.0};
    EffectItemNumber b{items, L"B", 255.0, 0.0, 255.0, 1.0};
    EffectItemNumberGroup rgb{items, L"Group", {&r, &g, &b}};
};

}  // namespace Effect
