#pragma once
// Placement filters (image loop, object division) and the shake.
// Identity and parameter items of each class; the rendering comes with each effect's own work.
#include "effect/BuiltinEffect.h"

namespace Effect {

class ImageLoop : public BuiltinEffect<ImageLoop> {
public:
    static constexpr wchar_t kName[] = L"画像ループ";
    ImageLoop() : BuiltinEffect(kKindFilter, kMediaVideo, L"配置") {}
};

class ObjectDivide : public BuiltinEffect<ObjectDivide> {
public:
    static constexpr wchar_t kName[] = L"オブジェクト分割";
    ObjectDivide() : BuiltinEffect(kKindFilter, kMediaVideo, L"配置") {}
};

class QuakeFilter : public BuiltinEffect<QuakeFilter> {
public:
    static constexpr wchar_t kName[] = L"振動";
    QuakeFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"アニメーション効果") {}
};

}  // namespace Effect
