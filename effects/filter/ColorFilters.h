#pragma once
// Colour adjustment filters.
// Identity and parameter items of each class; the rendering comes with each effect's own work.
#include "effect/BuiltinEffect.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"

namespace Effect {

class ColorFilter : public BuiltinEffect<ColorFilter> {
public:
    static constexpr wchar_t kName[] = L"色調補正";
    ColorFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"色調整") { filterObject = 1; }
};

class GradationFilter : public BuiltinEffect<GradationFilter> {
public:
    static constexpr wchar_t kName[] = L"グラデーション";
    GradationFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"色調整") { filterObject = 1; }
};

class MonochromeFilter : public BuiltinEffect<MonochromeFilter> {
public:
    static constexpr wchar_t kName[] = L"単色化";
    MonochromeFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"色調整") { filterObject = 1; }
};

class ColorChangeFilter : public BuiltinEffect<ColorChangeFilter> {
public:
    static constexpr wchar_t kName[] = L"特定色域変換";
    ColorChangeFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"色調整") { filterObject = 1; }
};

class ExpandedColorFilter : public BuiltinEffect<ExpandedColorFilter> {
public:
    static constexpr wchar_t kName[] = L"拡張色設定";
    ExpandedColorFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"色調整") { filterObject = 1; }

    EffectItemNumber r{items, L"R", 255.0, 0.0, 255.0, 1.0};
    EffectItemNumber g{items, L"G", 255.0, 0.0, 255.0, 1.0};
    EffectItemNumber b{items, L"B", 255.0, 0.0, 255.0, 1.0};
};

}  // namespace Effect
