#pragma once
// A script runtime: its names, and the runs it makes for effects and movements. The runtimes
// are registered once by the script service; a script effect or movement keeps the one its
// header chose.
#include <memory>
#include <string>

namespace Render {
class RenderObject;
struct SectionTime;
}  // namespace Render
namespace Effect {
class ScriptEffect;
class ScriptMovement;
class EffectItemNumber;
}  // namespace Effect

namespace Plugin {

class ScriptPluginInstance;

class ScriptPlugin {
public:
    virtual ~ScriptPlugin() = default;
    // A run for one movement value; holds the script lock while it lives.
    virtual std::unique_ptr<ScriptPluginInstance> createMovementInstance(const Effect::ScriptMovement& movement,
                                                                         const Effect::EffectItemNumber& item,
                                                                         const Render::SectionTime& section,
                                                                         const Render::RenderObject& context) = 0;
    // A run for one effect operation; holds the script lock while it lives.
    virtual std::unique_ptr<ScriptPluginInstance> createEffectInstance(Effect::ScriptEffect& effect,
                                                                       Render::RenderObject& context) = 0;
    // Evaluates a chunk once and gives its result as a number.
    virtual double executeScript(const std::string& text);
    // The same for a calculation typed into a field: false, quietly, when the text is no
    // finished expression (a user on the way to one, not a fault).
    virtual bool calculate(const std::string& text, double& result);

    std::wstring displayName;
    std::string key;
    std::wstring dllName;
};

}  // namespace Plugin
