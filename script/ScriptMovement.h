#pragma once
// A movement defined by a script file (".tra2"): its header sets the movement's options and
// parameters, and each value asked of it is one run of the script.
#include "effect/Movement.h"
#include "script/ScriptFileParser.h"

namespace Effect {

class ScriptMovement : public MovementBase, public ScriptFileParser {
public:
    explicit ScriptMovement(const wchar_t* scriptName) : MovementBase(scriptName, -1, -1, -1, 0, 1, 1, 0) {}
    const ScriptData& script() const { return data_; }

    // The number the script returns; 0 (logged) when the run fails.
    double getValue(const EffectItemNumber& item, const Render::SectionTime& section,
                    const Render::RenderObject& context) const override;

protected:
    ScriptData& scriptData() override { return data_; }
    void onScriptNamed() override { name = data_.name; }
    void makeScriptParams(std::wstring* label, const char* runtimeName) override;

private:
    void readDirective(std::string_view line, std::wstring* label);

    ScriptData data_;
};

}  // namespace Effect
