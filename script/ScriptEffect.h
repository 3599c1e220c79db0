#pragma once
// Effects defined by script files. Every instance of one script shares the template's script
// data; its display name is the stored script name.
#include <memory>

#include "effect/EffectBase.h"
#include "effect/EffectService.h"
#include "script/ScriptFileParser.h"

namespace Effect {

class ScriptEffect : public EffectBase, public ScriptFileParser {
public:
    ScriptEffect(const wchar_t* name, uint8_t kind, uint8_t media) : EffectBase(name, kind, media) {}

    void createResource() override { resource_ = std::make_shared<ScriptData>(); }
    void shareResource(const EffectBase& templ) override {
        resource_ = static_cast<const ScriptEffect&>(templ).resource_;
    }
    const ScriptData* script() const { return resource_.get(); }

protected:
    ScriptData& scriptData() override { return *resource_; }
    void onScriptNamed() override { name = resource_->name.c_str(); }

    std::shared_ptr<ScriptData> resource_;
};

// One class per script file kind; T::kScriptKind names the kind for the registry.
template <class Self, ScriptKind Kind>
class ScriptEffectOf : public ScriptEffect {
public:
    static constexpr ScriptKind kScriptKind = Kind;
    using ScriptEffect::ScriptEffect;
    std::shared_ptr<EffectBase> create() const override { return std::make_shared<Self>(name); }
};

// Custom objects (".obj2").
class ScriptInput : public ScriptEffectOf<ScriptInput, ScriptKind::Input> {
public:
    explicit ScriptInput(const wchar_t* scriptName) : ScriptEffectOf(scriptName, kKindInput, kMediaVideo) {
        category = L"カスタムオブジェクト";
    }
};

// Animation effects (".anm2").
class ScriptFilter : public ScriptEffectOf<ScriptFilter, ScriptKind::Filter> {
public:
    explicit ScriptFilter(const wchar_t* scriptName) : ScriptEffectOf(scriptName, kKindFilter, kMediaVideo) {
        category = L"アニメーション効果";
    }
};

// Camera effects (".cam2").
class CameraScript : public ScriptEffectOf<CameraScript, ScriptKind::Camera> {
public:
    explicit CameraScript(const wchar_t* scriptName) : ScriptEffectOf(scriptName, kKindFilter, kMediaCamera) {
        category = L"カメラ効果";
    }
};

// Scene changes (".scn2").
class SceneChangeScript : public ScriptEffectOf<SceneChangeScript, ScriptKind::SceneChange> {
public:
    explicit SceneChangeScript(const wchar_t* scriptName)
        : ScriptEffectOf(scriptName, kKindControl, kMediaVideo) {
        objectMedia = kMediaNone;
        category = L"シーンチェンジ";
        filterObject = 1;
        partialFilter = 1;
    }
};

// "スクリプト制御": a script typed into the object itself.
class ScriptEdit : public ScriptEffect {
public:
    static constexpr wchar_t kName[] = L"スクリプト制御";
    ScriptEdit() : ScriptEffect(kName, kKindFilter, kMediaVideo) { category = L"アニメーション効果"; }
    std::shared_ptr<EffectBase> create() const override { return std::make_shared<ScriptEdit>(); }
};

}  // namespace Effect
