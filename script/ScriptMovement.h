#pragma once
// A movement defined by a script file (".tra2"); its header sets the movement's attributes.
#include "effect/Movement.h"
#include "script/ScriptFileParser.h"

namespace Effect {

class ScriptMovement : public MovementBase, public ScriptFileParser {
public:
    explicit ScriptMovement(const wchar_t* scriptName) : MovementBase(scriptName, -1, -1, -1, 0, 1, 1, 0) {}
    const ScriptData& script() const { return data_; }

protected:
    ScriptData& scriptData() override { return data_; }

private:
    ScriptData data_;
};

}  // namespace Effect
