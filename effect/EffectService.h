#pragma once
// The registry of everything a user can put on the timeline: effects (built-in, script and
// filter plug-in), movements, aliases, movement parameter presets and palettes. Built once at
// start-up on the user-interface thread; afterwards its maps are only read (render threads
// look effects and movements up by name).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "core/Hash.h"
#include "effect/EffectDefine.h"
#include "effect/MovementParams.h"
#include "effect/Palette.h"

namespace Effect {

class MovementBase;

// "default effect not found" with the class's name as note.
[[noreturn]] void throwDefaultEffectNotFound(const std::type_info& type);

// The kinds of script files, in the order the scan visits them.
enum class ScriptKind { Input, Filter, Camera, SceneChange, Movement };

class EffectService {
public:
    using EffectMap = std::unordered_map<std::wstring, EffectDefine, System::Fnv1aHash, std::equal_to<>>;
    using MovementMap = std::unordered_map<std::wstring, MovementDefine, System::Fnv1aHash, std::equal_to<>>;

    // One line of the information lists of the Etc menu.
    struct InfoEntry {
        std::wstring name, information, kindLabel, empty;
        int32_t kind = 0;
    };

    EffectService();
    ~EffectService();
    EffectService(const EffectService&) = delete;
    EffectService& operator=(const EffectService&) = delete;

    // The registry of the run; throws when it was not created.
    static EffectService& current();

    // Registration: builds one instance, takes the next registration number and files it under
    // its display name. A duplicate name or a failing constructor shows an error box and gives
    // an empty pointer; nothing is thrown.
    template <class T, class... Args>
    std::shared_ptr<T> registerMovement(Args&&... args);
    template <class T, class... Args>
    std::shared_ptr<T> registerEffect(Args&&... args);
    // Registers every script of one file as an effect of class T (a refresh after start-up).
    template <class T>
    void registerScriptEffect(std::wstring path, const std::wstring* folderLabel, uint8_t builtIn, uint8_t legacy,
                              const char* runtimeTag);
    void registerScriptMovement(const std::wstring& path, const std::wstring* folderLabel, uint8_t builtIn,
                                uint8_t legacy, const char* runtimeTag);
    // Scans the built-in script files, "%Script%" and its sub-folders.
    void registerScriptFiles();
    void registerFilterPlugin();
    // Files an alias for every "%Alias%\*.<kind>".
    void registerAlias(const std::wstring& kind, int32_t code);
    // Forgets every alias and files them again from the folder: objects first, then effects.
    void reloadAliases();

    // Lookups. findEffect throws "not found effect."; createEffect gives empty instead.
    EffectDefine& findEffect(std::wstring_view name);
    EffectDefine* tryFindEffect(std::wstring_view name);
    std::shared_ptr<EffectBase> createEffect(std::wstring_view name);
    EffectDefine& findLegacyEffect(const std::wstring& name);
    std::wstring mapOldScriptName(const std::wstring& name) const;
    MovementDefine& findMovement(std::wstring_view name);
    // The template of a fixed built-in effect as its class (T::kName is its display name).
    template <class T>
    T& getDefaultEffect();
    EffectDefine& getOutputEffect(EffectDefine& input) { return input.getOutputEffect(); }

    // Menus.
    std::vector<EffectMenuDefine*> getMenuDefineList(int32_t menuKind, int32_t media);
    std::vector<std::wstring> getEffectLabelList();
    void setAliasLabel(const std::wstring& aliasName, const std::wstring& label);
    std::vector<EffectDefine*> getEffectDefineList();
    std::vector<MovementDefine*> getMovementMenuList(
        const std::function<void(std::vector<MovementDefine*>&)>& adjust = {});
    std::vector<InfoEntry> getScriptFileList() const;

