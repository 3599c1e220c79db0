#pragma once
// The abstract base of every effect: inputs, outputs, filters and controls. Concrete effects fill
// the header in their constructors and then build their parameter items, which list themselves
// in `items` in construction order.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "effect/EffectItem.h"

namespace Media {
class ResourceBuffer;
class RenderBuffer;
class AudioBuffer;
class AudioBlockBuffer;
class WaveformBuffer;
}  // namespace Media
namespace Render {
class RenderObject;
}
namespace Anchor {
struct AnchorEvent;
}
namespace Edit {
class Object;
class Scene;
class UpdateSection;
}  // namespace Edit

namespace Effect {

class EffectBase;
class EffectDefine;
class EffectItemLayerRange;
struct OutputView;
struct IniSection;

enum EffectKind : uint8_t { kKindInput = 1, kKindOutput = 2, kKindFilter = 3, kKindControl = 4 };
// Media codes; requests also use 0 (any) and 5 (none).
enum EffectMedia : uint8_t { kMediaAny = 0, kMediaVideo = 1, kMediaAudio = 2, kMediaBoth = 3, kMediaCamera = 4,
                             kMediaNone = 5 };

// Whether an effect of media `have` serves a request for media `want`.
constexpr bool isMediaCompatible(uint8_t have, uint8_t want) {
    if (want == kMediaNone) return false;
    return want == have || want == kMediaAny || ((have == kMediaVideo || have == kMediaAudio) && want == kMediaBoth) ||
           (have == kMediaBoth && want != kMediaCamera);
}

// An effect name as shown: through the effect table while a language file is active.
std::wstring translatedEffectName(const std::wstring& name);
// A label of an effect's own (an item name, a choice) as shown: through the effect's table, else
// the effect table, while a language file is active.
std::wstring translatedEffectText(const std::wstring& text, const std::wstring& effectName);

// What the settings panel, the edit commands and the object operations report to an effect.
// The sender opens the update section the handler marks for refreshes and records undo steps in.
struct ItemEvent {
    enum Type : int32_t {
        kItemEdited = 1,
        kFileDropped = 2,
        kSplit = 3,
        kStartMoved = 4,  // the start edge was dragged; frame: the start before
        kEndMoved = 5,    // the end edge was dragged; frame: the end before
        kSeparatedAudio = 6,
        kItemSetByPlugin = 7,
        kItemAction = 100
    };
    int32_t type = 0;
    EffectItem* item = nullptr;
    std::wstring path;                            // the dropped file
    Edit::UpdateSection* section = nullptr;      // the open change of an edit command
    std::shared_ptr<Edit::Object> object;        // the object the effect belongs to
    std::shared_ptr<Edit::Object> sourceObject;  // the object that was split
    int32_t trackIndex = 0;                       // the audio track of a separated object
    int32_t frame = 0;                            // the edge before a drag
    uint32_t refresh = 0;                         // refresh requests the handler sets
    std::shared_ptr<EffectBase> effect;           // the effect itself, for its undo step
};

// One entry of a preset's item selection.
struct PresetSelection {
    std::wstring name;
    bool selected = false;
};

class EffectBase {
public:
    EffectBase(const wchar_t* name, uint8_t kind, uint8_t media, const wchar_t* category = L"");
    virtual ~EffectBase() = default;
    EffectBase(const EffectBase&) = delete;
    EffectBase& operator=(const EffectBase&) = delete;

    using Buffer = std::shared_ptr<Media::ResourceBuffer>;
    using Audio = std::shared_ptr<Media::AudioBuffer>;

    // Render operations, called on render worker threads under the shared model lock.
    virtual Buffer inputVideo(Render::RenderObject& context);
    virtual void preInputVideo(Render::RenderObject& context) {}
    virtual void outputVideo(Render::RenderObject& context, Media::RenderBuffer& target, Buffer& source);
    virtual void drawAnchor(Render::RenderObject& context, int32_t width, int32_t height) {}
    virtual void getOutputView(OutputView& view, Render::RenderObject& context);
    virtual Buffer filterVideo(Render::RenderObject& context, Buffer input);
    virtual void controlVideo(Render::RenderObject& context) {}
    virtual Audio inputAudio(Render::RenderObject& context);
    virtual void preInputAudio(Render::RenderObject& context) {}
    virtual void outputAudio(Render::RenderObject& context, Media::AudioBuffer& output, Audio& source);
    virtual Audio filterAudio(Render::RenderObject& context, Audio input);
    virtual void controlAudio(Render::RenderObject& context) {}
    // Queries.
    virtual const EffectDefine* getDefaultInputEffect() const { return nullptr; }
    virtual std::wstring getDisplayName() const;
    virtual int32_t getTrackCount(int32_t mediaKind) const { return 0; }
    virtual EffectItemLayerRange* getLayerRange();
    virtual std::shared_ptr<Media::WaveformBuffer> getWaveform() const { return {}; }
    virtual float getWaveformPosition(Render::RenderObject& context);
    virtual bool hasReferenceScene(const Edit::Scene* scene) const { return false; }
    virtual bool getReferenceSceneTime(const Edit::Scene* scene, int32_t frame, double& time);
    // User interface and registration hooks, on the user-interface thread.
    virtual bool anchorEvent(Anchor::AnchorEvent& event);
    virtual bool onItemEvent(ItemEvent& event) { return false; }
    virtual bool isSupportedFile(const std::wstring& path) const { return false; }
    virtual void onRegister(EffectDefine& define) {}
    virtual void updateItemState() {}
    virtual void setupItemControls(Component::SettingPanel& panel) {}
    // A new instance of the same concrete class with default values.
    virtual std::shared_ptr<EffectBase> create() const = 0;
    // Resources all instances share: built once on the template, then taken by each instance.
    virtual void createResource() {}
    virtual void shareResource(const EffectBase& templ) {}

    // Copies every item value and hide flag of another instance of the same effect.
    void setItemData(const EffectBase& source);

    // The effect's section in project, alias, default and preset files.
    void saveIniSectionParameter(IniSection& section) const;
    void loadIniSectionParameter(const IniSection& section);
    void savePresetSectionParameter(IniSection& section, const std::vector<PresetSelection>& selection) const;
    void loadTboSectionParameter(const IniSection& section);
    // The item a legacy key maps to through "OldScript.<effect name>" of "effect.conf", or null.
    EffectItem* findOldScriptItem(std::string_view legacyKey) const;
    EffectItem* findItem(std::wstring_view itemName) const;

    const int64_t id;        // 1, 2, ... in construction order; never reused, never written
    const wchar_t* name;     // the registry key; instances of one effect share the pointer
    uint8_t kind;
    uint8_t media;
    uint8_t objectMedia;     // the media of the object this effect yields
    const wchar_t* category;
    ItemList items;          // not owned: the items are members of the concrete effect
    uint8_t displayHide = 0;
    uint8_t displayLock = 0;
    uint8_t disable = 0;
    uint8_t filterObject = 0;
    uint8_t partialFilter = 0;
    uint8_t changed = 0;
};

}  // namespace Effect
