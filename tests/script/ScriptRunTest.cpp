// Script runs: the prelude a header gives, error reports with their source lines, the object's
// fields and the placement read back, values that cannot inject code or reach the system, the
// restricted state of scripts typed into projects, and movements.
#include <gtest/gtest.h>

#include <fstream>

#include "../core/LogCapture.h"
#include "effect/EffectItemText.h"
#include "plugin/ModuleService.h"
#include "render/RenderVideoWorker.h"
#include "script/LuaInstance.h"
#include "script/ScriptLimits.h"
#include "script/ScriptMovement.h"
#include "script/ScriptService.h"
#include "ScriptFixture.h"

namespace {

TEST(ScriptRun, PreludeHoldsTheHeadersVariables) {
    auto effect = ScriptTest::makeScript<Effect::ScriptFilter>(
        "--track@speed:Speed,0,100,10\n--value@empty:E,\n--check0:On,1\nobj.ox = speed\n");
    ScriptTest::ScriptObject scene(effect);
    auto instance = effect->script()->runtime->createEffectInstance(*effect, scene.context);
    instance->executeEffect(effect->script()->text);
    EXPECT_EQ(static_cast<Plugin::LuaInstance&>(*instance).prelude(), "local speed=10.000000;local empty=nil;");
    EXPECT_EQ(scene.context.baseView.x, 10.0f);
}

struct ErrorCase {
    const char* script;
    const char* first;  // the first and last source lines the report shows
    const char* last;
};

TEST(ScriptRun, ErrorsAreReportedWithTheirLines) {
    const ErrorCase cases[] = {
        {"local a = 1\nlocal b = 2\nlocal c = = 3\nlocal d = 4\nlocal e = 5\n", "> local b = 2", "> local d = 4"},
        {"error('stop here')\nlocal b = 2\nlocal c = 3\nlocal d = 4\n", "> error('stop here')", "> local c = 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        LogCapture log;
        auto effect = ScriptTest::makeScript<Effect::ScriptFilter>(c.script, nullptr, L"エラー");
        ScriptTest::ScriptObject scene(effect);
        // A run that fails and a text that does not compile both leave the effect out.
        EXPECT_EQ(effect->filterVideo(scene.context, nullptr), nullptr);
        std::string all;
        for (const auto& line : log.lines()) all += line + "\n";
        EXPECT_NE(all.find(c.first), std::string::npos) << all;
        EXPECT_NE(all.find(c.last), std::string::npos) << all;
        EXPECT_EQ(all.find("> local e = 5"), std::string::npos) << all;
        EXPECT_TRUE(log.contains("script exception:")) << all;
    }
}

// Whatever a script raises, the effect is left out with a warning whose text can be read; a
// __tostring that fails gives the object's kind and why.
TEST(ScriptRun, RaisedObjectsAreNamedByAReadableText) {
    const struct {
        const char* script;
        const char* shown;
    } cases[] = {
        {"error('broken')", ":1: broken"},
        {"error({})", "script exception: (error object is a table value)"},
        {"error(nil)", "script exception: (error object is a nil value)"},
        {"error(true)", "script exception: (error object is a boolean value)"},
        {"error(42)", ":1: 42"},  // a number is a message: it gets the place
        {"error(setmetatable({}, {__tostring = function() return 'own text' end}))", "script exception: own text"},
        {"error(setmetatable({}, {__tostring = function() error('inner') end}))",
         "script exception: (error object is a table value; its __tostring failed: "},
        {"local function f() return 1 + f() end f()", "stack overflow"},
        {"obj.ox = = 1", "script exception: 壊れた: line 1:"},
    };
    Plugin::ScriptLimits::set(1, 64);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        LogCapture log;
        auto effect = ScriptTest::makeScript<Effect::ScriptFilter>(c.script, nullptr, L"壊れた");
        ScriptTest::ScriptObject scene(effect);
        EXPECT_EQ(effect->filterVideo(scene.context, nullptr), nullptr);
        std::string all;
        for (const auto& line : log.lines()) all += line + "\n";
        EXPECT_TRUE(log.contains(System::toAnsi(System::fromUtf8(c.shown)))) << all;
        EXPECT_TRUE(log.contains("[Effect::ScriptFilter::filterVideo] script exception: ")) << all;
    }
    Plugin::ScriptLimits::set(Plugin::ScriptLimits::kDefaultSeconds, Plugin::ScriptLimits::kDefaultMegabytes);
}

TEST(ScriptRun, ObjectFieldsDescribeTheObject) {
    auto effect = ScriptTest::makeScript<Effect::ScriptFilter>(
        "obj.ox = obj.frame; obj.oy = obj.totalframe; obj.oz = obj.layer\n"
        "obj.cx = obj.framerate; obj.cy = obj.screen_w; obj.cz = obj.w\n");
    ScriptTest::ScriptObject scene(effect);
    effect->filterVideo(scene.context, nullptr);
    const auto& v = scene.context.baseView;
    EXPECT_EQ(v.x, 50.0f);
    EXPECT_EQ(v.y, 100.0f);
    EXPECT_EQ(v.z, 3.0f);
    EXPECT_EQ(v.cx, 30.0f);
    EXPECT_EQ(v.cy, 1920.0f);
    EXPECT_EQ(v.cz, 0.0f);
}

TEST(ScriptRun, PlacementReadBack) {
    struct Case {
        const char* script;
        const char* runtime;
        float sx, sy, sz, alpha;
    };
    const Case cases[] = {
        {"", nullptr, 1, 1, 1, 1},
        {"", "lua", 1, 1, 1, 1},
        {"obj.zoom = 2", "lua", 2, 2, 2, 1},
        {"obj.zoom = 2; obj.aspect = 0.5", "lua", 1, 2, 2, 1},
        {"obj.sx = 2; obj.zoom = 0.5", nullptr, 1, 0.5f, 0.5f, 1},
        {"obj.aspect = -0.5", nullptr, 1, 0.5f, 1, 1},
        {"obj.alpha = nil", nullptr, 1, 1, 1, 0},
        {"obj.x = 500", nullptr, 1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        auto effect = ScriptTest::makeScript<Effect::ScriptFilter>(std::string(c.script) + "\n", c.runtime);
        ScriptTest::ScriptObject scene(effect);
        effect->filterVideo(scene.context, nullptr);
        const auto& v = scene.context.baseView;
        EXPECT_FLOAT_EQ(v.sx, c.sx);
        EXPECT_FLOAT_EQ(v.sy, c.sy);
        EXPECT_FLOAT_EQ(v.sz, c.sz);
        EXPECT_FLOAT_EQ(v.alpha, c.alpha);
        EXPECT_EQ(v.x, 0.0f);
    }
}

TEST(ScriptRun, ValuesFromProjectsCannotInjectOrEscape) {
    struct Case {
        const char* header;
        std::wstring saved;   // the value a project file holds
        const char* script;
        float ox;
    };
    const Case cases[] = {
        // A string value keeps its escapes while well-formed...
        {"--value@s:S,\"a\\tb\"", L"a\\tb", "obj.ox = (s == 'a\\tb') and 1 or 0", 1},
        // ...and is quoted whole when it could end early.
        {"--value@s:S,\"\"", L"x\"; obj.oy = 99; --", "obj.ox = (s == 'x\"; obj.oy = 99; --') and 1 or 0", 1},
        {"--value@s:S,\"\"", L"end\\", "obj.ox = #s", 4},
        {"--text@t:T,", L"line\r\n\"quoted\"", "obj.ox = (t == 'line\\n\"quoted\"') and 1 or 0", 1},
        // Expressions run where the system is out of reach.
        {"--value@n:N,0", L"(io or os or package or debug or require or dofile or loadfile) and 1 or 2", "obj.ox = n", 2},
        {"--value@n:N,0", L"math.floor(2.5) + #string.rep('a', 3)", "obj.ox = n", 5},
        {"--value@t:T,{0}", L"4, 5, 6", "obj.ox = t[1] + t[3]", 10},
        {"--param:n=0;", L"getfenv and 1 or 3", "obj.ox = n", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        auto effect = ScriptTest::makeScript<Effect::ScriptFilter>(std::string(c.header) + "\n" + c.script + "\n");
        ASSERT_EQ(effect->parameters().size(), 1u);
        if (effect->parameters()[0].second->type == Effect::kItemText)
            effect->parameters()[0].second->to<Effect::EffectItemText>().text = c.saved;
        else
            effect->parameters()[0].second->to<Effect::EffectItemString>().text = c.saved;
        ScriptTest::ScriptObject scene(effect);
        effect->filterVideo(scene.context, nullptr);
        EXPECT_EQ(scene.context.baseView.x, c.ox);
        EXPECT_EQ(scene.context.baseView.y, 0.0f);
    }
}

TEST(ScriptRun, EndlessValueIsStopped) {
    LogCapture log;
    auto effect = ScriptTest::makeScript<Effect::ScriptFilter>("--value@n:N,0\nobj.ox = 1\n");
    effect->parameters()[0].second->to<Effect::EffectItemString>().text = L"(function() while true do end end)()";
    ScriptTest::ScriptObject scene(effect);
    effect->filterVideo(scene.context, nullptr);
    EXPECT_EQ(scene.context.baseView.x, 0.0f);
    EXPECT_TRUE(log.contains("value evaluation takes too long"));
}

// Endless loops (compiled ones under LuaJIT, loops that catch the stop with pcall, a __tostring of
// a raised object, pattern searches that backtrack without end inside the string library) and
// endless allocation are stopped at their limit, naming it; the object's render fails, and a
// pooled state that ran out of memory is replaced, so the next run starts without what the last
// one kept.
TEST(ScriptRun, RunsPastTheirLimitsAreStopped) {
    const char* runtimes[] = {nullptr, "lua"};
    // The allocating script gets time enough to reach its memory limit on a loaded machine.
    const struct {
        const char* script;
        int32_t seconds;
        const char* limit;
    } cases[] = {
        {"while true do end", 1, "time limit (1 s)"},
        {"local n = 0 while true do n = n + 1 end", 1, "time limit (1 s)"},
        {"while true do pcall(function() while true do end end) end", 1, "time limit (1 s)"},
        {"error(setmetatable({}, {__tostring = function() while true do end end}))", 1, "time limit (1 s)"},
        {"pcall(string.find, string.rep('a', 100000), '.-.-.-.-b')", 1, "time limit (1 s)"},
        {"kept = {} while true do kept[#kept + 1] = string.rep('x', 100000) .. #kept end", 120, "memory limit (64 MB)"},
    };
    for (const char* runtime : runtimes) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(runtime ? runtime : "luaJIT") + ": " + c.script);
            Plugin::ScriptLimits::set(c.seconds, 64);
            LogCapture log;
            auto effect = ScriptTest::makeScript<Effect::ScriptFilter>(c.script, runtime);
            ScriptTest::ScriptObject scene(effect);
            std::string message;
            try {
                effect->filterVideo(scene.context, nullptr);
            } catch (const Plugin::ScriptLimitError& e) {
                message = e.what();
            }
            EXPECT_NE(message.find("script exception:"), std::string::npos) << message;
            EXPECT_NE(message.find(c.limit), std::string::npos) << message;
            auto next = ScriptTest::makeScript<Effect::ScriptFilter>("obj.ox = kept == nil and 1 or 2", runtime);
            ScriptTest::ScriptObject after(next);
            next->filterVideo(after.context, nullptr);
            EXPECT_EQ(after.context.baseView.x, 1.0f);
        }
    }
    // Code typed into a project runs in a restricted state under the same limits.
    Plugin::ScriptLimits::set(1, 64);
    auto templ = std::make_shared<Effect::ScriptEdit>();
    templ->createResource();
    auto effect = std::static_pointer_cast<Effect::ScriptEdit>(templ->create());
    effect->shareResource(*templ);
    effect->script.text = L"while true do end";
    ScriptTest::ScriptObject scene(effect);
    EXPECT_THROW(effect->filterVideo(scene.context, nullptr), Plugin::ScriptLimitError);
    Plugin::ScriptLimits::set(Plugin::ScriptLimits::kDefaultSeconds, Plugin::ScriptLimits::kDefaultMegabytes);
}

