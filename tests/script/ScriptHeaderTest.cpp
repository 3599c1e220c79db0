// Script headers: each directive form becomes the item, key and default the script sees, a bad
// field stops the header at its line, and instances copy every item kind of the template.
#include <gtest/gtest.h>

#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemData.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effect/EffectSection.h"
#include "../core/LogCapture.h"
#include "ScriptFixture.h"
#include "script/ScriptReadFiles.h"

namespace {

// A directive line and what must come of it: the key under which the script finds the value, the
// item's type and its label.
struct HeaderCase {
    const char* line;
    const char* key;
    uint8_t type;
    const wchar_t* label;
    std::string value;  // the item's text form
};

// Forms that are easy to confuse: a track without a step keeps one decimal ("10.0"), with step 1
// it has none. Quotes and braces are taken off the value, while a backslash and n in a text stay
// two characters. A select default that matches no entry ends at A=1, though B=2 is listed first.
// A data block of 4 bytes reads as eight hexadecimal zeros.
const HeaderCase kCases[] = {
    {"--track0:Size,0,100,10", "track0", Effect::kItemNumber, L"Size", "10.0"},
    {"--track@size:Size,0,100,10,1", "@local size", Effect::kItemNumber, L"Size", "10"},
    {"--check0:On,1", "check0", Effect::kItemCheck, L"On", "1"},
    {"--check@flag:Flag,true", "@local flag", Effect::kItemCheck, L"Flag", "1"},
    {"--check@count:Count,1", "@local count", Effect::kItemCheckInteger, L"Count", "1"},
    {"--color:0xff0000", "@local color", Effect::kItemColor, L"色", "ff0000"},
    {"--color@tint:Colour,nil", "@local tint", Effect::kItemColorOptional, L"Colour", ""},
    {"--file@path:", "@local path", Effect::kItemFile, L"ファイル", ""},
    {"--value@n:N,1+2", "@local n", Effect::kItemScriptExpression, L"N", "1+2"},
    {"--value@s:S,\"a,b\"", "@local s", Effect::kItemString, L"S", "a,b"},
    {"--value@t:T,{1,2}", "@local t", Effect::kItemScriptTable, L"T", "1,2"},
    {"--text@msg:Message,a\\nb", "@local msg", Effect::kItemText, L"Message", "a\\nb"},
    {"--select@mode:Mode=2,A=1,B=2,C=3", "@local mode", Effect::kItemSelect, L"Mode", "B"},
    {"--select@mode:Mode=9,B=2,A=1", "@local mode", Effect::kItemSelect, L"Mode", "A"},
    {"--dialog:Size,local size=5;", "size", Effect::kItemScriptExpression, L"Size", "5"},
    {"--dialog:Tint/col,tint=0x00ff00;", "@tint", Effect::kItemColor, L"Tint", "00ff00"},
    {"--dialog:On/chk,on=1;", "@on", Effect::kItemCheckInteger, L"On", "1"},
    {"--param:speed=3;", "speed", Effect::kItemScriptExpression, L"speed", "3"},
    {"--data@buf:4", "data.buf", Effect::kItemData, L"data.buf", "00000000"},
    {"--group:Shape,false", "group.0Shape", Effect::kItemGroupLabel, L"Shape", ""},
};

TEST(ScriptHeader, EachDirectiveMakesItsItem) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        // The directive gets a line to itself with a line of code after it, so that exactly one
        // item can result.
        auto effect = ScriptTest::makeScript<Effect::ScriptFilter>(std::string(c.line) + "\nobj.ox = 0\n");
        ASSERT_EQ(effect->parameters().size(), 1u);
        const auto& [key, item] = effect->parameters()[0];
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(item->type, c.type);
        EXPECT_EQ(item->name, c.label);
        // For these two types the text form is left unchecked, so their value in the table has no
        // effect.
        if (c.type != Effect::kItemGroupLabel && c.type != Effect::kItemColorOptional) {
            EXPECT_EQ(item->toString(), c.value);
        }
        ASSERT_EQ(effect->items.size(), 1u);  // the instance lists its own copy
        // Compares addresses: the parameter table and the effect's item list must refer to the
        // same item, or a value set through one would not be seen through the other.
        EXPECT_EQ(effect->items[0], item.get());
    }
}

