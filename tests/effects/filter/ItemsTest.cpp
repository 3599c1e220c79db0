// Every filter keeps its items when its section is written and read back, as a
// project save and reload does.
#include <gtest/gtest.h>

#include "core/Text.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effect/EffectSection.h"
#include "effect/EffectService.h"

namespace {

// Moves every item away from its default.
void changeItems(Effect::EffectBase& effect) {
    for (Effect::EffectItem* item : effect.items) {
        if (auto* number = dynamic_cast<Effect::EffectItemNumber*>(item)) number->setValue(number->valueAt(0) + 3, 0);
        else if (auto* check = dynamic_cast<Effect::EffectItemCheck*>(item)) check->value = !check->value;
        else if (auto* select = dynamic_cast<Effect::EffectItemSelect*>(item)) select->value = 1;  // every list has two entries
        else if (auto* colour = dynamic_cast<Effect::EffectItemColor*>(item)) colour->red = 10, colour->none = 0;
        else if (auto* integer = dynamic_cast<Effect::EffectItemInteger*>(item)) integer->value += 5;
        else if (auto* mask = dynamic_cast<Effect::EffectItemMaskSelect*>(item)) mask->fromString("四角形");
        else if (auto* media = dynamic_cast<Effect::EffectItemMediaFile*>(item)) media->setFilePath(L"C:\\media\\p.png");
    }
}

TEST(FilterItems, SurviveASaveAndReload) {
    for (const wchar_t* name : {L"ぼかし", L"境界ぼかし", L"放射ブラー", L"方向ブラー", L"レンズブラー", L"モーションブラー",
                                L"グロー", L"発光", L"閃光", L"拡散光", L"ライト", L"色ずれ",
                                L"画像合成", L"シャープ", L"ノイズ除去", L"インターレース解除", L"ノイズ", L"モザイク",
                                L"クリッピング", L"リサイズ", L"マスク",
                                L"部分フィルタ", L"斜めクリッピング", L"扇クリッピング", L"波紋", L"ラスター", L"極座標変換",
                                L"ディスプレイスメントマップ", L"画像ループ", L"オブジェクト分割", L"振動",
                                L"色調補正", L"単色化",
                                L"グラデーション", L"特定色域変換", L"拡張色設定", L"クロマキー", L"カラーキー",
                                L"ルミナンスキー", L"エッジ抽出", L"縁取り", L"枠線", L"ドロップシャドウ", L"凸エッジ"}) {
        SCOPED_TRACE(System::toUtf8(name));
        auto& registry = Effect::EffectService::current();
        auto effect = registry.createEffect(name);
        ASSERT_TRUE(effect);
        ASSERT_FALSE(effect->items.empty());
        changeItems(*effect);
        Effect::IniSection section;
        effect->saveIniSectionParameter(section);
        auto reloaded = registry.createEffect(name);
        reloaded->loadIniSectionParameter(section);
        ASSERT_EQ(reloaded->items.size(), effect->items.size());
        for (size_t i = 0; i < effect->items.size(); ++i)
            EXPECT_TRUE(reloaded->items[i]->equals(*effect->items[i])) << System::toUtf8(effect->items[i]->name);
    }
}

TEST(FilterItems, UnsetColoursAreEmptyText) {
    auto& registry = Effect::EffectService::current();
    for (auto [name, label] : {std::pair{L"グラデーション", L"終了色"}, {L"特定色域変換", L"変換前の色"},
                               {L"クロマキー", L"基準色"}, {L"カラーキー", L"基準色"}}) {
        SCOPED_TRACE(System::toUtf8(label));
        auto effect = registry.createEffect(name);
        auto* colour = dynamic_cast<Effect::EffectItemColor*>(effect->findItem(label));
        ASSERT_TRUE(colour);
        EXPECT_TRUE(colour->none);
        EXPECT_EQ(colour->toString(), "");
        colour->fromString("00ff00");
        colour->fromString("");
        EXPECT_TRUE(colour->none);
    }
}

}  // namespace
