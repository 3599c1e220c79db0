#pragma once
// A Lua 5.1 runtime: its engine DLL, a pool of states (one per nesting depth, kept with their
// globals until shut-down or until a run in them hits the memory limit), fresh restricted states
// for scripts typed into projects, and the library-less state of one-shot evaluations. Its states
// allocate through a counter that refuses growth past the memory limit where the engine takes an
// allocator (LuaJIT's 64-bit build does not; its runs are bounded by the instruction hook).
#include <vector>

#include "script/LuaModule.h"
#include "script/ScriptPlugin.h"

namespace Plugin {

class LuaBase : public ScriptPlugin, public LuaModule {
public:
    static constexpr int kMaxDepth = 4;

    ~LuaBase() override;

    std::unique_ptr<ScriptPluginInstance> createMovementInstance(const Effect::ScriptMovement& movement,
                                                                 const Effect::EffectItemNumber& item,
                                                                 const Render::SectionTime& section,
                                                                 const Render::RenderObject& context) override;
    std::unique_ptr<ScriptPluginInstance> createEffectInstance(Effect::ScriptEffect& effect,
                                                               Render::RenderObject& context) override;
    double executeScript(const std::string& text) override;
    bool calculate(const std::string& text, double& result) override;

    // The pooled state of the next depth; throws past the fourth level. Callers hold the lock.
    lua_State* createLuaState();
    void releaseLuaState() { --depth_; }
    // Closes the pooled state of the current depth (a run in it hit the memory limit and may
    // have left what it allocated in globals); the next run at that depth gets a fresh one.
    void discardLuaState();
    // A fresh state with the base, table, string and math libraries only; the caller closes it.
    lua_State* createLuaStateRestricted();
    void closeLuaState(lua_State* state) { api().lua_close(state); }
    int depth() const { return depth_; }
    // Forgets an earlier refusal of the counting allocator; true once it refused since.
    void resetMemoryRefused() { memory_.refused = false; }
    bool memoryRefused() const { return memory_.refused; }

protected:
    LuaBase(const wchar_t* displayName, const char* key, const wchar_t* dll);

private:
    enum class Calculation { Done, NotLoaded, Failed };
    // Runs a chunk on the immediate state; a chunk that does not compile or fails is no fault.
    Calculation runCalculation(const std::string& text, double& result);

    // The function tables, the value sandbox and, for full states, the guarded C-module loaders.
    void prepareState(lua_State* state, bool restricted);
    // A new state allocating through memory_, or the engine's own where it takes no allocator.
    lua_State* newState(const char* place);
    static void* allocate(void* memory, void* block, size_t oldSize, size_t newSize);

    struct Memory {
        size_t used = 0;       // bytes held by the states allocating through it
        bool refused = false;  // a growth was refused for the limit
        bool unsupported = false;
    };

    std::vector<lua_State*> pool_;
    int depth_ = 0;
    lua_State* immediate_ = nullptr;
    Memory memory_;
};

class LuaScript : public LuaBase {
public:
    static constexpr const char* kClassName = "class Plugin::LuaScript";
    LuaScript() : LuaBase(L"Lua5.1.4", "lua", L"lua.dll") {}
};

class LuaJitScript : public LuaBase {
public:
    static constexpr const char* kClassName = "class Plugin::LuaJitScript";
    LuaJitScript() : LuaBase(L"LuaJIT2.1", "luaJIT", L"luaJIT.dll") {}
};

}  // namespace Plugin