// What the host reads and writes of a script's globals, before and after its run, runs protected
// under the run's limits: metamethods the script set that fail leave the effect out naming the
// script and the access, one that never ends is stopped at the time limit.
TEST(ScriptRun, HostAccessToTheGlobalsIsProtected) {
    const struct {
        const wchar_t* script;
        const char* shown;
        bool stopped;
    } cases[] = {
        {L"setmetatable(_G, {__index = function() error('poisoned') end}) obj = nil", "スクリプト制御: reading obj: ", false},
        {L"setmetatable(obj, {__index = function() error('no field') end}) rawset(obj, 'ox', nil)",
         "スクリプト制御: reading obj.ox: ", false},
        {L"rawset(_G, 'obj', nil)", "obj table not defined", false},
        {L"setmetatable(_G, {__index = function() while true do end end}) obj = nil", "time limit (1 s)", true},
    };
    Plugin::ScriptLimits::set(1, 64);
    for (const auto& c : cases) {
        SCOPED_TRACE(System::toUtf8(c.script));
        LogCapture log;
        auto templ = std::make_shared<Effect::ScriptEdit>();
        templ->createResource();
        auto effect = std::static_pointer_cast<Effect::ScriptEdit>(templ->create());
        effect->shareResource(*templ);
        effect->script.text = c.script;
        ScriptTest::ScriptObject scene(effect);
        std::string message;
        try {
            EXPECT_EQ(effect->filterVideo(scene.context, nullptr), nullptr);
        } catch (const Plugin::ScriptLimitError& e) {
            message = e.what();
        }
        EXPECT_EQ(!message.empty(), c.stopped) << message;
        EXPECT_TRUE(log.contains("[Effect::ScriptEdit::filterVideo] script exception: "));
        EXPECT_TRUE(log.contains(System::toAnsi(System::fromUtf8(c.shown))));
    }
    Plugin::ScriptLimits::set(Plugin::ScriptLimits::kDefaultSeconds, Plugin::ScriptLimits::kDefaultMegabytes);
}

