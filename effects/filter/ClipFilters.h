#pragma once
// Clipping filters and the partial filter.
// Identity and parameter items of each class; the rendering comes with each effect's own work.
#include "effect/BuiltinEffect.h"

namespace Effect {

class PartEffect : public BuiltinEffect<PartEffect> {
public:
    static constexpr wchar_t kName[] = L"部分フィルタ";
    PartEffect() : BuiltinEffect(kKindControl, kMediaVideo, L"画面効果") { partialFilter = 1; }
};

class ClipFilter : public BuiltinEffect<ClipFilter> {
public:
    static constexpr wchar_t kName[] = L"クリッピング";
    ClipFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"クリッピング") { filterObject = 1; }
};

class LineClipFilter : public BuiltinEffect<LineClipFilter> {
public:
    static constexpr wchar_t kName[] = L"斜めクリッピング";
    LineClipFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"クリッピング") { filterObject = 1; }
};

class AngleClipFilter : public BuiltinEffect<AngleClipFilter> {
public:
    static constexpr wchar_t kName[] = L"扇クリッピング";
    AngleClipFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"クリッピング") { filterObject = 1; }
};

class MaskFilter : public BuiltinEffect<MaskFilter> {
public:
    static constexpr wchar_t kName[] = L"マスク";
    MaskFilter() : BuiltinEffect(kKindFilter, kMediaVideo, L"クリッピング") { filterObject = 1; }
};

}  // namespace Effect