TEST(ScriptHeader, TrackRangeAndStep) {
    auto effect = ScriptTest::makeScript<Effect::ScriptFilter>("--track0:Size,0,100,10\n--track@size:S,-5,5,2,1\n");
    auto& legacy = effect->parameters()[0].second->to<Effect::EffectItemNumber>();
    // Without a step the values are stored in tenths, so the upper limit of 100 becomes 1000 and a
    // default of 10 prints as "10.0".
    EXPECT_EQ(legacy.scale, 10);
    EXPECT_EQ(legacy.minimum, 0);
    EXPECT_EQ(legacy.maximum, 1000);
    auto& local = effect->parameters()[1].second->to<Effect::EffectItemNumber>();
    // A step of 1 stores whole numbers, and the lower limit -5 stays -5.
    EXPECT_EQ(local.scale, 1);
    EXPECT_EQ(local.minimum, -5);
}

TEST(ScriptHeader, BlockCommentsAndLaterLines) {
    // The first directive comes after a line of code and is read all the same. The one between the
    // block comment marks must be skipped, and reading has to resume after the closing mark.
    auto effect = ScriptTest::makeScript<Effect::ScriptFilter>(
        "obj.ox = 1\n--track0:A,0,1,0\n--[[\n--track1:Hidden,0,1,0\n]]\n--track2:B,0,1,0\n");
    // Checked before the indexing below; a count of 3 would mean that the commented line had been
    // read.
    ASSERT_EQ(effect->parameters().size(), 2u);
    EXPECT_EQ(effect->parameters()[0].first, "track0");
    EXPECT_EQ(effect->parameters()[1].first, "track2");
}

TEST(ScriptHeader, BadNumberStopsAtItsLine) {
    LogCapture log;
    auto effect = ScriptTest::makeScript<Effect::ScriptFilter>("--track0:A,0,1,0\n--track1:B,x,1,0\n--track2:C,0,1,0\n",
                                                         nullptr, L"壊れた");
    // The "x" stands where the lower limit of track1 belongs. track0, read before it, is kept;
    // track1 is not added, and the correct track2 after it is not reached.
    ASSERT_EQ(effect->parameters().size(), 1u);
    EXPECT_EQ(effect->items.size(), 1u);
    // The search word is spelled as the log message spells it.
    EXPECT_TRUE(log.containsAcrossLines("script params load faild"));
    ASSERT_NE(effect->script()->runtime, nullptr);  // the default runtime is still chosen
    EXPECT_EQ(effect->script()->runtime->key, "luaJIT");
}

TEST(ScriptHeader, RuntimeInformationAndFilterFlag) {
    // No runtime is passed to makeScript, so the header alone decides: "lua" here, and "luaJIT"
    // for the input below, which names none.
    auto effect = ScriptTest::makeScript<Effect::ScriptFilter>("--script:lua\n--information:about it\n--filter\n");
    EXPECT_EQ(effect->script()->runtime->key, "lua");
    EXPECT_EQ(effect->script()->information, L"about it");
    EXPECT_EQ(effect->filterObject, 1);
    auto input = ScriptTest::makeScript<Effect::ScriptInput>("--filter\n");
    // The same directive leaves the flag at 0 on an input; it takes effect on the filter class
    // only.
    EXPECT_EQ(input->filterObject, 0);
    EXPECT_EQ(input->script()->runtime->key, "luaJIT");
}

TEST(ScriptHeader, InstancesCopyTheTemplatesItems) {
    std::string header;
    // All the directives go into one header. "@local mode" occurs twice among them, and the count
    // below shows that a repeated key still gets an item of its own.
    for (const auto& c : kCases) header += std::string(c.line) + "\n";
    auto effect = ScriptTest::makeScript<Effect::ScriptFilter>(header);
    ASSERT_EQ(effect->parameters().size(), std::size(kCases));
    // Created from an instance and not from the registered template, so copying has to work from
    // there as well.
    auto second = effect->create();
    second->shareResource(*effect);
    ASSERT_EQ(second->items.size(), effect->items.size());
    for (size_t i = 0; i < effect->items.size(); ++i) {
        EXPECT_EQ(second->items[i]->type, effect->items[i]->type);
        // Equal values in separate items: a shared item would let a change in one instance appear
        // in the other.
        EXPECT_NE(second->items[i], effect->items[i]);
        EXPECT_TRUE(second->items[i]->equals(*effect->items[i]));
    }
}

TEST(ScriptHeader, SavedValuesReloadIntoAnInstance) {
    auto effect = ScriptTest::makeScript<Effect::ScriptFilter>("--track@size:Size,0,100,10\n--value@t:T,{1,2}\n");
    // Both values differ from the defaults in the header, 10 and {1,2}, so after reloading they
    // can only have come from the saved section.
    effect->parameters()[0].second->fromString("42");
    effect->parameters()[1].second->fromString("3,4");
    Effect::IniSection section;
    effect->saveIniSectionParameter(section);
    auto reloaded = effect->create();
    // Follows the order of makeScript, create and then shareResource, before the saved values are
    // loaded over the defaults.
    reloaded->shareResource(*effect);
    reloaded->loadIniSectionParameter(section);
    // "42" was entered without a decimal; the track has no step, so it is written in tenths as
    // "42.0".
    EXPECT_EQ(reloaded->items[0]->toString(), "42.0");
    EXPECT_EQ(reloaded->items[1]->toString(), "3,4");
}

}  // namespace

