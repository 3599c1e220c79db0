/*
 * Turns the header of a script into the options of a movement, and runs the script once for each
 * value asked of it. Reading the header also settles which runtime will run the script, so
 * makeScriptParams has to come before getValue. Trouble in the header is logged and keeps what was
 * read until then; trouble in a run is logged and gives 0, except where a limit has to fail the
 * frame.
 */
#include "script/ScriptMovement.h"

#include "core/Log.h"
#include "core/Text.h"
#include "effect/EffectItem.h"
#include "render/RenderObject.h"
#include "script/ScriptHeader.h"
#include "script/ScriptLimits.h"
#include "script/ScriptPluginInstance.h"
#include "script/ScriptService.h"

namespace Effect {

void ScriptMovement::makeScriptParams(std::wstring* label, const char* runtimeName) {
    // Cleared first so that a runtime from an earlier reading does not stand in the way of the
    // default name below, which is used only if no "--script" line set one.
    data_.runtime.reset();
    try {
        Header::forEachDirective(data_.text, [&](std::string_view line) { readDirective(line, label); });
    } catch (const std::exception& e) {
        System::Log::warnW("Effect::ScriptMovement::makeScriptParams", L"script params load faild [%s]\n%s",
                           data_.name.c_str(), System::fromAnsi(e.what()).c_str());
    }
    if (!data_.runtime) data_.runtime = Plugin::ScriptService::tryFindScriptPlugin(runtimeName);
}

void ScriptMovement::readDirective(std::string_view line, std::wstring* label) {
    // Only the beginning of the line is compared, so "--params:1" counts as "--param" too.
    const auto starts = [&](std::string_view word) { return line.substr(0, word.size()) == word; };
    const auto list = Header::fields(line);
    if (starts("--twopoint")) {
        ignoreMidpoints = 2;
    } else if (starts("--speed")) {
        const std::string a = Header::field(list, 0), d = Header::field(list, 1);
        // "--speed:1,0" turns acceleration on and deceleration off; a missing or empty field means
        // off.
        acceleration = !a.empty() && parseInt(a) > 0 ? 1 : 0;
        deceleration = !d.empty() && parseInt(d) > 0 ? 1 : 0;
    } else if (starts("--param")) {
        // "--param:Gain,5" gives the name "Gain" and the default 5, while "--param:5" gives only
        // the default. An empty value counts as 0.
        const bool named = list.size() > 1;
        const std::string value = Header::field(list, named ? 1 : 0);
        paramDefaults.push_back(value.empty() ? 0.0 : parseDouble(value));
        if (named) paramNames.push_back(System::fromUtf8(list[0]));
    } else if (starts("--timecontrol")) {
        timeControl = 1;
        sectionAnchors = 0;
    } else if (starts("--script")) {
        data_.runtime = Plugin::ScriptService::current().findScriptPlugin(std::string(Header::afterColon(line)).c_str());
    } else if (starts("--label")) {
        if (label) *label = System::fromUtf8(Header::afterColon(line));
    } else if (starts("--information")) {
        data_.information = System::fromUtf8(Header::afterColon(line));
    }
}

double ScriptMovement::getValue(const EffectItemNumber& item, const Render::SectionTime& section,
                                const Render::RenderObject& context) const {
    try {
        // Caught by the last handler below, so a movement without a runtime logs this text and
        // gives 0.
        if (!data_.runtime) throw std::runtime_error("not found script plugin.");
        auto instance = data_.runtime->createMovementInstance(*this, item, section, context);
        return instance->executeMovement(data_.text);
    } catch (const Plugin::ScriptFrameError& e) {
        // Like an effect's script, a movement stopped by a limit fails the frame it renders;
        // values read for an edit keep 0.
        System::Log::warn("Effect::ScriptMovement::getValue", "%s", e.what());
        if (context.videoWorker) throw;
        return 0.0;
    } catch (const std::exception& e) {
        // ScriptFrameError is a std::exception as well, so its handler must stay ahead of this
        // one, or a limit would give 0 and no longer fail the frame.
        System::Log::warn("Effect::ScriptMovement::getValue", "script exception: %s", e.what());
        return 0.0;
    }
}

}  // namespace Effect
