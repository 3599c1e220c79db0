#pragma once
// Transitions: fade, wipe and the scene change.
// Identity and parameter items of each class; the rendering comes with each effect's own work.
#include "effect/BuiltinEffect.h"

namespace Effect {

class FadeFilter : public BuiltinEffect<FadeFilter> {
public:
    static constexpr wchar_t kName[] = L"フェード";
    FadeFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"切り替え効果") {}
};

class WipeFilter : public BuiltinEffect<WipeFilter> {
public:
    static constexpr wchar_t kName[] = L"ワイプ";
    WipeFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"切り替え効果") {}
};

class SceneChange : public BuiltinEffect<SceneChange> {
public:
    static constexpr wchar_t kName[] = L"シーンチェンジ";
    SceneChange() : BuiltinEffect(kKindControl, kMediaVideo, L"シーンチェンジ") { objectMedia = kMediaNone; filterObject = 1; partialFilter = 1; }
};

}  // namespace Effect