namespace {

TEST(ScriptHeader, ShippedScriptsRegisterWithoutWarnings) {
    LogCapture log;
    // A registry of its own, built after the log capture so that the messages from loading the
    // scripts are caught. A log opened later would be empty and the loop below would pass without
    // checking anything.
    Effect::EffectService registry;
    // Looks for "faild", the spelling used in the message about script parameters; if that text
    // changes, the word here has to change with it.
    for (const auto& line : log.lines()) EXPECT_EQ(line.find("faild"), std::string::npos) << line;
    struct Expected {
        const wchar_t* name;
        const wchar_t* category;
    };
    // One script from each of four kinds: custom object, animation, camera and scene change. The
    // category must match as well as the name.
    for (const auto& e : {Expected{L"円盤", L"カスタムオブジェクト"}, Expected{L"ゆらゆら", L"アニメーション効果"},
                          Expected{L"カメラ揺れ", L"カメラ効果"}, Expected{L"フェードスルー", L"シーンチェンジ"}}) {
        // Gives null for an unknown name, so a script that was not registered ends the test here
        // and is not dereferenced.
        const auto* define = registry.tryFindEffect(e.name);
        ASSERT_NE(define, nullptr);
        EXPECT_STREQ(define->templateEffect->category, e.category);
    }
    EXPECT_EQ(registry.findEffect(L"ゆらゆら").templateEffect->filterObject, 1);
    EXPECT_EQ(registry.findMovement(L"反復").movement->ignoreMidpoints, 2);
}

}  // namespace

// The files a script reads by a path written as a constant, found without running it: each load
// form, escapes and long strings read as Lua reads them, relative paths from the script's folder
// (SVG figures as written; a drive with either separator is absolute), and nothing for comments,
// computed paths or other load types.
TEST(ScriptReadFiles, LiteralPathsOfTheLoadCalls) {
    // The base for relative paths: "in\folder.png" becomes "C:\scripts\in\folder.png". Paths with
    // a drive and SVG names come back without it.
    const std::wstring folder = L"C:\\scripts";
    // The raw strings hold Lua source, so their backslashes are still to be unescaped by the code
    // under test: "C:\\j\65.png" is read as C:\jA.png, 65 being the decimal code of A. A call
    // without a load type is judged by its file name, "audiobuffer" is not a file, and the prefix
    // "image:" is removed.
    const struct {
        const char* text;
        std::vector<std::wstring> files;
    } cases[] = {
        {R"(obj.load("image", "C:\\pictures\\a.png"))", {L"C:\\pictures\\a.png"}},
        {R"(obj.load('movie', [[C:\clips\b.avi]], 2))", {L"C:\\clips\\b.avi"}},
        {R"(obj.load("image", "in\\folder.png"))", {L"C:\\scripts\\in\\folder.png"}},
        {R"(obj.load("image", "C:/pictures/l.png"))", {L"C:/pictures/l.png"}},
        {R"(obj.load("figure", "star.svg"))", {L"star.svg"}},
        {R"(obj.load"C:\\x\\c.png")", {L"C:\\x\\c.png"}},
        {R"(obj.load("d.svg"))", {L"d.svg"}},
        {R"(obj.getaudio(buf, "C:\\s\\e.wav", "spectrum", 32))", {L"C:\\s\\e.wav"}},
        {R"(obj.getaudio(buf, "audiobuffer", "pcm"))", {}},
        {R"(obj.copybuffer("tmp", "image:C:\\f.png"))", {L"C:\\f.png"}},
        {R"(obj.load("text", "label.png"))", {}},
        {R"(obj.load("image", dir .. "g.png"))", {}},
        {"-- obj.load(\"image\", \"C:\\\\h.png\")\n--[==[\nobj.load(\"image\", \"C:\\\\i.png\")\n]==]", {}},
        {R"(obj.load("image", "C:\\j\65.png") obj.load("image", "C:\\k.png"))", {L"C:\\jA.png", L"C:\\k.png"}},
    };
    // The whole list is compared, so the order counts, and an additional file fails a case just as
    // a missing one does.
    for (const auto& c : cases) EXPECT_EQ(Plugin::listScriptReadFiles(c.text, &folder), c.files) << c.text;
}
