#pragma once
// Deforming filters.
// Identity and parameter items of each class; the rendering comes with each effect's own work.
#include "effect/BuiltinEffect.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemNumber.h"

namespace Effect {

class RippleFilter : public BuiltinEffect<RippleFilter> {
public:
    static constexpr wchar_t kName[] = L"波紋";
    RippleFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"変形") { filterObject = 1; }
};

class RasterFilter : public BuiltinEffect<RasterFilter> {
public:
    static constexpr wchar_t kName[] = L"ラスター";
    RasterFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"変形") { filterObject = 1; }
};

class PolarFilter : public BuiltinEffect<PolarFilter> {
public:
    static constexpr wchar_t kName[] = L"極座標変換";
    PolarFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"変形") {}
};

class DisplacementFilter : public BuiltinEffect<DisplacementFilter> {
public:
    static constexpr wchar_t kName[] = L"ディスプレイスメントマップ";
    DisplacementFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"変形") { filterObject = 1; }
};

// Scales the object's picture by percentages or to a size in pixels: separable linear and
// area-averaging passes, or nearest pixels. The placement stays as it is.
class ResizeFilter : public BuiltinEffect<ResizeFilter> {
public:
    static constexpr wchar_t kName[] = L"リサイズ";
    ResizeFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"変形") {}
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;

    EffectItemNumber zoom{items, L"拡大率", 100, 0, 10000, 0.001};
    EffectItemNumber x{items, L"X", 100, 0, 10000, 0.001};
    EffectItemNumber y{items, L"Y", 100, 0, 10000, 0.001};
    EffectItemCheck nearest{items, L"補間なし", false};
    EffectItemCheck pixelSize{items, L"ピクセル数でサイズ指定", false};
};

}  // namespace Effect