    // Dropped files.
    bool isInputFile(const std::wstring& path) const;
    std::wstring getInputEffectName(const std::wstring& path) const;
    bool isScriptFileTrusted(const std::wstring& path, const std::wstring* folder) const;
    // The module service's trust question (file name, sub-folder or null, module kind), which
    // that service installs while it exists; without it every file is trusted.
    using TrustCheck = std::function<bool(const std::wstring&, const std::wstring*, int32_t)>;
    static void setTrustCheck(TrustCheck check) { trustCheck_ = std::move(check); }
    // Files the filter plug-ins' effects into a registry; the filter plug-in service installs it
    // while it exists.
    using FilterPluginSource = std::function<void(EffectService&)>;
    static void setFilterPluginSource(FilterPluginSource source) { filterPluginSource_ = std::move(source); }
    static bool checkTrust(const std::wstring& fileName, const std::wstring* folder, int32_t kind) {
        return !trustCheck_ || trustCheck_(fileName, folder, kind);
    }
    // What the input service tells of a media file; the service installs its probe while it exists.
    struct MediaProbe {
        bool opened = false, hasVideo = false, hasAudio = false;
        int32_t frameCount = 0;
        int32_t width = 0, height = 0, videoRate = 0, videoScale = 0, audioRate = 0;
    };
    struct InputProbe {
        std::function<MediaProbe(const std::wstring& path)> open;
        std::function<bool(const std::wstring& extension)> knowsExtension;
    };
    static void setInputProbe(InputProbe probe) { inputProbe_ = std::move(probe); }
    // The media information of a file; not opened when no input service is there.
    static MediaProbe probeMedia(const std::wstring& path) {
        return inputProbe_.open ? inputProbe_.open(path) : MediaProbe{};
    }

    const EffectMap& effects() const { return effects_; }
    const MovementMap& movements() const { return movements_; }
    const std::vector<std::unique_ptr<AliasDefine>>& aliases() const { return aliases_; }
    MovementParamsManager& movementParams() { return movementParams_; }
    PaletteManager& palettes() { return palettes_; }
    bool started() const { return started_; }
    int32_t registrationCounter() const { return counter_; }

    // The default movements of every number item, kept for the whole run once a registry set
    // them: "移動無し", "直線移動(時間制御)" and "再生範囲".
    static const MovementBase* noMove() { return noMove_.get(); }
    static const MovementBase* linearSpeed() { return linearSpeed_.get(); }
    static const MovementBase* movieRange() { return movieRange_.get(); }

private:
    struct ScriptRecord {
        std::wstring name, folder;
        ScriptKind kind;
    };

    // The catalogue of built-in effects, in menu order (defined beside the effect classes).
    void registerBuiltinEffects();
    // One script file of a kind (defined beside the script classes).
    void registerScriptFile(ScriptKind kind, const std::wstring& path, const std::wstring* folderLabel,
                            uint8_t builtIn, uint8_t legacy);
    void registerScriptFolder(const std::wstring& folder, const std::wstring* folderLabel);
    void noteScript(const std::wstring& name, const std::wstring& folder, ScriptKind kind);

    // The non-template halves of the registrations; fileEffect may throw from onRegister.
    std::shared_ptr<MovementBase> fileMovement(std::shared_ptr<MovementBase> movement);
    std::shared_ptr<EffectBase> fileEffect(std::shared_ptr<EffectBase> effect);
    static void reportFailure(const char* heading, const std::type_info& type, const std::exception& e);

    EffectMap effects_;
    MovementMap movements_;
    MovementParamsManager movementParams_;
    PaletteManager palettes_;
    std::vector<std::unique_ptr<AliasDefine>> aliases_;
    std::vector<ScriptRecord> scripts_;
    int32_t counter_ = 0;
    bool started_ = false;

    static inline std::shared_ptr<const MovementBase> noMove_, linearSpeed_, movieRange_;
    static inline TrustCheck trustCheck_;
    static inline FilterPluginSource filterPluginSource_;
    static inline InputProbe inputProbe_;
};

template <class T, class... Args>
std::shared_ptr<T> EffectService::registerMovement(Args&&... args) {
    try {
        auto movement = std::make_shared<T>(std::forward<Args>(args)...);
        return fileMovement(movement) ? movement : nullptr;
    } catch (const std::exception& e) {
        reportFailure("Failed to register movement. [%s]\n\n%s", typeid(T), e);
        return nullptr;
    }
}

template <class T, class... Args>
std::shared_ptr<T> EffectService::registerEffect(Args&&... args) {
    try {
        auto effect = std::make_shared<T>(std::forward<Args>(args)...);
        return fileEffect(effect) ? effect : nullptr;
    } catch (const std::exception& e) {
        reportFailure("Failed to register effect. [%s]\n\n%s", typeid(T), e);
        return nullptr;
    }
}

template <class T>
T& EffectService::getDefaultEffect() {
    EffectDefine* define = tryFindEffect(T::kName);
    T* effect = define ? dynamic_cast<T*>(define->templateEffect.get()) : nullptr;
    if (!effect) throwDefaultEffectNotFound(typeid(T));
    return *effect;
}

}  // namespace Effect
