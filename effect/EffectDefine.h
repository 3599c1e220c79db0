#pragma once
// The definitions the registry files: effects (with the template instance every new instance
// is made from and the default-settings file), aliases and movements.
#include <cstdint>
#include <memory>
#include <string>

#include "effect/EffectBase.h"
#include "effect/MenuDefine.h"

namespace Effect {

class MovementBase;

// Codes of alias definitions, beside the effect kinds 1..4.
enum AliasCode : int32_t { kAliasObject = 100, kAliasEffect = 101 };

// The base of every entry of the effect menus: effects and aliases.
class EffectMenuDefine : public Menu::MenuDefineBase {
public:
    using MenuDefineBase::MenuDefineBase;

    virtual int32_t getKind() const = 0;
    virtual int32_t getMedia() = 0;
    virtual int32_t getObjectMedia() = 0;
    virtual bool isFilterObject() = 0;
    virtual bool isHidden() const = 0;
    // Places a new object of this entry on the timeline; adds it to an object.
    virtual void createObject(int32_t layer, int32_t frame, bool asFilterObject);
    // Puts the entry into the object's chain (a filter directly before the reference when one is
    // given; replace removes the reference), with the same-effect targets of the selection.
    virtual void addToObject(const std::shared_ptr<Edit::Object>& object, const EffectBase* reference, bool replace);
    virtual bool isSameEffect(const EffectBase& effect) const = 0;
};

class EffectDefine : public EffectMenuDefine {
public:
    EffectDefine(std::shared_ptr<EffectBase> templ, int32_t order);

    std::wstring getName() const override { return templateEffect->name; }
    std::wstring getDisplayName() const override;
    int32_t getKind() const override { return templateEffect->kind; }
    int32_t getMedia() override { return templateEffect->media; }
    int32_t getObjectMedia() override { return templateEffect->objectMedia; }
    bool isFilterObject() override { return templateEffect->filterObject != 0; }
    bool isHidden() const override { return hidden != 0; }
    // Instances of one effect share the name pointer of the class.
    bool isSameEffect(const EffectBase& effect) const override { return effect.name == templateEffect->name; }
    // A new object of this effect; a filter (kind 3) asked for as a filter object goes into a
    // new "フィルタオブジェクト" when that object takes its medium, any other effect (a camera
    // filter included) is the new object's top effect.
    void createObject(int32_t layer, int32_t frame, bool asFilterObject) override;
    void addToObject(const std::shared_ptr<Edit::Object>& object, const EffectBase* reference, bool replace) override;

    // A new instance with the class defaults, sharing the template's resources.
    std::shared_ptr<EffectBase> createInstance() const;
    // "%Default%\<name>.effect", expanded; throws "invalid effect name for a file." for a name
    // that is no plain file name (a separator, a drive, "..").
    std::wstring getDefaultFilePath() const;
    bool hasSafeFileName() const;
    // Reads the default-settings file into the template once until the next save.
    void loadDefaultEffectFile();
    // Writes the effect (and, for an input, its output effect) as the new defaults.
    void saveDefaultEffectFile(const EffectBase& effect, const EffectBase* output);
    // The output that goes with this input effect: the one of the defaults file, else by media.
    EffectDefine& getOutputEffect();

    std::wstring presetExclude;  // item names presets leave out, separated by '|'
    std::shared_ptr<EffectBase> templateEffect;
    std::shared_ptr<EffectBase> defaultOutput;
    EffectDefine* defaultOutputDefine = nullptr;
    uint8_t defaultsLoaded = 0;
    uint8_t hidden = 0;

private:
    // Whether the "フィルタオブジェクト" effect takes this filter's medium.
    bool fitsFilterObject() const;

    System::Config presetConfig_;  // the PresetExclude key in the same section
};

class AliasDefine : public EffectMenuDefine {
public:
    AliasDefine(std::wstring aliasName, std::wstring kindText, int32_t code, int32_t order);

    std::wstring getName() const override { return aliasName; }
    int32_t getKind() const override { return code; }
    int32_t getMedia() override;
    int32_t getObjectMedia() override;
    bool isFilterObject() override;
    bool isHidden() const override { return false; }
    void createObject(int32_t layer, int32_t frame, bool asFilterObject) override;
    void addToObject(const std::shared_ptr<Edit::Object>& object, const EffectBase* reference, bool replace) override;
    bool isSameEffect(const EffectBase&) const override { return false; }

    // "%Alias%\<name>.<kind>", expanded.
    std::wstring getFilePath() const;

    std::wstring aliasName;
    std::wstring kindText;  // "object" or "effect"
    int32_t code;
    uint8_t media = 0, objectMedia = 0, filterObject = 0;  // of the aliased effect; 0 until read

private:
    // Reads the aliased effect's media while it is unknown; failures leave it unknown.
    void readEffectData();
};

class MovementDefine : public Menu::MenuDefineBase {
public:
    MovementDefine(std::shared_ptr<MovementBase> movement, int32_t order);

    std::wstring getName() const override;
    std::wstring getDisplayName() const override;

    std::shared_ptr<MovementBase> movement;
};

}  // namespace Effect
