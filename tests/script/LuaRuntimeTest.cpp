// The Lua runtimes: one load of each DLL, the runtime a header chooses, the nesting limit, state
// pooling with its globals, and the one-shot evaluation of numeric fields.
#include <gtest/gtest.h>

#include <mutex>

#include "../core/LogCapture.h"
#include "script/LuaBase.h"
#include "script/ScriptService.h"
#include "ScriptFixture.h"

namespace {

// Counts lines and not occurrences: a line that holds the part twice still adds one.
int countLines(LogCapture& log, const std::string& part) {
    int n = 0;
    for (const auto& line : log.lines()) n += line.find(part) != std::string::npos;
    return n;
}

TEST(LuaRuntime, LoadsItsDllOnceByName) {
    // Both pointers are cast to the base class because a braced list needs a single element type.
    // Each is handed to a unique_ptr inside the loop.
    for (auto* runtime : {static_cast<Plugin::LuaBase*>(new Plugin::LuaScript), static_cast<Plugin::LuaBase*>(new Plugin::LuaJitScript)}) {
        LogCapture log;
        std::unique_ptr<Plugin::LuaBase> owned(runtime);
        EXPECT_EQ(runtime->executeScript("return 1+2*3"), 7.0);
        EXPECT_EQ(runtime->executeScript("return 2^10"), 1024.0);
        // Counted after two scripts, so a second load by the second call would give 2.
        EXPECT_EQ(countLines(log, "load script module"), 1);
        EXPECT_TRUE(log.contains(System::toAnsi(runtime->dllName)));
    }
}

// executeScript takes a whole chunk with its return and lets errors out as exceptions, while
// executeCalc takes a bare expression and gives a number even for one that doesn't compile.
TEST(LuaRuntime, ImmediateEvaluationHasNoLibraries) {
    auto runtime = Plugin::ScriptService::current().findScriptPlugin(nullptr);
    EXPECT_EQ(Plugin::ScriptService::executeCalc(L"1+2*3"), 7.0);
    EXPECT_EQ(Plugin::ScriptService::executeCalc(L"12.5"), 12.5);
    // With no libraries opened math is nil, and indexing it raises the error.
    EXPECT_THROW(runtime->executeScript("return math.sin(0)"), std::exception);
    EXPECT_THROW(runtime->executeScript("return 1 +"), std::exception);
    EXPECT_EQ(Plugin::ScriptService::executeCalc(L"3 +"), 3.0);  // falls back to the number
}

TEST(LuaRuntime, HeaderChoosesTheRuntime) {
    struct Case {
        const char* header;
        float jit;
    };
    // The global jit exists only under LuaJIT, so the script sets obj.ox to 1 there and to 0 on
    // plain Lua. The empty header expects 1: LuaJIT is the default.
    for (const Case& c : {Case{"", 1.0f}, Case{"--script:lua\n", 0.0f}, Case{"--script:luaJIT\n", 1.0f}}) {
        SCOPED_TRACE(c.header);
        auto effect = ScriptTest::makeScript<Effect::ScriptFilter>(std::string(c.header) + "obj.ox = jit and 1 or 0\n");
        ScriptTest::ScriptObject scene(effect);
        effect->filterVideo(scene.context, nullptr);
        EXPECT_EQ(scene.context.baseView.x, c.jit);
    }
}

TEST(LuaRuntime, FifthNestingLevelFailsAlone) {
    auto& runtime = static_cast<Plugin::LuaBase&>(*Plugin::ScriptService::current().findScriptPlugin("lua"));
    std::lock_guard lock(Plugin::ScriptService::scriptLock());
    // The runtime is shared, so levels already in use are counted and only the remaining ones are
    // filled.
    const int start = runtime.depth();
    std::vector<lua_State*> states;
    for (int i = start; i < Plugin::LuaBase::kMaxDepth; ++i) states.push_back(runtime.createLuaState());
    // Caught by hand instead of with EXPECT_THROW so that the message can be checked.
    try {
        runtime.createLuaState();
        ADD_FAILURE() << "a fifth level was created";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("lua recursive call limit exceeded."), std::string::npos);
    }
    EXPECT_EQ(runtime.depth(), Plugin::LuaBase::kMaxDepth);  // the outer levels stay
    // One release for each state that was created; the refused call added no level and needs none.
    for (size_t i = 0; i < states.size(); ++i) runtime.releaseLuaState();
    // A state given back is the one handed out again, with what it holds.
    lua_State* again = runtime.createLuaState();
    // The depth is back at start, the level at which the first state was taken, so that same state
    // is expected.
    EXPECT_EQ(again, states.empty() ? again : states.front());
    runtime.releaseLuaState();
}

// The counter goes from unset to 1 and then 2, and a different effect reads it as 2 * 10 = 20.
// Neither script has a header, so both run on the same runtime. The numbers hold only if nothing
// set this global on the pooled state before.
TEST(LuaRuntime, GlobalsPersistOnThePooledState) {
    auto counter = ScriptTest::makeScript<Effect::ScriptFilter>("runtime_test_counter = (runtime_test_counter or 0) + 1\n"
                                                          "obj.ox = runtime_test_counter\n");
    auto reader = ScriptTest::makeScript<Effect::ScriptFilter>("obj.ox = runtime_test_counter * 10\n");
    ScriptTest::ScriptObject scene(counter);
    counter->filterVideo(scene.context, nullptr);
    counter->filterVideo(scene.context, nullptr);
    EXPECT_EQ(scene.context.baseView.x, 2.0f);
    reader->filterVideo(scene.context, nullptr);
    EXPECT_EQ(scene.context.baseView.x, 20.0f);
}

}  // namespace
