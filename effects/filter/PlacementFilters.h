#pragma once
// Placement filters: the image loop (a grid of tiles, in one image or as separate objects), the
// object division (pieces drawn as separate objects) and the shake (a hashed swing of the position).
#include <cstdint>
#include <memory>

#include "effect/BuiltinEffect.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemNumber.h"
#include "effects/filter/FilterPass.h"

namespace Effect {

class ImageLoop : public GpuFilter<ImageLoop> {
public:
    static constexpr wchar_t kName[] = L"画像ループ";
    ImageLoop() : GpuFilter(kKindFilter, kMediaVideo, L"配置") {}
    // The tiled image, or as individual objects no buffer: the tiles ran the rest of the chain.
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    struct CommonResource {
        CommonResource();
        Media::PixelShader tile;  // the wrapped sampled copy, shifted by a fraction of the image
    };
    std::shared_ptr<CommonResource> resource;

    EffectItemNumber columns{items, L"横回数", 1, 1, 100, 1};
    EffectItemNumber rows{items, L"縦回数", 1, 1, 100, 1};
    EffectItemNumber offsetX{items, L"オフセットX", 0, -10000, 10000, 0.001};
    EffectItemNumber offsetY{items, L"オフセットY", 0, -10000, 10000, 0.001};
    EffectItemCheck individual{items, L"個別オブジェクト", false};
};

class ObjectDivide : public BuiltinEffect<ObjectDivide> {
public:
    static constexpr wchar_t kName[] = L"オブジェクト分割";
    ObjectDivide() : BuiltinEffect(kKindFilter, kMediaVideo, L"配置") {}
    // Draws every piece as its own object and gives no buffer, which ends the chain.
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    EffectItemNumber columns{items, L"横分割数", 10, 1, 100, 1};
    EffectItemNumber rows{items, L"縦分割数", 10, 1, 100, 1};
};

class QuakeFilter : public BuiltinEffect<QuakeFilter> {
public:
    static constexpr wchar_t kName[] = L"振動";
    QuakeFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"アニメーション効果") {}
    // Moves the context's output position by the shake and gives the input back.
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    // The start value of the swing hash of an object's frame range, piece, term and layer.
    static int64_t seed(int32_t first, int32_t last, int32_t index, int32_t term, int32_t layer);
    // The hash of swing n from a start value, and the next random draw from a previous one.
    static uint64_t swingHash(int64_t s, int64_t n);
    static uint64_t nextDraw(uint64_t previous);

    EffectItemNumber x{items, L"X", 10, -500, 500, 1};
    EffectItemNumber y{items, L"Y", 10, -500, 500, 1};
    EffectItemNumber z{items, L"Z", 0, -500, 500, 1};
    EffectItemNumber period{items, L"周期", 1, 1, 100, 1};
    EffectItemCheck randomStrength{items, L"ランダムに強さを変える", true};
    EffectItemCheck complex{items, L"複雑に振動", false};
};

}  // namespace Effect
