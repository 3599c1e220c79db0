/*
 * Declares four filters that share one pattern. A filter's settings are members constructed with
 * the effect's item list, and filterVideo reads them for the picture's context. Shaders and
 * constant blocks sit in a nested CommonResource, which the code obtains through commonResource
 * rather than by using the resource member directly. The Constants structs are copied to the GPU,
 * so their field order and size are part of the contract with the shaders.
 */
#pragma once
// Keying and extraction filters: chroma key (whose key map the specific colour-range conversion
// borrows), colour key, luminance key and edge extraction.
#include <array>
#include <memory>

#include "effect/BuiltinEffect.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effects/filter/FilterPass.h"
#include "media/Shader.h"

namespace Effect {

const std::shared_ptr<EffectItemSelect::SharedList>& luminanceKeyModeList();

// Keys by hue and saturation around a chosen colour, in two passes: a map of the deviation, then a
// combine that can also erode the border.
class ChromaKeyFilter : public GpuFilter<ChromaKeyFilter> {
public:
    static constexpr wchar_t kName[] = L"クロマキー";
    // Starts without a key colour, so filterVideo returns its input until one is chosen.
    ChromaKeyFilter() : GpuFilter(kKindFilter, kMediaVideo, L"抽出") { keyColor.none = 1; }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    // The key map of an image: per pixel the deviation from the key, U, V and the key factor
    // (0 keyed, 1 kept). Rewrites this class's shared constants.
    Buffer createDiffMap(Media::ResourceBuffer& image, const std::array<float, 4>& key, float hueRange,
                         float saturationRange, int32_t border, bool colorCorrect, bool transparencyCorrect);

    struct CommonResource {
        CommonResource();
        struct Constants {
            float keyH, keyS, lenH, lenS, keyU, keyV;
            int32_t range;
            float divie, correct, transparent;
            // Fills the ten values before it from 40 to 48 bytes, as Direct3D 11 constant buffers
            // need a multiple of 16.
            float pad[2];
        };
        FilterPass::ConstantBlock<Constants> constants;
        Media::PixelShader diffMap, combine, combineErode;
    };
    std::shared_ptr<CommonResource> resource;

    // At 256 the tolerance is half a turn each way, which covers the whole hue circle.
    EffectItemNumber hueRange{items, L"色相範囲", 16, 0, 256, 1};
    EffectItemNumber saturationRange{items, L"彩度範囲", 96, 0, 256, 1};
    // 0 selects the combine shader without erosion; 8 averages over a 17x17 window.
    EffectItemNumber border{items, L"境界補正", 1, 0, 8, 1};
    EffectItemColor keyColor{items, L"基準色", 0x000000, kItemColorOptional};
    EffectItemCheck colorCorrect{items, L"色彩補正", false};
    EffectItemCheck transparencyCorrect{items, L"透過補正", false};
};

// Keys by brightness alone in one pass. Its few constants go through shared16, so the resource
// holds just a shader.
class LuminanceKeyFilter : public GpuFilter<LuminanceKeyFilter> {
public:
    static constexpr wchar_t kName[] = L"ルミナンスキー";
    LuminanceKeyFilter() : GpuFilter(kKindFilter, kMediaVideo, L"抽出") {}
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    struct CommonResource {
        CommonResource();
        Media::PixelShader shader;
    };
    std::shared_ptr<CommonResource> resource;

    // Divided by 4096 for the shader, so the limits are -1 and 2.
    EffectItemNumber reference{items, L"基準輝度", 2048, -4096, 8192, 1};
    EffectItemNumber range{items, L"輝度範囲", 512, 0, 4096, 1};
    EffectItemSelect mode{items, L"モード", 0, luminanceKeyModeList()};
};

// Keys by distance in luminance and colour difference. Unlike the chroma key it changes the input
// buffer and returns that same buffer.
class ColorKeyFilter : public GpuFilter<ColorKeyFilter> {
public:
    static constexpr wchar_t kName[] = L"カラーキー";
    ColorKeyFilter() : GpuFilter(kKindFilter, kMediaVideo, L"抽出") { keyColor.none = 1; }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    struct CommonResource {
        CommonResource();
        // Each group of three floats plus one scalar fills 16 bytes, so no padding is needed;
        // reordering the fields would break this packing.
        struct Constants {
            float key[3];
            int32_t range;
            float len[3];
            float divie;
        };
        FilterPass::ConstantBlock<Constants> constants;
        Media::PixelShader mask, erode;
    };
    std::shared_ptr<CommonResource> resource;

    EffectItemNumber luminanceRange{items, L"輝度範囲", 400, 0, 4096, 1};
    EffectItemNumber differenceRange{items, L"色差範囲", 400, 0, 4096, 1};
    // The erosion window grows with the square: 80 means 161x161 pixels.
    EffectItemNumber border{items, L"境界補正", 1, 0, 80, 1};
    EffectItemColor keyColor{items, L"基準色", 0x000000, kItemColorOptional};
};

// Replaces the picture by its edges, found from luminance, alpha or colour according to the two
// checks.
class EdgeFilter : public GpuFilter<EdgeFilter> {
public:
    static constexpr wchar_t kName[] = L"エッジ抽出";
    EdgeFilter() : GpuFilter(kKindFilter, kMediaVideo, L"抽出") {
        filterObject = 1;
        // onItemEvent acts on edits of these two checks only.
        luminanceEdge.notify = alphaEdge.notify = 1;
    }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;
    // Keeps at most one of the two edge checks on.
    bool onItemEvent(ItemEvent& event) override;

    struct CommonResource {
        CommonResource();
        struct Constants {
            float color[4];
            float limit, ratio;
            // Rounds the block up from 24 to 32 bytes.
            float pad[2];
        };
        FilterPass::ConstantBlock<Constants> constants;
        Media::PixelShader colorEdge, luminanceEdge, alphaEdge;
    };
    std::shared_ptr<CommonResource> resource;

    EffectItemNumber strength{items, L"強さ", 100, 0, 1000, 0.1};
    EffectItemNumber threshold{items, L"しきい値", 0, -100, 100, 0.01};
    EffectItemColor color{items, L"色", 0xffffff};
    EffectItemCheck luminanceEdge{items, L"輝度エッジを抽出", true};
    EffectItemCheck alphaEdge{items, L"透明度エッジを抽出", false};
};

}  // namespace Effect
