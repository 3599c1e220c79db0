#pragma once
// Effects defined by scripts. Every instance of one script shares the template's script data
// (name, text, folder, runtime) and owns its parameter items, made from the script's header on
// the template and copied from it by every new instance; a run hands them to the script.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "effect/EffectBase.h"
#include "effect/EffectItemText.h"
#include "effect/EffectService.h"
#include "script/ScriptFileParser.h"

namespace Plugin {
class ScriptPluginInstance;
}

namespace Effect {

class EffectItemNumber;

// The flags of the points a script publishes with obj.setanchor; the low bits hold the group
// (1 in, 2 out).
inline constexpr uint32_t kScriptAnchor2D = 0x800000;
inline constexpr uint32_t kScriptAnchor3D = 0x1000000;

class ScriptEffect : public EffectBase, public ScriptFileParser {
public:
    using CommonResource = ScriptData;
    // Parameter keys and their items, in the order the header made them.
    using Parameters = std::vector<std::pair<std::string, std::unique_ptr<EffectItem>>>;

    ScriptEffect(const wchar_t* name, uint8_t kind, uint8_t media) : EffectBase(name, kind, media) {}

    void createResource() override { resource_ = std::make_shared<ScriptData>(); }
    // Takes the template's script data and a copy of each of its parameter items.
    void shareResource(const EffectBase& templ) override;
    const ScriptData* script() const { return resource_.get(); }
    // Whether runs of this effect take a fresh restricted state (code typed into a project).
    virtual bool runsRestricted() const { return false; }
    const Parameters& parameters() const { return parameters_; }
    EffectItem* findParameter(std::string_view key) const;
    // track0..track2 when such a number item exists.
    EffectItemNumber* getTrackItem(int index) const;
    // The numbers of a braces variable (its key, or "@local " + name), read up to the first text
    // that is no number; empty for any other item. Writing replaces them, each with two decimals.
    std::vector<double> readTableItem(std::string_view name) const;
    void writeTableItem(std::string_view name, const std::vector<double>& values);
    // Drags of the points a script published: added to its track items or braces variable.
    bool anchorEvent(Anchor::AnchorEvent& event) override;
    // The files its script reads by a path written into the script (see script/ScriptReadFiles.h).
    std::vector<std::wstring> listReadFiles() const;
    // The Lua text a run executes.
    virtual std::string sourceText() const { return resource_ ? resource_->text : std::string(); }

    // Items made by the header and by new instances.
    EffectItem& createFileItem(const std::string& key, const std::wstring& label, const std::wstring& path = {});
    EffectItem& createTextItem(const std::string& key, const std::wstring& label, const std::wstring& text);
    EffectItem& createDataItem(const std::string& key, size_t size);
    EffectItem& createGroupLabelItem(const std::string& key, const std::wstring& label, bool folded);

protected:
    ScriptData& scriptData() override { return *resource_; }
    void onScriptNamed() override { name = resource_->name.c_str(); }
    void makeScriptParams(std::wstring* label, const char* runtimeName) override;

    // Script data named after the effect, run by the default runtime: for effects without a header.
    void createHeaderlessResource(const wchar_t* effectName);
    // Runs the text through the script's runtime with the image as the object image; gives the
    // finished run (its image and message), or none when it failed, logged at `place`.
    std::unique_ptr<Plugin::ScriptPluginInstance> executeScript(Render::RenderObject& context, Buffer input,
                                                                const std::string& text, const char* place,
                                                                float sceneChangeProgress = 0);
    // The object image the run of executeScript leaves.
    Buffer runScript(Render::RenderObject& context, Buffer input, const std::string& text, const char* place);

    template <class T, class... Args>
    T& addParameter(std::string key, Args&&... args) {
        auto item = std::make_unique<T>(items, std::forward<Args>(args)...);
        T& made = *item;
        parameters_.emplace_back(std::move(key), std::move(item));
        return made;
    }

    std::shared_ptr<ScriptData> resource_;
    Parameters parameters_;

private:
    // Reads one directive line; throws on a bad field.
    void readDirective(std::string_view line, std::wstring* label);
    void readValueItem(const std::string& key, const std::wstring& label, const std::string& value);
    void readDialog(std::string_view line);
};

// Files dropped on an object of a script with a file parameter: the first file item takes the
// path. Shared by the script kinds read from script files.
// A file or folder parameter's button shows its path; the panel gives the first file and the
// first folder parameter that button.
bool scriptDropFile(ItemEvent& event, const ItemList& items);
bool scriptHasFileItem(const ItemList& items);
void scriptFileControls(Component::EffectSetting& panel, const ItemList& items);

// One class per script file kind; T::kScriptKind names the kind for the registry.
template <class Self, ScriptKind Kind>
class ScriptEffectOf : public ScriptEffect {
public:
    static constexpr ScriptKind kScriptKind = Kind;
    using ScriptEffect::ScriptEffect;
    std::shared_ptr<EffectBase> create() const override { return std::make_shared<Self>(name); }
    bool onItemEvent(ItemEvent& event) override { return scriptDropFile(event, items); }
    bool isSupportedFile(const std::wstring&) const override { return scriptHasFileItem(items); }
    void afterSettingPanel(Component::EffectSetting& panel) override { scriptFileControls(panel, items); }
};

// Custom objects (".obj2"): the run draws the object image.
class ScriptInput : public ScriptEffectOf<ScriptInput, ScriptKind::Input> {
public:
    explicit ScriptInput(const wchar_t* scriptName) : ScriptEffectOf(scriptName, kKindInput, kMediaVideo) {
        category = L"カスタムオブジェクト";
    }
    Buffer inputVideo(Render::RenderObject& context) override;
};

// Animation effects (".anm2"): the run works on the object image it is handed.
class ScriptFilter : public ScriptEffectOf<ScriptFilter, ScriptKind::Filter> {
public:
    explicit ScriptFilter(const wchar_t* scriptName) : ScriptEffectOf(scriptName, kKindFilter, kMediaVideo) {
        category = L"アニメーション効果";
    }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;
};

// Camera effects (".cam2"): run before the objects; any image is discarded.
class CameraScript : public ScriptEffectOf<CameraScript, ScriptKind::Camera> {
public:
    explicit CameraScript(const wchar_t* scriptName) : ScriptEffectOf(scriptName, kKindFilter, kMediaCamera) {
        category = L"カメラ効果";
    }
    void preInputVideo(Render::RenderObject& context) override;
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
    // Queues the render of the frame before the transition, as the built-in scene change does.
    void preInputVideo(Render::RenderObject& context) override;
    // Runs the script over a copy of the frame before the transition, with the transition's
    // progress; the script draws the frame itself.
    void controlVideo(Render::RenderObject& context) override;
    // The frame is drawn where it lies: the placement built so far, with nothing added.
    void getOutputView(OutputView&, Render::RenderObject&) override {}
};

// "スクリプト制御": a script typed into the object itself, run in a restricted state.
class ScriptEdit : public ScriptEffect {
public:
    static constexpr wchar_t kName[] = L"スクリプト制御";
    ScriptEdit() : ScriptEffect(kName, kKindFilter, kMediaVideo) { category = L"アニメーション効果"; }
    std::shared_ptr<EffectBase> create() const override { return std::make_shared<ScriptEdit>(); }
    // Has no header: the default runtime runs it.
    void createResource() override { createHeaderlessResource(kName); }
    bool runsRestricted() const override { return true; }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;
    std::string sourceText() const override;

    EffectItemText script{items, L"スクリプト"};
};

}  // namespace Effect