TEST(ScriptRun, ScriptControlRunsRestricted) {
    auto templ = std::make_shared<Effect::ScriptEdit>();
    templ->createResource();
    auto effect = std::static_pointer_cast<Effect::ScriptEdit>(templ->create());
    effect->shareResource(*templ);
    effect->script.text =
        L"obj.ox = (dofile == nil and loadfile == nil and io == nil and os == nil and package == nil) and 1 or 0\n"
        L"obj.oy = loadstring(string.dump(function() end)) == nil and 1 or 0\n"
        L"obj.oz = loadstring('return 3')()\n";
    ScriptTest::ScriptObject scene(effect);
    effect->filterVideo(scene.context, nullptr);
    EXPECT_EQ(scene.context.baseView.x, 1.0f);
    EXPECT_EQ(scene.context.baseView.y, 1.0f);
    EXPECT_EQ(scene.context.baseView.z, 3.0f);
}

TEST(ScriptRun, UntrustedDllBesideAScriptIsRefused) {
    Plugin::ModuleService trust;
    const std::wstring path = System::FileName::expanded(L"%Script%\\untrusted_lib.dll");
    std::ofstream(path.c_str(), std::ios::binary) << "not a library";
    trust.setTrust(L"untrusted_lib.dll", nullptr, 5, false);
    LogCapture log;
    auto effect = ScriptTest::makeScript<Effect::ScriptFilter>("require 'untrusted_lib'\nobj.ox = 1\n");
    ScriptTest::ScriptObject scene(effect);
    effect->filterVideo(scene.context, nullptr);
    EXPECT_EQ(scene.context.baseView.x, 0.0f);
    EXPECT_TRUE(log.containsAcrossLines("is not trusted"));
    DeleteFileW(path.c_str());
}

