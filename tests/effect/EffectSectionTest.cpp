/*
 * Checks how an effect turns itself into the key and value lines of an ini section and reads them
 * back, in the current format, as a preset and from the older format. Saving writes the name
 * first, then the effect flags that are set, then the items in list order. Loading treats the two
 * kinds of entry differently: a bad item value is logged and skipped, while a bad effect flag
 * throws.
 */
#include <gtest/gtest.h>

#include <map>

#include "TestEffects.h"
#include "core/LogCapture.h"
#include "core/Text.h"
#include "effect/EffectSection.h"

using namespace Effect;

TEST(EffectSection, ThreeItemsWriteFourLines) {
    SmallEffect e;
    IniSection section;
    e.saveIniSectionParameter(section);
    // The mode is stored by its label, B for key 1, not by its number.
    EXPECT_EQ(section.toText(),
              "effect.name=テスト効果\r\n"
              "サイズ=10\r\n"
              "反転=0\r\n"
              "モード=B\r\n");
    // Only flags that are set get a line, so display.hide is absent below; an item's hide line
    // follows that item's value.
    e.disable = e.displayLock = 1;
    e.flip.hide = 1;
    IniSection flagged;
    e.saveIniSectionParameter(flagged);
    EXPECT_EQ(flagged.toText(),
              "effect.name=テスト効果\r\n"
              "effect.disable=1\r\n"
              "display.lock=1\r\n"
              "サイズ=10\r\n"
              "反転=0\r\n"
              "反転.hide=1\r\n"
              "モード=B\r\n");
}

TEST(EffectSection, GroupLabelWritesOnlyItsHideKey) {
    GroupEffect e;
    IniSection section;
    e.saveIniSectionParameter(section);
    EXPECT_EQ(section.toText(),
              "effect.name=グループ効果\r\n"
              "詳細.hide=1\r\n"
              "テキスト=a\\\\b\r\n"
              "色=ff8000\r\n"
              "データ=0000\r\n");
}

TEST(EffectSection, RoundTrip) {
    GroupEffect source;
    // The carriage return is lost on purpose in the round trip: a line break is stored as \n, and
    // comes back as a single line feed.
    source.text.text = L"line1\r\nline2 \\ end";
    source.color.none = 1;
    source.data.data = {0xab, 0x01};
    // The label is hidden by default, so clearing the flag shows that a zero is carried over as
    // well.
    source.label.hide = 0;
    source.text.hide = 1;
    source.displayHide = 1;
    IniSection section;
    source.saveIniSectionParameter(section);

    GroupEffect target;
    target.loadIniSectionParameter(section);
    EXPECT_EQ(System::toUtf8(target.text.text), "line1\nline2 \\ end");
    EXPECT_EQ(target.color.none, 1);
    EXPECT_EQ(target.data.data, (std::vector<uint8_t>{0xab, 0x01}));
    EXPECT_EQ(target.label.hide, 0);
    EXPECT_EQ(target.text.hide, 1);
    EXPECT_EQ(target.displayHide, 1);
    EXPECT_EQ(target.displayLock, 0);

    SmallEffect small;
    // Two values with a movement and its parameter check that the whole animated number survives,
    // not just the first value.
    small.size.fromString("1.00,250.00,直線移動,2");
    IniSection numbers;
    small.saveIniSectionParameter(numbers);
    SmallEffect back;
    back.loadIniSectionParameter(numbers);
    EXPECT_TRUE(back.size.equals(small.size));
}

TEST(EffectSection, LoadKeepsWhatItCannotRead) {
    // The capture has to be alive before the load for the warning to be seen.
    LogCapture log;
    SmallEffect e;
    IniSection section;
    section.add("effect.name", "テスト効果");
    section.add("display.lock", "1");
    section.add("サイズ", "0.00,直線移動");  // malformed: warned and skipped
    section.add("反転", "1");
    section.add("モード", "消えた選択肢");  // a label that no longer exists
    e.loadIniSectionParameter(section);
    EXPECT_EQ(e.displayLock, 1);
    EXPECT_EQ(e.size.values, std::vector<int32_t>{10});
    EXPECT_EQ(e.flip.value, 1);
    // An unknown label leaves the mode at its default key, 1.
    EXPECT_EQ(e.mode.value, 1);
    EXPECT_TRUE(log.contains("invalid effect parameter."));

    IniSection bad;
    bad.add("effect.disable", "yes");
    try {
        e.loadIniSectionParameter(bad);
        FAIL() << "a malformed flag must fail the load";
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()).rfind("ini file parameter invalid format(int).", 0), 0u);
    }
}

TEST(EffectSection, PresetWritesSelectedItemsOnly) {
    SmallEffect e;
    e.size.hide = 1;
    IniSection section;
    // The list selects by item name: true writes the item, false leaves it out, and a name with no
    // matching item is ignored. The hide flag set above is not written to a preset.
    e.savePresetSectionParameter(section, {{L"サイズ", true}, {L"反転", false}, {L"無い項目", true}});
    EXPECT_EQ(section.toText(), "effect.name=テスト効果\r\nサイズ=10\r\n");
}

TEST(EffectSection, LegacySectionWithMappedNames) {
    std::map<std::pair<std::string, std::string>, std::string> conf = {
        {{"OldScript.テスト効果", "track0"}, "サイズ"},
        {{"OldScript.テスト効果", "check0"}, "反転"},
    };
    // The lambda holds conf by reference, so the lookup must be removed before this test returns.
    LegacyNames::setLookup([&](std::string_view section, std::string_view key) -> std::optional<std::string> {
        auto it = conf.find({std::string(section), std::string(key)});
        if (it == conf.end()) return std::nullopt;
        return it->second;
    });
    LogCapture log;
    SmallEffect e;
    IniSection legacy;
    legacy.add("_name", "テスト効果");
    legacy.add("_disable", "1");
    legacy.add("track0", "42");
    legacy.add("check0", "x");  // unreadable: warned, the next key is still read
    // This key has no mapping and is found by the item's own name; the older format stores the
    // choice as a number.
    legacy.add("モード", "0");
    legacy.add("unknown", "5");
    e.loadTboSectionParameter(legacy);
    EXPECT_EQ(e.disable, 1);
    EXPECT_EQ(e.size.values, std::vector<int32_t>{42});
    EXPECT_EQ(e.flip.value, 0);
    EXPECT_EQ(e.mode.value, 0);
    EXPECT_TRUE(log.contains(System::toAnsi(L"ini file effect parameter invalid. [テスト効果](check0)")));
    EXPECT_EQ(e.findOldScriptItem("track0"), &e.size);
    EXPECT_EQ(e.findOldScriptItem("unknown"), nullptr);
    // The lookup is shared state; left in place it would refer to the destroyed map.
    LegacyNames::setLookup(nullptr);
}
