#pragma once
// Decoration filters: border, frame line, drop shadow and bevel.
// Identity and parameter items of each class; the rendering comes with each effect's own work.
#include "effect/BuiltinEffect.h"

namespace Effect {

class BorderFilter : public BuiltinEffect<BorderFilter> {
public:
    static constexpr wchar_t kName[] = L"縁取り";
    BorderFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"装飾") {}
};

class FrameLineFilter : public BuiltinEffect<FrameLineFilter> {
public:
    static constexpr wchar_t kName[] = L"枠線";
    FrameLineFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"装飾") {}
};

class DropShadowFilter : public BuiltinEffect<DropShadowFilter> {
public:
    static constexpr wchar_t kName[] = L"ドロップシャドウ";
    DropShadowFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"装飾") {}
};

class BevelFilter : public BuiltinEffect<BevelFilter> {
public:
    static constexpr wchar_t kName[] = L"凸エッジ";
    BevelFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"装飾") {}
};

}  // namespace Effect