TEST(ScriptRun, MovementHeaderAndValue) {
    Effect::ScriptMovement movement(L"テスト移動");
    movement.setScript({L"テスト移動", "--twopoint\n--timecontrol\n--speed:0,1\n--param:Period,30\n--param:2\n"
                                      "return 40 + 2\n"},
                       L"", nullptr, nullptr);
    EXPECT_EQ(movement.ignoreMidpoints, 2);
    EXPECT_EQ(movement.timeControl, 1);
    EXPECT_EQ(movement.sectionAnchors, 0);
    EXPECT_EQ(movement.acceleration, 0);
    EXPECT_EQ(movement.deceleration, 1);
    EXPECT_EQ(movement.paramDefaults, (std::vector<double>{30, 2}));
    EXPECT_EQ(movement.paramNames, (std::vector<std::wstring>{L"Period"}));

    // "--speed:a,d": each option on for a number above 0; a missing or empty field is off, and a
    // script without the line keeps the unset -1.
    struct Speed {
        const char* line;
        int32_t acceleration, deceleration;
    } speeds[] = {{"--speed:1\n", 1, 0}, {"--speed:2,0\n", 1, 0}, {"--speed:,3\n", 0, 1}, {"return 0\n", -1, -1}};
    for (const Speed& c : speeds) {
        SCOPED_TRACE(c.line);
        Effect::ScriptMovement speed(L"速度移動");
        speed.setScript({L"速度移動", c.line}, L"", nullptr, nullptr);
        EXPECT_EQ(speed.acceleration, c.acceleration);
        EXPECT_EQ(speed.deceleration, c.deceleration);
    }

    auto effect = ScriptTest::makeScript<Effect::ScriptFilter>("--track0:X,0,100,0\n");
    ScriptTest::ScriptObject scene(effect);
    const auto& item = *effect->getTrackItem(0);
    EXPECT_EQ(movement.getValue(item, scene.context.section, scene.context), 42.0);

    Effect::ScriptMovement failing(L"失敗移動");
    failing.setScript({L"失敗移動", "error('no value')\n"}, L"", nullptr, nullptr);
    EXPECT_EQ(failing.getValue(item, scene.context.section, scene.context), 0.0);
}

