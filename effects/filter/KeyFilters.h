#pragma once
// Keying and extraction filters.
// Identity and parameter items of each class; the rendering comes with each effect's own work.
#include "effect/BuiltinEffect.h"

namespace Effect {

class ChromaKeyFilter : public BuiltinEffect<ChromaKeyFilter> {
public:
    static constexpr wchar_t kName[] = L"クロマキー";
    ChromaKeyFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"抽出") {}
};

class LuminanceKeyFilter : public BuiltinEffect<LuminanceKeyFilter> {
public:
    static constexpr wchar_t kName[] = L"ルミナンスキー";
    LuminanceKeyFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"抽出") {}
};

class ColorKeyFilter : public BuiltinEffect<ColorKeyFilter> {
public:
    static constexpr wchar_t kName[] = L"カラーキー";
    ColorKeyFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"抽出") {}
};

class EdgeFilter : public BuiltinEffect<EdgeFilter> {
public:
    static constexpr wchar_t kName[] = L"エッジ抽出";
    EdgeFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"抽出") { filterObject = 1; }
};

}  // namespace Effect
