#pragma once
// Blur filters.
// Identity and parameter items of each class; the rendering comes with each effect's own work.
#include "effect/BuiltinEffect.h"

namespace Effect {

class BokashiFilter : public BuiltinEffect<BokashiFilter> {
public:
    static constexpr wchar_t kName[] = L"ぼかし";
    BokashiFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"ぼかし") { filterObject = 1; }
};

class BokehFilter : public BuiltinEffect<BokehFilter> {
public:
    static constexpr wchar_t kName[] = L"レンズブラー";
    BokehFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"ぼかし") { filterObject = 1; }
};

class BlurFilter : public BuiltinEffect<BlurFilter> {
public:
    static constexpr wchar_t kName[] = L"放射ブラー";
    BlurFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"ぼかし") { filterObject = 1; }
};

class BlurDirectionFilter : public BuiltinEffect<BlurDirectionFilter> {
public:
    static constexpr wchar_t kName[] = L"方向ブラー";
    BlurDirectionFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"ぼかし") { filterObject = 1; }
};

class MotionBlurFilter : public BuiltinEffect<MotionBlurFilter> {
public:
    static constexpr wchar_t kName[] = L"モーションブラー";
    MotionBlurFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"ぼかし") { filterObject = 1; }
};

class BorderBlurFilter : public BuiltinEffect<BorderBlurFilter> {
public:
    static constexpr wchar_t kName[] = L"境界ぼかし";
    BorderBlurFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"ぼかし") {}
};

}  // namespace Effect