// A script whose text does not compile leaves its effect out with a warning naming the script's
// line, and a movement that does not compile gives 0; a movement that runs past its limit while a
// frame renders fails the frame, where a value read for an edit keeps 0.
TEST(ScriptRun, ScriptsThatDoNotCompileAreLeftOut) {
    auto effect = ScriptTest::makeScript<Effect::ScriptFilter>("--track0:X,0,100,0\nobj.ox = 1\nobj.oz = = 3\n");
    ScriptTest::ScriptObject scene(effect);
    {
        LogCapture log;
        EXPECT_EQ(effect->filterVideo(scene.context, nullptr), nullptr);
        EXPECT_TRUE(log.contains("script exception:"));
        EXPECT_TRUE(log.contains("line 3:"));
    }

    Plugin::ScriptLimits::set(1, 64);
    const auto& item = *effect->getTrackItem(0);
    Render::RenderVideoWorker worker;
    for (const char* text : {"return = 1\n", "while true do end\n"}) {
        SCOPED_TRACE(text);
        Effect::ScriptMovement movement(L"壊れた移動");
        movement.setScript({L"壊れた移動", text}, L"", nullptr, nullptr);
        scene.context.videoWorker = nullptr;
        EXPECT_EQ(movement.getValue(item, scene.context.section, scene.context), 0.0);
        scene.context.videoWorker = &worker;
        if (text[0] == 'r')
            EXPECT_EQ(movement.getValue(item, scene.context.section, scene.context), 0.0);
        else
            EXPECT_THROW(movement.getValue(item, scene.context.section, scene.context), Plugin::ScriptFrameError);
    }
    scene.context.videoWorker = nullptr;
    Plugin::ScriptLimits::set(Plugin::ScriptLimits::kDefaultSeconds, Plugin::ScriptLimits::kDefaultMegabytes);
}

}  // namespace
