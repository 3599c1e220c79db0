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
struct GlobalAccess;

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

    // Checks that the global obj is a table before its fields are read or written; throws
    // "obj table not defined" when it is not.
    class VariableAccessSection {
    public:
        explicit VariableAccessSection(LuaInstance& instance);
        VariableAccessSection(const VariableAccessSection&) = delete;
        VariableAccessSection& operator=(const VariableAccessSection&) = delete;
    };

private:
    const LuaApi& api() const;
    void makeCurrent();
    void setPackagePaths();
    // Runs the loaded chunk with nargs values pushed after it; throws the reported error.
    void runChunk(const std::string& chunk, int arguments, int results, const char* place);
    // Reads or writes the script's globals in a protected call under the run's limits; a failure
    // is thrown as the script's exception naming the script and the access.
    void accessGlobals(GlobalAccess& access);
    // After a protected call failed, its error at the stack top: a stop by a limit (also one met
    // while the error's own text was made) throws ScriptLimitError; any other error is logged
    // with the chunk's lines around it and thrown, led by the script and `what` when given.
    [[noreturn]] void failCall(const std::string& chunk, const std::string& what = {});
    // Why the run was stopped by a limit; empty when it was not.
    std::string stopReason() const;
    // The script's name for messages.
    std::wstring scriptLabel() const;
    // Logs an error text with the chunk's lines around the line it names and clears the stack.
    void logReport(const std::string& message, const std::string& chunk);
    // The text of the error object at the stack top, which stays there: a string or number as it
    // is, an object's __tostring result, else "(error object is a <type> value)".
    std::string errorObjectText();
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
    std::string chunk_;  // the text the run loads: the prelude and the script
    std::vector<std::string> sandboxed_;  // texts of the prelude's evaluated values, in order
};

}  // namespace Plugin
