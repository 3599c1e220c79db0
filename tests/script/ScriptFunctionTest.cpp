// The functions given to scripts, run as a frame render runs them on both runtimes: the general
// functions' results (random chain, bits, colour forms, rotation, interpolation, run
// information), their errors, value access of the object and its parameters, and filters
// applied by name against the same filter on the timeline.
#include <gtest/gtest.h>

#include "../core/LogCapture.h"
#include "effect/EffectService.h"
#include "media/GpuFixture.h"
#include "script/ScriptMovement.h"
#include "script/ScriptPluginInstance.h"
#include "ScriptFixture.h"

namespace {

// One line of the generated script and the text it must print. An expression may give several
// values, and those that are not whole are rounded to three decimals before the comparison.
struct Case {
    const char* expression;  // a Lua expression list; its values are joined with ","
    const char* expected;
};

// Runs every case in one script on the runtime and gives each case's text, one per line.
std::vector<std::string> runCases(const std::vector<Case>& cases, const char* runtime, const char* header = "") {
    // The header comes first so that its directives lead the script. The helper e differs from the
    // one in the buffer tests: it gives 'no error' when the call succeeds, so a missing error
    // shows up as a wrong text.
    std::string script = std::string(header) +
                         "local function j(...) local t = {...} for i = 1, select('#', ...) do\n"
                         "  local v = t[i] if type(v) == 'number' and v ~= math.floor(v) then\n"
                         "    v = math.floor(v * 1000 + 0.5) / 1000 end t[i] = tostring(v) end\n"
                         "  return table.concat(t, ',') end\n"
                         "local function e(f, ...) local ok, m = pcall(f, ...) return ok and 'no error' or m end\n";
    // Every case ends its output with a newline, which is what the split below counts on. An
    // expression must therefore not print a newline of its own.
    for (const auto& c : cases) script += std::string("mes(j(") + c.expression + ") .. '\\n')\n";
    auto effect = ScriptTest::makeScript<Effect::ScriptFilter>(script, runtime);
    // Declared before the instance and so destroyed after it, which keeps the object and the
    // context alive for as long as the instance exists.
    ScriptTest::ScriptObject scene(effect);
    auto instance = effect->script()->runtime->createEffectInstance(*effect, scene.context);
    instance->executeEffect(effect->script()->text);
    std::vector<std::string> lines;
    std::string text = System::toUtf8(instance->message()), line;
    // Only text closed by a newline becomes a line; a remainder at the end is dropped, so an
    // unfinished case shows as a missing line. The clear() gives the moved-from string a known
    // empty state before it is filled again.
    for (char ch : text)
        if (ch == '\n')
            lines.push_back(std::move(line)), line.clear();
        else
            line += ch;
    return lines;
}

// Returns void because the ASSERT macros leave the function with a plain return. The line count is
// checked before the loop, since the loop indexes the lines by case number.
void expectCases(const std::vector<Case>& cases, const char* header = "") {
    for (const char* runtime : {"lua", "luaJIT"}) {
        SCOPED_TRACE(runtime);
        const auto lines = runCases(cases, runtime, header);
        ASSERT_EQ(lines.size(), cases.size());
        for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(lines[i], cases[i].expected) << cases[i].expression;
    }
}

// Some results worked out: SHIFT takes its count modulo 32, so 33 shifts by 1, and right shifts
// keep the sign. RGB(300, -5, 16) is held to 255, 0, 16, which is 0xFF0010 = 16711696. Six
// arguments blend two colours by progress: halfway from black to 255, 100, 1 gives 127.5, 50 and
// 0.5, rounded to 128, 50, 1 = 0x803201 = 8401409. HSV halfway between hue 0 and 240 is hue 120,
// pure green.
TEST(ScriptFunctions, GeneralFunctionsOnBothRuntimes) {
    // The object runs from frame 100 to 199 and renders frame 150: progress 0.5.
    expectCases({
        {"rand(10, 1, 3, 4) == rand(1, 10, 3, 4)", "true"},
        {"rand(5, 5), rand(5, 5, -3, 8)", "5,5"},
        {"rand(0, 4294967295, 7, 9) == rand1(7, 9) * 4294967296", "true"},
        {"rand(0, 99, 7, 0) == rand(0, 99, 7, 0), rand1() >= 0 and rand1() < 1", "true,true"},
        {"rand(0, 1000000, 5) ~= rand(0, 1000000, 6)", "true"},
        {"OR(-1, 0), AND(0xFF0F, 0x0FF0), XOR(5, 3)", "4294967295,3840,6"},
        {"SHIFT(1, 31), SHIFT(-256, -4), SHIFT(1, 33), SHIFT(-1, -40)", "-2147483648,-16,2,-1"},
        {"RGB(0xFF80)", "0,255,128"},
        {"RGB(300, -5, 16), RGB(1, 2, 3)", "16711696,66051"},
        {"RGB(0, 0, 0, 255, 100, 1)", "8401409"},
        {"HSV(0xFF0000)", "0,100,100"},
        {"HSV(120, 100, 100), HSV(0, 0, 50)", "65280,8421504"},
        {"HSV(0, 100, 100, 240, 100, 100)", "65280"},
        {"select('#', rotation(1, 0, 0, 0, 0, 0, 0, 0, 1))", "0"},
        {"rotation(1, 0, 0, 1, -1, 0, 0, -1, 2, 90)", "0,2,-2,0,0,-2,2,0"},
        {"obj.interpolation(0.5, 0, 10, 20, 30)", "15"},
        {"obj.interpolation(0, 0, 10, 20, 30), obj.interpolation(1, 0, 10, 20, 30)", "10,20"},
        {"obj.interpolation(0.5, 0, 0, 10, 0, 20, 0, 30, 0)", "15,0"},
        {"obj.interpolation(0.5, 0, 0, 4, 10, 0, 4, 20, 0, 4, 30, 0, 4)", "15,0,4"},
        {"obj.getinfo('version'), obj.getinfo('image_max')", "2003200,16384,16384"},
        {"obj.getinfo('filter'), obj.getinfo('saving')", "false,false"},
        {"obj.getinfo('bpm')", "120,4,0"},
        {"obj.getinfo('script_path'):sub(-1), obj.getinfo('script_time') >= 0, obj.getinfo('clock') > 0", "\\,true,true"},
        {"e(obj.getinfo, 'fps'), e(obj.data, 'x'), e(obj.filter)", "invalid get info name,invalid data name,unsupported"},
        {"type(obj.data('block'))", "userdata"},
        {"e(rand, 'a', 1):find('bad argument') ~= nil, e(obj.setanchor):find('bad argument') ~= nil", "true,true"},
        {"e(obj.getpoint, 'num'):find('not movement script.', 1, true) ~= nil", "true"},
    },
                "--data@block:16\n");
}

TEST(ScriptFunctions, RandomNumbersFollowTheObject) {
    // The same seed and frame give the same number on both runtimes; a negative seed ignores the layer.
    const std::vector<Case> cases = {{"rand(0, 1000000, 7, 3), rand(0, 1000000, -7, 3), rand1(2)", ""}};
    // The seed is given and, for the two rand calls, the frame as well, so the numbers can be
    // repeated and the texts of the two runtimes compared as they are.
    const auto lua = runCases(cases, "lua"), jit = runCases(cases, "luaJIT");
    ASSERT_EQ(lua.size(), 1u);
    EXPECT_EQ(lua, jit);

    auto other = ScriptTest::makeScript<Effect::ScriptFilter>(
        "mes(rand(0, 1000000, 7, 3) .. ',' .. rand(0, 1000000, -7, 3))\n");
    ScriptTest::ScriptObject scene(other);
    // The fixture puts the object on layer 2. Only the object's own layer is changed;
    // context.layer keeps its value.
    scene.object->layer = 5;
    auto instance = other->script()->runtime->createEffectInstance(*other, scene.context);
    instance->executeEffect(other->script()->text);
    const std::string moved = System::toUtf8(instance->message());
    // Cuts off the rand1 value behind the last comma, which the second script does not print:
    // "a,b,c" becomes "a,b". Both texts then hold the result for seed 7 followed by the one for
    // seed -7.
    const std::string first = lua[0].substr(0, lua[0].rfind(','));
    // With the positive seed the layer takes part in the number, so another layer gives another
    // result; the part behind the comma, from the negative seed, has to stay the same.
    EXPECT_NE(moved.substr(0, moved.find(',')), first.substr(0, first.find(',')));
    EXPECT_EQ(moved.substr(moved.find(',') + 1), first.substr(first.find(',') + 1));
}

// Frame 150 is 50 frames into the object, and 50 / 30 = 1.667 seconds; with -1 the time is that of
// the last frame, 99 / 30 = 3.3. The fixture lists the script twice among the object's effects, so
// 'テスト:1' finds the second one and 'テスト:2' finds none and returns no values. The blur is not among
// them and returns none either.
TEST(ScriptFunctions, ValuesOfTheObjectAndItsParameters) {
    // Created ahead of the runs so that it covers both runtimes.
    LogCapture log;
    expectCases({
        {"obj.getvalue(0), obj.getvalue('track.0'), obj.getvalue('0')", "25,25,25"},
        {"obj.getvalue('track.foo')", "7"},
        {"obj.getvalue('scenechange')", "0"},
        {"obj.getvalue('frame_s'), obj.getvalue('frame_e')", "100,199"},
        {"obj.getvalue('time'), obj.getvalue('time', 0), obj.getvalue('time', 0, -1)", "1.667,0,3.3"},
        {"obj.getvalue('zoom'), obj.getvalue('x'), obj.getvalue('alpha'), obj.getvalue('aspect')", "100,0,1,0"},
        {"obj.getvalue('layer40'), select('#', obj.getvalue('layer40.x'))", "false,0"},
        {"select('#', obj.getvalue('layerx.x'))", "0"},
        {"e(obj.getvalue, 'nothing')", "invalid get value target"},
        {"select('#', obj.getvalue('ぼかし', '範囲'))", "0"},
        {"obj.getvalue('テスト', 'Speed'), obj.getvalue('テスト:1', 'Speed')", "25,25"},
        {"select('#', obj.getvalue('テスト:2', 'Speed'))", "0"},
    },
                "--track0:Speed,0,100,25\n--track@foo:Foo,0,100,7\n");
    // Comes from 'layerx.x', where no number follows "layer". The script gets no values and no
    // error, so the log is the only trace of it.
    EXPECT_TRUE(log.contains("invalid layer parameter"));
}

// Another layer's object at the object's frame is read through "layerN" (spaces allowed after
// "layer"); an empty layer has none.
TEST(ScriptFunctions, ValuesOfAnotherLayersObject) {
    auto effect = ScriptTest::makeScript<Effect::ScriptFilter>(
        "mes(table.concat({tostring(obj.getvalue('layer5')), obj.getvalue('layer5.frame_s'),\n"
        "  obj.getvalue('layer 5.frame_e'), tostring(obj.getvalue('layer6')), select('#', obj.getvalue('layer6.x'))}, ','))\n");
    ScriptTest::ScriptObject scene(effect);
    // Layers count from 0 here and from 1 in scripts, so index 4 is "layer5". The range 120 to 180
    // has to include the rendered frame 150, or the lookup would find no object there.
    ASSERT_NE(scene.scene.createObject(L"図形", 4, 120, 180), nullptr);
    scene.scene.refreshObjectList();
    auto instance = effect->script()->runtime->createEffectInstance(*effect, scene.context);
    instance->executeEffect(effect->script()->text);
    // The last value is a count: a property of the empty layer 6 yields no values, while the layer
    // itself answers false.
    EXPECT_EQ(System::toUtf8(instance->message()), "true,120,180,false,0");
}

TEST(ScriptFunctions, MovementScriptsReadTheirItemsPoints) {
    // The script has no body. It only supplies a track item with the value 25, and the movement
    // script below is evaluated for that item.
    auto effect = ScriptTest::makeScript<Effect::ScriptFilter>("--track0:X,0,100,25\n");
    ScriptTest::ScriptObject scene(effect);
    // A reference into the effect's items, valid as long as the effect lives.
    const auto& item = *effect->getTrackItem(0);
    for (const char* runtime : {"lua", "luaJIT"}) {
        SCOPED_TRACE(runtime);
        // Made anew for each runtime, since the runtime is chosen in setScript.
        Effect::ScriptMovement movement(L"点の移動");
        movement.setScript({L"点の移動",
                            "local _, bad = pcall(obj.getpoint, 'nothing')\n"
                            "local _, noParam = pcall(obj.getpoint, 'param')\n"
                            "local _, option = pcall(obj.getpoint, 'timecontrol', 'x')\n"
                            "local position, size = obj.getpoint('link')\n"
                            "return obj.getpoint(0) + obj.getpoint(-3) + obj.getpoint('num') * 1000 + obj.getpoint('framerate') * 1e5\n"
                            "  + (bad == 'invalid get point target' and 1e7 or 0) + (noParam == 'no set param' and 2e7 or 0)\n"
                            "  + (option == 'invalid get point timecontrol option' and 4e7 or 0)\n"
                            "  + (size + position) * 1e8 + math.floor(obj.getpoint('time') * 30 + 0.5) * 1e9\n"
                            "  + (obj.getpoint('accelerate') and 1e12 or 0) + select('#', obj.getpoint(0, 0, 0)) * 1e13\n"},
                           L"", nullptr, runtime);
        // A movement script returns one number, so each check has its own decimal places. Points 0
        // and -3 both give 25, together 50; one point gives 1000; a rate of 30 gives 3e6; the
        // three error texts give 1e7 + 2e7 + 4e7; position 0 and size 1 give 1e8; frame 50 gives
        // 5e10. 'accelerate' and the count of getpoint(0, 0, 0) add nothing. The sum, 50173001050,
        // is exact in a double.
        EXPECT_EQ(movement.getValue(item, scene.context.section, scene.context), 50 + 1000 + 3e6 + 7e7 + 1e8 + 5e10);
    }
}

// The blur filter on the timeline and the same filter applied by a script give the same pixels.
TEST(ScriptFunctions, EffectByNameEqualsTheTimelineFilter) {
    using ::Test::Float4;
    // Transparent all over except for a 4 x 4 square in the middle, columns and rows 6 to 9, so
    // there is an edge on every side for the blur to cross.
    std::vector<Float4> pixels(16 * 16, Float4{0, 0, 0, 0});
    for (int y = 6; y < 10; ++y)
        for (int x = 6; x < 10; ++x) pixels[y * 16 + x] = Float4{1, 0.5f, 0, 1};
    auto* effects = System::Singleton<Effect::EffectService>::instance();
    auto blur = effects->createEffect(L"ぼかし");
    ASSERT_NE(blur, nullptr);
    // The same range as the script passes to obj.effect; the two have to be changed together.
    blur->findItem(L"範囲")->fromNumber("3");

    LogCapture log;
    // Three irregular calls are mixed in: a parameter the filter does not have, a name at the end
    // without a value, and an effect that does not exist. None of them stops the script, whose
    // last line still hands the width on through obj.ox.
    auto script = ScriptTest::makeScript<Effect::ScriptFilter>(
        "obj.effect('ぼかし', '範囲', 3, 'nothing', 1, 'dangling')\nobj.effect('no such effect')\n"
        "obj.ox = obj.w\n");
    ScriptTest::ScriptObject scene(script);
    auto byScript = script->filterVideo(scene.context, ::Test::makeBuffer(16, 16, pixels));
    ScriptTest::ScriptObject timeline(blur);
    auto byTimeline = blur->filterVideo(timeline.context, ::Test::makeBuffer(16, 16, pixels));
    ASSERT_NE(byScript, nullptr);
    ASSERT_NE(byTimeline, nullptr);
    // obj.ox arrives in the view's x, so the comparison shows that obj.w had already taken the
    // width of the blurred picture inside the script.
    EXPECT_EQ(scene.context.baseView.x, float(byTimeline->width));
    // Equal sizes have to be certain before the pixels are compared, because the loop uses one
    // index for both pictures.
    ASSERT_EQ(byScript->width, byTimeline->width);
    ASSERT_EQ(byScript->height, byTimeline->height);
    const auto a = ::Test::readBack(byScript->texture.Get()), b = ::Test::readBack(byTimeline->texture.Get());
    for (size_t i = 0; i < a.size(); ++i)
        for (int c = 0; c < 4; ++c) ASSERT_NEAR(a[i][c], b[i][c], 1e-3f) << i;
    // Half of the added width is the margin on each side. With a result 22 wide it would be 3, and
    // the source pixel (5, 7) would sit at (8, 10).
    const uint32_t grown = (byScript->width - 16) / 2;  // the blur reached beyond the square
    // The source pixel (5, 7) lies just left of the square and was transparent. Alpha there proves
    // that a blur took place; without this check two untouched pictures would also pass as equal.
    EXPECT_NE(a[(7 + grown) * byScript->width + 5 + grown][3], 0.0f);
    EXPECT_TRUE(log.contains("param=nothing"));
    // A name without a value is passed over without a message.
    EXPECT_FALSE(log.contains("param=dangling"));
    EXPECT_TRUE(log.contains("invalid filter effect. effect=no such effect"));
}

// obj.effect() runs the filters after the script over the picture at once, and obj.w follows the
// grown picture; in a filter object's pass it does nothing.
TEST(ScriptFunctions, EffectWithoutArgumentsRunsTheRestOfTheChain) {
    using ::Test::Float4;
    std::vector<Float4> pixels(16 * 16, Float4{1, 1, 1, 1});
    auto blur = System::Singleton<Effect::EffectService>::instance()->createEffect(L"ぼかし");
    ASSERT_NE(blur, nullptr);
    blur->findItem(L"範囲")->fromNumber("3");
    // Packs both widths into one number: 16 before the call and, say, 22 after it give 16022.
    auto script = ScriptTest::makeScript<Effect::ScriptFilter>("local before = obj.w\nobj.effect()\n"
                                                               "obj.ox = before * 1000 + obj.w\n");
    ScriptTest::ScriptObject plain(blur);
    const auto blurred = blur->filterVideo(plain.context, ::Test::makeBuffer(16, 16, pixels));
    ASSERT_NE(blurred, nullptr);
    // If the blur did not enlarge the picture, the expected widths of the two passes below would
    // be equal and could not tell them apart.
    ASSERT_GT(blurred->width, 16u);
    for (const bool filterObject : {false, true}) {
        SCOPED_TRACE(filterObject);
        ScriptTest::ScriptObject scene(script);
        // The script once, the blur after it.
        scene.object->effects = {std::make_shared<Effect::VideoOutput>(), std::make_shared<Effect::VideoOutput>(),
                                 script, blur};
        // Set after the fixture has filled the context and before the filter runs; the pass is the
        // only thing that differs between the two rounds.
        scene.context.filterObjectMode = filterObject ? 1 : 0;
        // Only the script is called. Any growth of the result must therefore come from
        // obj.effect() running the blur that follows it in the object's list.
        const auto result = script->filterVideo(scene.context, ::Test::makeBuffer(16, 16, pixels));
        ASSERT_NE(result, nullptr);
        // In the filter object's pass the picture keeps its 16 pixels, and the script sees 16 both
        // before and after the call.
        const uint32_t width = filterObject ? 16 : blurred->width;
        EXPECT_EQ(result->width, width);
        EXPECT_EQ(scene.context.baseView.x, float(16 * 1000 + width));
        EXPECT_EQ(scene.context.filterObjectMode, filterObject ? 1 : 0) << "the flag is restored";
    }
}

}  // namespace
