#pragma once
// Light filters: glow, bloom, flash, diffusion, light and colour shift.
// Identity and parameter items of each class; the rendering comes with each effect's own work.
#include "effect/BuiltinEffect.h"

namespace Effect {

class GlowFilter : public BuiltinEffect<GlowFilter> {
public:
    static constexpr wchar_t kName[] = L"グロー";
    GlowFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"光効果") { filterObject = 1; }
};

class BloomFilter : public BuiltinEffect<BloomFilter> {
public:
    static constexpr wchar_t kName[] = L"発光";
    BloomFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"光効果") { filterObject = 1; }
};

class FlashFilter : public BuiltinEffect<FlashFilter> {
public:
    static constexpr wchar_t kName[] = L"閃光";
    FlashFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"光効果") { filterObject = 1; }
};

class DiffusionFilter : public BuiltinEffect<DiffusionFilter> {
public:
    static constexpr wchar_t kName[] = L"拡散光";
    DiffusionFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"光効果") { filterObject = 1; }
};

class LightFilter : public BuiltinEffect<LightFilter> {
public:
    static constexpr wchar_t kName[] = L"ライト";
    LightFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"光効果") {}
};

class ColorShiftFilter : public BuiltinEffect<ColorShiftFilter> {
public:
    static constexpr wchar_t kName[] = L"色ずれ";
    ColorShiftFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"光効果") { filterObject = 1; }
};

}  // namespace Effect
