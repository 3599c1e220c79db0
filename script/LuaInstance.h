#pragma once
// The Lua run of a script: holds the script lock and a state for its whole life, hands the
// script its parameters (a prelude of assignments) and the object's fields, runs the chunk
// inside the structured-exception guard, reads the placement back, and reports errors with the
// source lines they point at.
#include <mutex>
#include <string>
#include <vector>

#include "script/LuaApi.h"
#include "script/ScriptPluginInstance.h"

namespace Plugin {

class LuaBase;

class LuaInstance : public ScriptPluginInstance {
public:
    // An effect run (in a fresh restricted state when the effect asks: code typed into projects).
    LuaInstance(LuaBase& runtime, Effect::ScriptEffect& effect, Render::RenderObject& context);
    // A movement run.
    LuaInstance(LuaBase& runtime, const Effect::ScriptMovement& movement, const Effect::EffectItemNumber& item,
                const Render::SectionTime& section, const Render::RenderObject& context);
    ~LuaInstance() override;

    void executeEffect(const std::string& text) override;
    double executeMovement(const std::string& text) override;
    void setObjectVariables() override;
    void getObjectVariables() override;
    void setScriptVariables() override;
    double getFieldNumber(const char* name) override;
    void setFieldNumber(const char* name, double value) override;
    void setFieldBoolean(const char* name, bool value) override;

    // The text put in front of the script by the last setScriptVariables.
    const std::string& prelude() const { return prelude_; }
    lua_State* state() const { return state_; }
    bool restricted() const { return restricted_; }

    // Pushes the global obj table for its life; throws "obj table not defined" without one.
    class VariableAccessSection {
    public:
        explicit VariableAccessSection(LuaInstance& instance);
        ~VariableAccessSection();
        VariableAccessSection(const VariableAccessSection&) = delete;
        VariableAccessSection& operator=(const VariableAccessSection&) = delete;

    private:
        LuaInstance& instance_;
    };

private:
    const LuaApi& api() const;
    void makeCurrent();
    void setPackagePaths();
    // Loads and runs a chunk with nargs values pushed after it; throws the reported error.
    void runChunk(const std::string& chunk, int arguments, int results, const char* place);
    // Logs the error at the stack top with the chunk's lines around it, pops it and returns it.
    std::string logError(const std::string& chunk);
    // The text of the error object at the stack top, which stays there: a string or number as it
    // is, an object's __tostring result, else "(error object is a <type> value)".
    std::string errorObjectText();
    [[noreturn]] void reportError(const std::string& chunk);
    // A chunk that does not compile: ScriptSyntaxError naming the script and the line.
    [[noreturn]] void reportLoadError(const std::string& chunk);
    // Evaluates an expression or table item in the value sandbox and pushes its value.
    void pushSandboxedValue(const std::string& text);

    LuaBase& runtime_;
    std::unique_lock<std::recursive_mutex> lock_;
    lua_State* state_ = nullptr;
    bool restricted_ = false;
    bool memoryStopped_ = false;  // the state is closed with the run, not pooled again
    const LuaApi* savedApi_ = nullptr;
    ScriptPluginInstance* savedInstance_ = nullptr;
    std::string prelude_;
    std::vector<std::string> sandboxed_;  // texts of the prelude's evaluated values, in order
};

}  // namespace Plugin
