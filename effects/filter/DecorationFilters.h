/*
 * Declares the settings and GPU state that the decorations work with. Settings are members built
 * on the shared items list; all filters but the drop shadow also keep their shaders and constants
 * in a CommonResource reached through resource. GpuFilter and the commonResource helper find that
 * type and member by name, so both must stay public and keep their names. PatternFilter reaches
 * the derived class's pattern member in the same way, which lets one set of hooks serve border and
 * frame line.
 */
#pragma once
// Decoration filters: border, frame line, drop shadow and bevel. The border and the frame line
// grow the canvas and may tile a pattern picture; the drop shadow blurs its silhouette with the
// shared blur and may draw it into the frame as a drawing of its own.
#include <memory>

#include "effect/BuiltinEffect.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemNumber.h"
#include "effects/filter/FilterPass.h"
#include "media/Shader.h"

namespace Effect {

// The common hooks of the filters that tile a pattern from a media-file item.
template <class Self>
class PatternFilter : public GpuFilter<Self> {
public:
    using GpuFilter<Self>::GpuFilter;
    void preInputVideo(Render::RenderObject& context) override {
        // Passes true just as the filters do in their loadImage calls, so both ask for the pattern
        // in the same way.
        static_cast<Self&>(*this).pattern.preload(context, true);
    }
    bool isSupportedFile(const std::wstring& path) const override;
    bool hasReferenceScene(const Edit::Scene* scene) const override;
    bool getReferenceSceneTime(const Edit::Scene* scene, int32_t frame, double& time) override;
};

// Widens the canvas by the size on each side, draws the border there and lays the picture back on
// top. Sizes up to 40 read the picture itself; larger ones read a shrunken copy, so the sampling
// range stays bounded.
class BorderFilter : public PatternFilter<BorderFilter> {
public:
    static constexpr wchar_t kName[] = L"縁取り";
    BorderFilter() : PatternFilter(kKindFilter, kMediaVideo, L"装飾") {}
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    struct CommonResource {
        CommonResource();
        // The shaders read this in rows of 16 bytes, and a two-float vector must not cross a row.
        // The 13 values take 52 bytes and pad brings them to 64, as ConstantBlock demands.
        struct Constants {
            float color[4];
            float offset[2];
            float step[2];
            float ratio[2];
            int32_t range;
            float inverseRange;
            float limit;
            float pad[3];
        };
        FilterPass::ConstantBlock<Constants> constants;
        Media::PixelShader nearColor, nearPattern, wideColor, widePattern;
    };
    // Empty until the device exists or the first draw makes it.
    std::shared_ptr<CommonResource> resource;

    EffectItemNumber size{items, L"サイズ", 5, 0, 500, 1};
    EffectItemNumber blur{items, L"ぼかし", 5, 0, 100, 1};
    EffectItemColor color{items, L"縁色", 0xffffff};
    EffectItemMediaFile pattern{items, L"パターン画像"};

private:
    // The input shrunk by the whole factor m, rows then columns, edge texels repeated.
    Buffer shrink(Media::ResourceBuffer& input, int32_t m);
};

// The canvas is the picture plus gap and line on each side. A negative gap moves the line over the
// picture, and one that leaves no canvas yields no output.
class FrameLineFilter : public PatternFilter<FrameLineFilter> {
public:
    static constexpr wchar_t kName[] = L"枠線";
    FrameLineFilter() : PatternFilter(kKindFilter, kMediaVideo, L"装飾") {}
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    struct CommonResource {
        CommonResource();
        // Twelve values fill exactly 48 bytes, so no padding is needed; a new field must bring the
        // size to a multiple of 16 again.
        struct Constants {
            float color[4];
            float center[2];
            float offset[2];
            float dist[2];
            float radius;
            float len;
        };
        FilterPass::ConstantBlock<Constants> constants;
        Media::PixelShader colorFrame, patternFrame;
    };
    std::shared_ptr<CommonResource> resource;

    EffectItemNumber x{items, L"X", 0, -1000, 1000, 1};
    EffectItemNumber y{items, L"Y", 0, -1000, 1000, 1};
    EffectItemNumber size{items, L"サイズ", 10, 0, 1000, 1};
    EffectItemNumber roundness{items, L"丸み", 0, 0, 1000, 1};
    EffectItemColor color{items, L"枠色", 0xffffff};
    EffectItemMediaFile pattern{items, L"パターン画像"};
};

// Its passes use the shared shader set and the default blur effect, so it needs no class resource
// and derives from the plain BuiltinEffect.
class DropShadowFilter : public BuiltinEffect<DropShadowFilter> {
public:
    static constexpr wchar_t kName[] = L"ドロップシャドウ";
    DropShadowFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"装飾") {}
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    EffectItemNumber x{items, L"X", -40, -1000, 1000, 1};
    EffectItemNumber y{items, L"Y", 24, -1000, 1000, 1};
    EffectItemNumber density{items, L"濃さ", 40, 0, 100, 0.1};
    EffectItemNumber spread{items, L"拡散", 10, 0, 500, 1};
    EffectItemColor color{items, L"影色", 0x000000};
    // When set, the returned picture keeps its size; otherwise it grows to hold shadow and object
    // together.
    EffectItemCheck separate{items, L"影を別オブジェクトで描画", false};
};

// Works in one pass at the input's size; a bevel wider than half the picture is cut to that half.
class BevelFilter : public GpuFilter<BevelFilter> {
public:
    static constexpr wchar_t kName[] = L"凸エッジ";
    BevelFilter() : GpuFilter(kKindFilter, kMediaVideo, L"装飾") {}
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    struct CommonResource {
        CommonResource();
        struct Constants {
            float step[2];
            float depth;
            int32_t sampleNum;
        };
        FilterPass::ConstantBlock<Constants> constants;
        Media::PixelShader shader;
    };
    std::shared_ptr<CommonResource> resource;

    EffectItemNumber width{items, L"幅", 4, 0, 100, 1};
    EffectItemNumber height{items, L"高さ", 1, 0, 3, 0.01};
    EffectItemNumber angle{items, L"角度", 45, -3600, 3600, 0.01};
};

}  // namespace Effect
