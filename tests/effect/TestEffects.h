#pragma once
// Small concrete effects for the tests: one of every item kind, and one with three items.
#include <memory>

#include "effect/EffectBase.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemData.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effect/EffectItemText.h"

inline const wchar_t kSmallName[] = L"テスト効果";
inline const wchar_t kOtherName[] = L"別の効果";

inline std::shared_ptr<Effect::EffectItemSelect::SharedList> abcList() {
    static auto list = [] {
        auto l = Effect::EffectItemSelect::SharedList::createSharedList();
        l->addItem(0, L"A");
        l->addItem(1, L"B");
        l->addItem(2, L"A");
        return l;
    }();
    return list;
}

// Three items: a number, a check and a choice.
class SmallEffect : public Effect::EffectBase {
public:
    explicit SmallEffect(const wchar_t* effectName = kSmallName)
        : EffectBase(effectName, Effect::kKindFilter, Effect::kMediaVideo, L"ぼかし") {}
    std::shared_ptr<EffectBase> create() const override { return std::make_shared<SmallEffect>(name); }

    Effect::EffectItemNumber size{items, L"サイズ", 10.0, 0.0, 500.0, 1.0};
    Effect::EffectItemCheck flip{items, L"反転", false};
    Effect::EffectItemSelect mode{items, L"モード", 1, abcList()};
};

// A control with a folded group and items after it.
class GroupEffect : public Effect::EffectBase {
public:
    GroupEffect() : EffectBase(L"グループ効果", Effect::kKindControl, Effect::kMediaBoth) {}
    std::shared_ptr<EffectBase> create() const override { return std::make_shared<GroupEffect>(); }

    Effect::EffectItemGroupLabel label{items, L"詳細", true};
    Effect::EffectItemText text{items, L"テキスト", L"a\\b"};
    Effect::EffectItemColor color{items, L"色", 0xff8000};
    Effect::EffectItemGroupLabel end{items, L""};
    Effect::EffectItemData data{items, L"データ", 2};
};
