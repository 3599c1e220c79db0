#pragma once
// Processing filters: composite, sharpen, noise reduction, deinterlace, noise, mosaic.
// Identity and parameter items of each class; the rendering comes with each effect's own work.
#include "effect/BuiltinEffect.h"

namespace Effect {

class ImageComposite : public BuiltinEffect<ImageComposite> {
public:
    static constexpr wchar_t kName[] = L"画像合成";
    ImageComposite() : BuiltinEffect(kKindFilter, kMediaVideo, L"加工") { filterObject = 1; }
};

class ShapeFilter : public BuiltinEffect<ShapeFilter> {
public:
    static constexpr wchar_t kName[] = L"シャープ";
    ShapeFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"加工") { filterObject = 1; }
};

class NoiseReductionFilter : public BuiltinEffect<NoiseReductionFilter> {
public:
    static constexpr wchar_t kName[] = L"ノイズ除去";
    NoiseReductionFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"加工") { filterObject = 1; }
};

class DeinterlaceFilter : public BuiltinEffect<DeinterlaceFilter> {
public:
    static constexpr wchar_t kName[] = L"インターレース解除";
    DeinterlaceFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"加工") { filterObject = 1; }
};

class NoiseFilter : public BuiltinEffect<NoiseFilter> {
public:
    static constexpr wchar_t kName[] = L"ノイズ";
    NoiseFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"加工") { filterObject = 1; }
};

class MosaicFilter : public BuiltinEffect<MosaicFilter> {
public:
    static constexpr wchar_t kName[] = L"モザイク";
    MosaicFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"加工") { filterObject = 1; }
};

}  // namespace Effect
