/*
 * Passes an object's placement and timing to a script as named number fields, and takes the
 * placement back from them into the context's baseView. Both directions go through virtual field
 * functions that throw here, so a derived class has to supply the access to the script's table.
 * Fields must be published before they are read back, since reading overwrites baseView with
 * whatever they hold. The reference getters turn a null member into an exception, which is how a
 * function used in the wrong kind of run ends in an error.
 */
#include "script/ScriptPluginInstance.h"

#include <algorithm>

#include "core/Exception.h"
#include "core/Text.h"
#include "media/ResourceBuffer.h"
#include "project/Scene.h"
#include "render/RenderObject.h"
#include "script/ScriptEffect.h"

namespace Plugin {
namespace {

// Marked noreturn so that the functions returning double need no return statement after it.
[[noreturn]] void notImplemented(const char* place) { throw System::makeException(place, "not implement."); }

// The cast comes before the division, so 30000 / 1001 stays 29.97 instead of becoming 29. No
// scene, or a scale of zero or less, gives 30.
double frameRate(const Edit::Scene* scene) {
    return scene && scene->videoScale > 0 ? double(scene->videoRate) / scene->videoScale : 30.0;
}

}  // namespace

void ScriptPluginInstance::executeEffect(const std::string&) {
    notImplemented("Plugin::ScriptPluginInstance::executeEffect");
}
double ScriptPluginInstance::executeMovement(const std::string&) {
    notImplemented("Plugin::ScriptPluginInstance::executeMovement");
}
void ScriptPluginInstance::setScriptVariables() { notImplemented("Plugin::ScriptPluginInstance::setScriptVariables"); }
double ScriptPluginInstance::getFieldNumber(const char*) {
    notImplemented("Plugin::ScriptPluginInstance::getFieldNumber");
}
void ScriptPluginInstance::setFieldNumber(const char*, double) {
    notImplemented("Plugin::ScriptPluginInstance::setFieldNumber");
}
void ScriptPluginInstance::setFieldBoolean(const char*, bool) {
    notImplemented("Plugin::ScriptPluginInstance::setFieldBoolean");
}

Effect::ScriptEffect& ScriptPluginInstance::getEffect() const {
    if (!effect_) throw System::makeException("Plugin::ScriptPluginInstance::getEffect", "not effect script.");
    return *effect_;
}

Render::RenderObject& ScriptPluginInstance::getRenderVideoTarget() const {
    if (!target_)
        throw System::makeException("Plugin::ScriptPluginInstance::getRenderVideoTarget", "not effect script.");
    return *target_;
}

const Effect::ScriptMovement& ScriptPluginInstance::getMovement() const {
    if (!movement_) throw System::makeException("Plugin::ScriptPluginInstance::getMovement", "not movement script.");
    return *movement_;
}

const Effect::EffectItemNumber& ScriptPluginInstance::getEffectItem() const {
    if (!movementItem_) throw System::makeException("Plugin::ScriptPluginInstance::getEffectItem", "not movement script.");
    return *movementItem_;
}

const Render::SectionTime& ScriptPluginInstance::getTargetSection() const {
    if (!targetSection_)
        throw System::makeException("Plugin::ScriptPluginInstance::getTargetSection", "not movement script.");
    return *targetSection_;
}

void ScriptPluginInstance::setObjectVariables() {
    Render::RenderObject& context = getRenderVideoTarget();
    setFieldNumber("w", objectImage_ ? double(objectImage_->width) : 0.0);
    setFieldNumber("h", objectImage_ ? double(objectImage_->height) : 0.0);
    setFieldNumber("index", context.pieceIndex);
    setFieldNumber("num", context.pieceCount);
    // The first entry of a non-empty target list gives the id, ahead of the context's own object;
    // with neither the id is 0.
    const auto& idObject = context.targets && !context.targets->empty() ? context.targets->front() : context.object;
    setFieldNumber("id", idObject ? double(idObject->serial) : 0.0);

    Effect::ScriptEffect& effect = getEffect();
    setFieldNumber("effect_id", double(uint64_t(effect.id)));
    const Edit::Object* object = context.object.get();
    const double start = object ? object->start : 0, end = object ? object->end : 0;
    const double rate = frameRate(context.scene);
    // Counted from the object's start: start 100, time 130 and subFrame 0.5 give 30.5 when
    // frameOffset is 0.
    const double frame = context.time - start - context.frameOffset + context.subFrame;
    // The end frame belongs to the object, hence the 1: start 100 and end 129 make 30 frames.
    const double total = end - start - context.frameOffset + 1;
    setFieldNumber("frame", frame);
    setFieldNumber("time", frame / rate);
    setFieldNumber("totalframe", total);
    setFieldNumber("totaltime", total / rate);
    setFieldNumber("framerate", rate);
    setFieldNumber("screen_w", context.scene ? context.scene->width : 0);
    setFieldNumber("screen_h", context.scene ? context.scene->height : 0);
    setFieldNumber("layer", context.layer + 1);
    // Other media get only the fields above. getObjectVariables makes the same test, so it does
    // not read placement fields that were not written.
    if (effect.media != Effect::kMediaVideo) return;

    const Effect::OutputView view = context.getOutputView();
    const Effect::OutputView& own = context.baseView;
    // The part of the output position that baseView does not hold. It is not read back, so only
    // ox, oy and oz move the object.
    setFieldNumber("x", view.x - own.x);
    setFieldNumber("y", view.y - own.y);
    setFieldNumber("z", view.z - own.z);
    setFieldNumber("ox", own.x);
    setFieldNumber("oy", own.y);
    setFieldNumber("oz", own.z);
    setFieldNumber("rx", own.rx);
    setFieldNumber("ry", own.ry);
    setFieldNumber("rz", own.rz);
    setFieldNumber("cx", own.cx);
    setFieldNumber("cy", own.cy);
    setFieldNumber("cz", own.cz);
    if (effect.script() && effect.script()->legacy) {
        const float sx = own.sx, sy = own.sy;
        // The divisor is the larger scale and is positive here. Scales 50 and 100 give 0.5, 100
        // and 50 give -0.5; positive means narrower than high.
        const double aspect = sx <= 0 && sy <= 0 ? 0.0 : sx < sy ? 1.0 - sx / sy : sy / sx - 1.0;
        setFieldNumber("zoom", std::max({own.sx, own.sy, own.sz}));
        setFieldNumber("aspect", aspect);
    } else {
        // Neutral values, because reading back multiplies sx, sy and sz by them; a script that
        // touches none of these keeps its scale.
        setFieldNumber("zoom", 1.0);
        setFieldNumber("aspect", 0.0);
        setFieldNumber("sx", own.sx);
        setFieldNumber("sy", own.sy);
        setFieldNumber("sz", own.sz);
    }
    setFieldNumber("alpha", own.alpha);
}

void ScriptPluginInstance::getObjectVariables() {
    Render::RenderObject& context = getRenderVideoTarget();
    Effect::ScriptEffect& effect = getEffect();
    if (effect.media != Effect::kMediaVideo) return;
    Effect::OutputView& v = context.baseView;
    auto read = [this](const char* name) { return float(getFieldNumber(name)); };
    v.x = read("ox"), v.y = read("oy"), v.z = read("oz");
    v.rx = read("rx"), v.ry = read("ry"), v.rz = read("rz");
    v.cx = read("cx"), v.cy = read("cy"), v.cz = read("cz");
    const float zoom = read("zoom"), aspect = read("aspect");
    if (effect.script() && effect.script()->legacy) {
        // Scales the three axes together so that the largest becomes zoom, which keeps the depth
        // ratio that legacy scripts have no field for. Without a positive scale there is no ratio
        // to keep, so the axes all take zoom.
        const float m = std::max({v.sx, v.sy, v.sz});
        if (m <= 0)
            v.sx = v.sy = v.sz = zoom;
        else
            v.sx *= zoom / m, v.sy *= zoom / m, v.sz *= zoom / m;
        // Width and height are rebuilt from the larger one and aspect alone. Scales 0.5 and 1 with
        // zoom 2 become 1 and 2; b is 2, and aspect 0.5 gives 1 and 2 again.
        const float b = std::max(v.sx, v.sy);
        if (aspect < 0)
            v.sx = b, v.sy = (1 + aspect) * b;
        else
            v.sx = (1 - aspect) * b, v.sy = b;
    } else {
        v.sx = read("sx") * zoom, v.sy = read("sy") * zoom, v.sz = read("sz") * zoom;
        // Aspect only shrinks: 0.25 takes a quarter off the width, -0.25 a quarter off the height.
        if (aspect > 0) v.sx *= 1 - aspect;
        if (aspect < 0) v.sy *= 1 + aspect;
    }
    v.alpha = read("alpha");
}

// Without script data there is no folder to put in front, so the path comes back as given.
std::wstring ScriptPluginInstance::resolveScriptPath(const std::string& path) const {
    std::wstring wide = System::fromUtf8(path);
    // A drive and a separator make the path absolute, with either separator as Windows takes it.
    if (wide.find(L":\\") != std::wstring::npos || wide.find(L":/") != std::wstring::npos || !script_) return wide;
    return script_->folder + L"\\" + wide;
}

}  // namespace Plugin
