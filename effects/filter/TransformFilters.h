#pragma once
// Deforming filters.
// Identity and parameter items of each class; the rendering comes with each effect's own work.
#include "effect/BuiltinEffect.h"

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

class ResizeFilter : public BuiltinEffect<ResizeFilter> {
public:
    static constexpr wchar_t kName[] = L"リサイズ";
    ResizeFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"変形") {}
};

}  // namespace Effect
