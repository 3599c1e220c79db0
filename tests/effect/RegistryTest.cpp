/*
 * Tests the registry that holds movements, effects and aliases: numbering, lookup by name, menu
 * lists, refused duplicates, script files and legacy names. Tests that only read use the shared
 * registry(), while those that need their own files, log or registrations build a FreshRegistry.
 * It fills itself during construction, so script files, trust settings and alias files must be in
 * place before it. One counter numbers whatever is registered, and the effect and menu lists
 * follow that order.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "TestRegistry.h"
#include "core/Exception.h"
#include "core/LogCapture.h"
#include "core/ModalRecord.h"
#include "core/TestFiles.h"
#include "core/Text.h"
#include "effects/filter/BlurFilters.h"
#include "effects/object/ControlEffects.h"
#include "plugin/ModuleService.h"
#include "script/ScriptEffect.h"

using namespace Effect;

namespace {

std::string utf8(const std::wstring& text) { return System::toUtf8(text); }

// Counts lines, not occurrences: a line that holds the text twice still counts once.
size_t countLines(LogCapture& log, const std::string& part) {
    auto lines = log.lines();
    return size_t(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

std::vector<std::string> names(const std::vector<EffectMenuDefine*>& list) {
    std::vector<std::string> out;
    for (auto* d : list) out.push_back(utf8(d->getName()));
    return out;
}

bool contains(const std::vector<std::string>& list, const char* name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

TEST(Registry, CatalogueNumbersAndLog) {
    LogCapture log;
    FreshRegistry fresh;
    // The built-in catalogue, then the scripts of the installation's script files (5 effects
    // and 2 movements).
    EXPECT_EQ(countLines(log, "register movement ["), 9u + 2u);
    EXPECT_EQ(countLines(log, "register effect ["), 85u + 7u);
    EXPECT_EQ(fresh->effects().size(), 85u + 7u);

    const struct {
        const char* name;
        int32_t order;
    } numbers[] = {{"移動無し", 0}, {"移動量指定", 8}};
    for (const auto& n : numbers) EXPECT_EQ(fresh->findMovement(System::fromUtf8(n.name)).order, n.order) << n.name;
    // The nine built-in movements take 0 to 8, so the first effect gets 9 and the last of the 85
    // built-in effects gets 9 + 84 = 93.
    const struct {
        const char* name;
        int32_t order;
    } effects[] = {{"動画ファイル", 9},     {"パーティクル出力", 23}, {"時間制御(オブジェクト)", 28},
                   {"ぼかし", 39},           {"スクリプト制御", 77},   {"座標", 83},
                   {"音量調整", 92},         {"フィルタオブジェクト", 93}};
    for (const auto& e : effects) EXPECT_EQ(fresh->findEffect(System::fromUtf8(e.name)).order, e.order) << e.name;

    // The effect list follows the catalogue order.
    auto list = fresh->getEffectDefineList();
    ASSERT_EQ(list.size(), 85u + 7u);
    EXPECT_EQ(utf8(list.front()->getName()), "動画ファイル");
    EXPECT_EQ(utf8(list[84]->getName()), "フィルタオブジェクト");
    EXPECT_EQ(utf8(list.back()->getName()), "フェードスルー");
    // The 92 effects fill 9 to 100 without a gap, so no script movement may take a number among
    // them. An effect added in the middle of the catalogue moves every later number and the
    // expected values above.
    for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i]->order, int32_t(i + 9));
}

TEST(Registry, IdentityOfCatalogueClasses) {
    // The kinds and media are plain numbers here, so a renumbered constant fails the test instead
    // of changing both sides of the comparison.
    const struct {
        const char* name;
        int kind, media, objectMedia;
        const char* category;
        int filterObject, partialFilter;
    } rows[] = {
        {"動画ファイル", 1, 3, 3, "", 0, 0},
        {"部分フィルタ", 4, 1, 1, "画面効果", 0, 1},
        {"カメラ制御", 4, 1, 4, "オブジェクト制御", 0, 0},
        {"時間制御(オブジェクト)", 4, 3, 5, "オブジェクト制御", 0, 0},
        {"境界ぼかし", 3, 1, 1, "ぼかし", 0, 0},
        {"シーンチェンジ", 4, 1, 5, "シーンチェンジ", 1, 1},
        {"並行光源(カメラ制御)", 3, 4, 4, "カメラ制御", 0, 0},
        {"反転", 3, 1, 1, "基本効果", 1, 0},
        {"モノラル化", 3, 2, 2, "音声効果", 1, 0},
        {"フィルタオブジェクト", 4, 3, 3, "", 1, 0},
    };
    for (const auto& r : rows) {
        // The registry keeps one template instance for each effect, and the class's fixed
        // properties are read from it without creating an effect.
        const EffectBase& t = *registry().findEffect(System::fromUtf8(r.name)).templateEffect;
        EXPECT_EQ(t.kind, r.kind) << r.name;
        EXPECT_EQ(t.media, r.media) << r.name;
        EXPECT_EQ(t.objectMedia, r.objectMedia) << r.name;
        EXPECT_EQ(utf8(t.category), r.category) << r.name;
        EXPECT_EQ(t.filterObject, r.filterObject) << r.name;
        EXPECT_EQ(t.partialFilter, r.partialFilter) << r.name;
        // The default menu label is the category.
        EXPECT_EQ(utf8(registry().findEffect(System::fromUtf8(r.name)).label), r.category) << r.name;
    }
    // The field is 0 or 1 in the rows above, so the sum is the number of effects that have it set.
    int filterObjects = 0;
    for (const auto& [name, define] : registry().effects()) filterObjects += define.templateEffect->filterObject;
    EXPECT_EQ(filterObjects, 36 + 2);  // with the shipped "--filter" animation and scene change

    // Instances share the class's name text and get new ids.
    auto a = registry().createEffect(L"ぼかし");
    auto b = registry().createEffect(L"ぼかし");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->name, BokashiFilter::kName);
    EXPECT_EQ(b->name, a->name);
    EXPECT_NE(a->id, b->id);
    EXPECT_NE(dynamic_cast<BokashiFilter*>(a.get()), nullptr);
}

TEST(Registry, LookupsAndDefaults) {
    // An unknown name gives null from createEffect but an exception from findEffect, so only the
    // result of the first needs a null check.
    EXPECT_EQ(registry().createEffect(L"無い効果"), nullptr);
    std::string error = errorOf([] { registry().findEffect(L"無い効果"); });
    EXPECT_NE(error.find("not found effect."), std::string::npos);
    EXPECT_NE(error.find(System::toAnsi(L"無い効果")), std::string::npos);  // exception texts are ANSI

    // The class alone leads to the registered template. Comparing addresses shows that the caller
    // gets the registry's own instance and not a copy of it.
    EXPECT_EQ(&registry().getDefaultEffect<BokashiFilter>(),
              registry().findEffect(L"ぼかし").templateEffect.get());
    EXPECT_EQ(&registry().getDefaultEffect<BlurFilter>(),
              registry().findEffect(L"放射ブラー").templateEffect.get());

    // A new time control starts from its template: "位置" from 0 to 100 under the time-control movement.
    const auto& templ = registry().getDefaultEffect<TimeControl>();
    EXPECT_EQ(templ.position.movement, EffectService::linearSpeed());
    auto time = registry().createEffect(TimeControl::kName);
    // The item data carries the movement along with the numbers. The new position therefore has a
    // start and an end value, where an item without movement has just one.
    time->setItemData(templ);
    auto& position = static_cast<TimeControl&>(*time).position;
    EXPECT_EQ(position.movement, EffectService::linearSpeed());
    ASSERT_EQ(position.values.size(), 2u);
    EXPECT_DOUBLE_EQ(position.valueAt(0), 0.0);
    EXPECT_DOUBLE_EQ(position.valueAt(1), 100.0);
}

TEST(Registry, MenuLists) {
    auto filters = names(registry().getMenuDefineList(kKindFilter, kMediaVideo));
    EXPECT_TRUE(contains(filters, "ぼかし"));
    EXPECT_FALSE(contains(filters, "音量調整"));
    auto objects = names(registry().getMenuDefineList(200, kMediaVideo));
    EXPECT_TRUE(contains(objects, "動画ファイル"));
    EXPECT_TRUE(contains(objects, "パーティクル出力"));  // it names its own input
    EXPECT_FALSE(contains(objects, "フィルタオブジェクト"));
    // The scene changes: controls with object media 5 that are filter objects.
    EXPECT_EQ(names(registry().getMenuDefineList(kKindControl, kMediaAny)),
              (std::vector<std::string>{"シーンチェンジ", "フェードスルー"}));
    // Asking for no media gives an empty list, not an unfiltered one.
    EXPECT_TRUE(names(registry().getMenuDefineList(0, kMediaNone)).empty());
    // The filter object can be found by name but is not offered in this list either.
    for (auto* d : registry().getMenuDefineList(0, kMediaAny)) EXPECT_NE(utf8(d->getName()), "フィルタオブジェクト");
    auto all = registry().getMenuDefineList(0, kMediaAny);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](auto* a, auto* b) { return a->order < b->order; }));
    auto labels = registry().getEffectLabelList();
    ASSERT_FALSE(labels.empty());
    // The effect with the lowest number, 動画ファイル, has an empty label. The list still opens with a
    // real one, so the empty label does not head the menu.
    EXPECT_EQ(utf8(labels.front()), "画面効果");
}

namespace {

// An effect that fails during construction. The registry never gets an instance whose name it
// could read, so its message box has to show the class instead.
struct ThrowingEffect : Effect::EffectBase {
    ThrowingEffect() : EffectBase(L"壊れた効果", kKindFilter, kMediaVideo) {
        throw System::makeException("ThrowingEffect", "no resource.");
    }
    std::shared_ptr<EffectBase> create() const override { return nullptr; }
};

// Constructs without trouble but carries the name of the built-in blur, so its refusal comes from
// the duplicate check and not from the constructor.
struct SecondBokashi : Effect::EffectBase {
    SecondBokashi() : EffectBase(L"ぼかし", kKindFilter, kMediaVideo) {}
    std::shared_ptr<EffectBase> create() const override { return std::make_shared<SecondBokashi>(); }
};

}  // namespace

TEST(Registry, RefusedRegistrationsKeepTheFirst) {
    FreshRegistry fresh;
    ModalRecord modal(L"registry_modal.txt");
    // Capture starts once the registry is filled. Its own catalogue lines are not counted, and a
    // count of zero below means that the refused effect logged nothing.
    LogCapture log;
    const int32_t before = fresh->registrationCounter();

    // The number is taken after construction and before the duplicate check. The duplicate gets
    // that far and uses one up, while the throwing class does not, so the counter stands at before
    // + 1 after both. Orders can therefore have gaps.
    EXPECT_EQ(fresh->registerEffect<SecondBokashi>(), nullptr);
    EXPECT_EQ(fresh->registrationCounter(), before + 1);  // the number stays used
    EXPECT_NE(dynamic_cast<BokashiFilter*>(fresh->findEffect(L"ぼかし").templateEffect.get()), nullptr);
    EXPECT_EQ(countLines(log, "register effect ["), 0u);

    EXPECT_EQ(fresh->registerEffect<ThrowingEffect>(), nullptr);
    EXPECT_EQ(fresh->registrationCounter(), before + 1);  // taken after construction only
    EXPECT_EQ(fresh->tryFindEffect(L"壊れた効果"), nullptr);

    EXPECT_EQ(fresh->registerMovement<LinearMove>(), nullptr);
    std::string boxes = modal.boxes();
    EXPECT_NE(boxes.find("Failed to register effect. [ぼかし]\\n\\nDuplicate effects with the same key exist."),
              std::string::npos);
    EXPECT_NE(boxes.find("Failed to register effect. [class "), std::string::npos);
    EXPECT_NE(boxes.find("ThrowingEffect]"), std::string::npos);
    EXPECT_NE(boxes.find("no resource."), std::string::npos);
    EXPECT_NE(boxes.find("Failed to register movement. [直線移動]\\n\\nDuplicate movements with the same key exist."),
              std::string::npos);
}

// Script files of the script folder, removed again afterwards.
struct ScriptFolder {
    std::wstring root = System::FileName::expanded(L"%Script%");
    std::vector<std::wstring> files, folders;

    ScriptFolder() {
        // The parent comes before the child, since creation runs in this order. The destructor
        // walks the list backwards, because RemoveDirectoryW only removes an empty folder.
        folders = {root + L"\\sub", root + L"\\sub\\deep"};
        for (const auto& f : folders) System::File::createDirectory(f);
    }
    void add(const std::wstring& relative, const std::string& text) {
        // The path is noted before the write, so a file is cleaned up even if writing it fails
        // halfway. Adding the same path twice overwrites the file and lists it twice. The second
        // delete then finds nothing, which does no harm.
        files.push_back(root + L"\\" + relative);
        writeBytes(files.back(), text);
    }
    ~ScriptFolder() {
        for (const auto& f : files) DeleteFileW(f.c_str());
        for (auto it = folders.rbegin(); it != folders.rend(); ++it) RemoveDirectoryW(it->c_str());
    }
};

TEST(Registry, ScriptFiles) {
    ScriptFolder scripts;
    scripts.add(L"ぼかし.anm2", "--track0:x,0,1,0\n");
    scripts.add(L"sub\\揺れ.anm2", "--track0:x,0,1,0\n");
    scripts.add(L"sub\\deep\\深い.anm2", "\n");
    scripts.add(L"信頼しない.anm2", "\n");
    scripts.add(L"名札.obj2", "--label:自作\\図形\n--information:説明\n");
    // One file with several scripts, each opened by an @ line. The name is trimmed, and a lone
    // carriage return ends the heading too. The text before the first heading and the text under
    // the blank heading belong to no script.
    scripts.add(L"@Lights.obj2", "前置き\n@ Soft \nsoft text\r\n@Hard\rhard\n@  \nlost\n");
    scripts.add(L"sub\\古い.anm", "old\n");
    scripts.add(L"動き.tra2", "--twopoint\n");

    System::Singleton<Plugin::ModuleService>::Holder modules;
    // Trust is stored before the registry is built, because the scan during its construction
    // already consults it. This file is refused explicitly.
    modules->setTrust(L"信頼しない.anm2", nullptr, 2, false);
    const std::wstring sub = L"sub";
    // A null folder stands for the script folder itself. Files one level down are identified by
    // their name together with the sub-folder.
    for (const wchar_t* name : {L"ぼかし.anm2", L"名札.obj2", L"@Lights.obj2", L"動き.tra2"}) modules->setTrust(name, nullptr, 2, true);
    for (const wchar_t* name : {L"揺れ.anm2", L"古い.anm"}) modules->setTrust(name, &sub, 2, true);
    // The record has to be there before the registry, since the box about the duplicate ぼかし
    // appears while the registry is being built.
    ModalRecord modal(L"script_modal.txt");
    FreshRegistry fresh;

    // The built-in keeps its name; the script is refused with the duplicate box.
    EXPECT_NE(dynamic_cast<BokashiFilter*>(fresh->findEffect(L"ぼかし").templateEffect.get()), nullptr);
    EXPECT_NE(modal.boxes().find("Failed to register effect. [ぼかし]\\n\\nDuplicate effects with the same key exist."),
              std::string::npos);

    auto& sway = fresh->findEffect(L"揺れ");
    auto* swayScript = dynamic_cast<ScriptFilter*>(sway.templateEffect.get());
    ASSERT_NE(swayScript, nullptr);
    EXPECT_EQ(utf8(sway.label), "sub");  // the sub-folder names its menu
    EXPECT_EQ(swayScript->script()->text, "--track0:x,0,1,0\n");
    EXPECT_EQ(swayScript->name, swayScript->script()->name.c_str());
    EXPECT_EQ(utf8(sway.templateEffect->category), "アニメーション効果");

    EXPECT_EQ(fresh->tryFindEffect(L"深い"), nullptr);       // two levels down
    EXPECT_EQ(fresh->tryFindEffect(L"信頼しない"), nullptr);  // not trusted

    auto& tag = fresh->findEffect(L"名札");
    EXPECT_EQ(utf8(tag.label), "自作\\図形");  // the header sets its own label
    // The file extension decides the kind: .obj2 gives an input, while the .anm2 script above
    // became a filter.
    EXPECT_EQ(tag.getKind(), kKindInput);

    // The key is the heading, an @ and the file name without its own leading @. The file itself
    // gets no entry, which the check for @Lights below confirms.
    auto* soft = fresh->tryFindEffect(L"Soft@Lights");
    auto* hard = fresh->tryFindEffect(L"Hard@Lights");
    ASSERT_TRUE(soft && hard);
    EXPECT_EQ(static_cast<ScriptEffect&>(*soft->templateEffect).script()->text, "soft text\r\n");
    EXPECT_EQ(static_cast<ScriptEffect&>(*hard->templateEffect).script()->text, "hard\n");
    EXPECT_EQ(fresh->tryFindEffect(L"@Lights"), nullptr);

    // The old extension .anm marks the script as legacy, and .anm2 does not.
    auto* legacy = dynamic_cast<ScriptEffect*>(fresh->findEffect(L"古い").templateEffect.get());
    ASSERT_NE(legacy, nullptr);
    EXPECT_TRUE(legacy->script()->legacy);
    EXPECT_FALSE(swayScript->script()->legacy);
    auto& move = fresh->findMovement(L"動き");
    // Movements and effects draw on the same counter, so their orders can be compared directly.
    EXPECT_LT(move.order, sway.order);  // the script folder itself before its sub-folders
    EXPECT_EQ(move.movement->valueCount, -1);

    // The information list: user scripts by kind, with their folder.
    auto info = fresh->getScriptFileList();
    auto entry = std::find_if(info.begin(), info.end(), [](auto& e) { return e.name == L"揺れ"; });
    ASSERT_NE(entry, info.end());
    // This kind is the information list's own numbering, where 1 goes with フィルタ効果. In
    // EffectBase::kind a filter is 3 and 1 belongs to 動画ファイル.
    EXPECT_EQ(entry->kind, 1);
    EXPECT_EQ(utf8(entry->kindLabel), "フィルタ効果");
    EXPECT_EQ(System::toAnsi(entry->information), System::toAnsi(scripts.root + L"\\sub"));

    // A rescan after start-up only replaces texts.
    const size_t count = fresh->effects().size();
    // One known file gets a new text and one unknown file appears, so the rescan meets both cases
    // at once.
    scripts.add(L"sub\\揺れ.anm2", "changed\n");
    scripts.add(L"新しい.anm2", "\n");
    // These are prepared answers for the message boxes of the rescan. The variable applies to the
    // whole process, so it is emptied right afterwards and later boxes do not pick the answers up.
    _putenv_s("KELVRA2_MODAL_ANSWERS", "6,6,6");  // changed, new and untrusted files are asked about
    fresh->registerScriptFiles();
    _putenv_s("KELVRA2_MODAL_ANSWERS", "");
    EXPECT_EQ(fresh->effects().size(), count);
    // The pointer was taken before the rescan and still shows the new text. The text is thus
    // exchanged inside the registered effect, which itself stays in place.
    EXPECT_EQ(swayScript->script()->text, "changed\n");
    // The new file gets no entry during a running session, whatever the boxes were answered. The
    // unchanged count above says the same.
    EXPECT_EQ(fresh->tryFindEffect(L"新しい"), nullptr);
}

TEST(Registry, AliasesTakeTheNameWithoutTheLastExtension) {
    std::wstring folder = System::FileName::expanded(L"%Alias%");
    // Only .effect is cut off, so the alias keeps the inner dot and is called 影.強め.
    TempFile effectAlias(folder + L"\\影.強め.effect", "[Effect.0]\r\neffect.name=ドロップシャドウ\r\n");
    TempFile objectAlias(folder + L"\\文字.object", "[0.0]\r\neffect.name=テキスト\r\n[0.1]\r\neffect.name=標準描画\r\n");
    TempFile broken(folder + L"\\壊れ.effect", "[Effect.0]\r\nx=1\r\n");
    FreshRegistry fresh;
    // The broken file has no effect name but still counts as an alias: three files give three
    // entries. Only the menu leaves it out, as checked below.
    ASSERT_EQ(fresh->aliases().size(), 3u);
    const AliasDefine* shadow = nullptr;
    const AliasDefine* text = nullptr;
    // The aliases are picked out by name, so the test does not depend on the order in which the
    // folder is read.
    for (const auto& a : fresh->aliases()) {
        if (a->aliasName == L"影.強め") shadow = a.get();
        if (a->aliasName == L"文字") text = a.get();
    }
    ASSERT_TRUE(shadow && text);
    EXPECT_EQ(shadow->sectionName(), "Effect.effect.影.強め");
    // The pointer is const only in this test. The cast is needed because getMedia cannot be called
    // through a const pointer.
    EXPECT_EQ(const_cast<AliasDefine*>(shadow)->getMedia(), kMediaVideo);
    EXPECT_EQ(const_cast<AliasDefine*>(text)->getMedia(), kMediaVideo);  // the project layout 0.0 serves too
    EXPECT_EQ(shadow->getKind(), kAliasEffect);
    // Aliases follow every effect in the numbering.
    EXPECT_GT(text->order, fresh->findEffect(L"フィルタオブジェクト").order);
    auto objectMenu = fresh->getMenuDefineList(201, kMediaVideo);
    EXPECT_TRUE(std::any_of(objectMenu.begin(), objectMenu.end(), [](auto* d) { return d->getName() == L"影.強め"; }));
    EXPECT_FALSE(std::any_of(objectMenu.begin(), objectMenu.end(), [](auto* d) { return d->getName() == L"壊れ"; }));
    // The alias is addressed by its name without the extension. The label changes in the existing
    // define, so the pointer found earlier sees it.
    fresh->setAliasLabel(L"文字", L"保存");
    EXPECT_EQ(utf8(text->label), "保存");
}

TEST(Registry, LegacyNamesThroughTheEffectConfiguration) {
    // With true the fixture brings a setting service along, and the legacy names are looked up in
    // its effect configuration.
    FreshRegistry fresh(true);
    // settings leads to a holder, so one more step through its operator* is needed to reach the
    // service.
    auto& config = fresh.settings->operator*().effectConfig();
    // The entry is added after the registry was built and still takes effect, so the mapping is
    // read at the time of the call and not copied at start-up.
    config.getOrCreateValue("OldScript", "旧ぼかし").text = "ぼかし";
    EXPECT_EQ(utf8(fresh->mapOldScriptName(L"旧ぼかし")), "ぼかし");
    EXPECT_EQ(utf8(fresh->findLegacyEffect(L"旧ぼかし").getName()), "ぼかし");
    // A name without an entry comes back unchanged, so current names can go through the same call.
    EXPECT_EQ(utf8(fresh->mapOldScriptName(L"座標")), "座標");
    // When neither the mapping nor the registry knows the name, the lookup throws just as
    // findEffect does.
    EXPECT_NE(errorOf([&] { fresh->findLegacyEffect(L"無い"); }).find("not found effect."), std::string::npos);
    config.removeSection("OldScript");

    // Legacy parameter keys map through "OldScript.<effect>" sections.
    config.getOrCreateValue("OldScript.拡張色設定", "red").text = "R";
    auto effect = fresh->createEffect(L"拡張色設定");
    EXPECT_NE(effect->findOldScriptItem("red"), nullptr);
    // A key without an entry gives null, so callers have to check the result before using it.
    EXPECT_EQ(effect->findOldScriptItem("blue"), nullptr);
    config.removeSection("OldScript.拡張色設定");
}
