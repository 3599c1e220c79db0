#pragma once
// The basic placement effects: position, zoom, transparency, rotation, area, flips.
// Identity and parameter items of each class; the rendering comes with each effect's own work.
#include "effect/BuiltinEffect.h"

namespace Effect {

class BasicMove : public BuiltinEffect<BasicMove> {
public:
    static constexpr wchar_t kName[] = L"座標";
    BasicMove() : BuiltinEffect(kKindFilter, kMediaVideo, L"基本効果") {}
};

class BasicScale : public BuiltinEffect<BasicScale> {
public:
    static constexpr wchar_t kName[] = L"拡大率";
    BasicScale() : BuiltinEffect(kKindFilter, kMediaVideo, L"基本効果") {}
};

class BasicAlpha : public BuiltinEffect<BasicAlpha> {
public:
    static constexpr wchar_t kName[] = L"透明度";
    BasicAlpha() : BuiltinEffect(kKindFilter, kMediaVideo, L"基本効果") {}
};

class BasicAngle : public BuiltinEffect<BasicAngle> {
public:
    static constexpr wchar_t kName[] = L"回転";
    BasicAngle() : BuiltinEffect(kKindFilter, kMediaVideo, L"基本効果") {}
};

class BasicExpand : public BuiltinEffect<BasicExpand> {
public:
    static constexpr wchar_t kName[] = L"領域拡張";
    BasicExpand() : BuiltinEffect(kKindFilter, kMediaVideo, L"基本効果") {}
};

class BasicRotate : public BuiltinEffect<BasicRotate> {
public:
    static constexpr wchar_t kName[] = L"ローテーション";
    BasicRotate() : BuiltinEffect(kKindFilter, kMediaVideo, L"基本効果") { filterObject = 1; }
};

class BasicInvert : public BuiltinEffect<BasicInvert> {
public:
    static constexpr wchar_t kName[] = L"反転";
    BasicInvert() : BuiltinEffect(kKindFilter, kMediaVideo, L"基本効果") { filterObject = 1; }
};

}  // namespace Effect
