/*
 * Fills and serves the registry of effects, movements, aliases and scripts. The constructor files
 * movements first, then built-in effects, scripts, filter plug-ins and aliases. Registrations draw
 * on one running counter, and the two name-keyed maps keep the first holder of a name and refuse a
 * later one. Menu lists are built on request as plain pointers into the maps and aliases, sorted
 * by their order field. Dropped files are told apart by extension first, then by loading them or
 * asking the installed input probe.
 */
#include "effect/EffectService.h"

#include <cxxabi.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "core/Exception.h"
#include "core/File.h"
#include "core/FileName.h"
#include "core/GlobalTables.h"
#include "core/Log.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "core/TranslateService.h"
#include "effect/EffectSection.h"
#include "effect/Movement.h"
#include "media/ModelLoaderObj.h"
#include "media/SvgDocument.h"
#include "core/Dialog.h"

namespace Effect {
namespace {

std::string readableTypeName(const std::type_info& type) {
    // The demangler returns a malloc buffer, or null on failure, when the raw type name is used.
    // The text is copied before free, and free accepts null.
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string text = std::string("class ") + (status == 0 && name ? name : type.name());
    std::free(name);
    return text;
}

std::wstring lower(std::wstring text) {
    for (auto& c : text) c = wchar_t(towlower(c));
    return text;
}

template <class T>
void appendUnique(std::vector<T>& list, const T& value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

// Whether an entry of kind D with filter-object flag F and object media OM fits menu kind K.
bool fitsMenuKind(int32_t k, int32_t d, bool inputDefault) {
    // Only menu 200 looks at inputDefault, which lets in a filter whose template has a default
    // input effect. Menus 201 and 203 take the same kinds here and part ways in fitsFilterObject.
    switch (k) {
    case 0: return true;
    case 200: return d == kKindInput || d == kKindControl || d == kAliasObject || inputDefault;
    case 201:
    case 203: return d == kKindFilter || d == kAliasEffect;
    case 202: return d == kKindFilter || d == kKindControl || d == kAliasObject;
    default: return d == k;
    }
}

// Second test after fitsMenuKind: the filter-object flag is refused by menu 200, required by 202
// and 203, and makes no difference to 201.
bool fitsFilterObject(int32_t k, bool filterObject, int32_t objectMedia) {
    switch (k) {
    case 200: return !filterObject;
    case 202:
    case 203: return filterObject;
    case kKindControl: return filterObject && objectMedia == kMediaNone;
    default: return true;
    }
}

struct ScriptPattern {
    const wchar_t* extension;
    ScriptKind kind;
    uint8_t legacy;
};

// Current formats first, then the older ones, read with text conversion on the older runtime.
constexpr ScriptPattern kScriptPatterns[] = {
    {L"obj2", ScriptKind::Input, 0},       {L"anm2", ScriptKind::Filter, 0}, {L"cam2", ScriptKind::Camera, 0},
    {L"scn2", ScriptKind::SceneChange, 0}, {L"tra2", ScriptKind::Movement, 0}, {L"obj", ScriptKind::Input, 1},
    {L"anm", ScriptKind::Filter, 1},       {L"cam", ScriptKind::Camera, 1},  {L"scn", ScriptKind::SceneChange, 1},
    {L"tra", ScriptKind::Movement, 1},
};

}  // namespace

void throwDefaultEffectNotFound(const std::type_info& type) {
    throw System::makeException("Effect::EffectService::getDefaultEffect", "default effect not found",
                                readableTypeName(type).c_str());
}

EffectService::EffectService() {
    if (auto* settings = System::Singleton<Setting::SettingService>::instance())
        LegacyNames::installFromConfig(&settings->effectConfig());

    // Movements come before effects because number items take their default movement from them,
    // and effects may hold such items as soon as they are built.
    registerMovement<NoMove>();
    registerMovement<MovieRange>();
    registerMovement<LinearMove>();
    registerMovement<LinearSpeed>();
    registerMovement<InterpolationMove>();
    registerMovement<InterpolationSpeed>();
    registerMovement<RandomMove>();
    registerMovement<TeleportationMove>();
    registerMovement<SpeedMove>();
    // registerMovement reports a failure in a dialog instead of throwing, so a missing default
    // movement shows up here: findMovement throws and the registry is not created.
    noMove_ = findMovement(L"移動無し").movement;
    linearSpeed_ = findMovement(L"直線移動(時間制御)").movement;
    movieRange_ = findMovement(L"再生範囲").movement;

    // Order decides who keeps a name: fileEffect refuses the second effect of the same name, so
    // one filed later cannot displace a built-in effect.
    registerBuiltinEffects();
    registerScriptFiles();
    registerFilterPlugin();
    reloadAliases();
    movementParams_.loadMovementParams();
    palettes_.loadPalettes();
    // Set last, so started() answers false to code that runs during registration.
    started_ = true;
}

// LegacyNames is reached through static functions, so its lookup would otherwise outlast this
// registry.
EffectService::~EffectService() { LegacyNames::installFromConfig(nullptr); }

EffectService& EffectService::current() {
    auto* service = System::Singleton<EffectService>::instance();
    if (!service) System::throwSingletonNotCreated(typeid(EffectService).name());
    return *service;
}

// ---- registration ----

std::shared_ptr<MovementBase> EffectService::fileMovement(std::shared_ptr<MovementBase> movement) {
    // Taken before the insertion, so a refused duplicate uses its number up: if 5 is refused, the
    // next registration gets 6.
    const int32_t number = counter_++;
    std::wstring key = movement->name;
    if (!movements_.try_emplace(key, movement, number).second) {
        Dialog::showError(L"Failed to register movement. [%s]\n\n%s", key.c_str(),
                          L"Duplicate movements with the same key exist.");
        return nullptr;
    }
    System::Log::infoW("Effect::EffectService::registerMovement", L"register movement [%s]", key.c_str());
    return movement;
}

std::shared_ptr<EffectBase> EffectService::fileEffect(std::shared_ptr<EffectBase> effect) {
    const int32_t number = counter_++;
    std::wstring key = effect->name;
    auto [it, inserted] = effects_.try_emplace(key, effect, number);
    if (!inserted) {
        Dialog::showError(L"Failed to register effect. [%s]\n\n%s", key.c_str(),
                          L"Duplicate effects with the same key exist.");
        return nullptr;
    }
    System::Log::infoW("Effect::EffectService::registerEffect", L"register effect [%s]", key.c_str());
    // onRegister gets the definition inside the map, not a copy. An unordered_map keeps references
    // to its elements valid while it grows.
    effect->onRegister(it->second);
    return effect;
}

// Called from the catch blocks of the registration templates, where a failed constructor leaves no
// display name, so the class name is shown. The heading must hold exactly two %s: class, then
// message.
void EffectService::reportFailure(const char* heading, const std::type_info& type, const std::exception& e) {
    Dialog::showError(heading, readableTypeName(type).c_str(), e.what());
}

void EffectService::registerScriptFiles() {
    registerScriptFile(ScriptKind::Input, L"%AppInstall%\\script.obj2", nullptr, 1, 0);
    registerScriptFile(ScriptKind::Filter, L"%AppInstall%\\script.anm2", nullptr, 1, 0);
    registerScriptFile(ScriptKind::Camera, L"%AppInstall%\\script.cam2", nullptr, 1, 0);
    registerScriptFile(ScriptKind::SceneChange, L"%AppInstall%\\script.scn2", nullptr, 1, 0);
    registerScriptFile(ScriptKind::Movement, L"%AppInstall%\\script.tra2", nullptr, 1, 0);
    registerScriptFolder(System::FileName::expanded(L"%Script%"), nullptr);
    // Sub-folders in the order the file system lists them; one level only.
    for (const auto& folder : System::File::findFolders(L"%Script%\\*"))
        registerScriptFolder(System::FileName::expanded(L"%Script%\\" + folder.path), &folder.path);
}

void EffectService::registerScriptFolder(const std::wstring& folder, const std::wstring* folderLabel) {
    // The outer loop runs over the formats, so a folder's obj2 files are registered before its
    // anm2 files, and the legacy formats last. The sort only orders files of one extension.
    for (const auto& pattern : kScriptPatterns) {
        const auto files = System::File::findFiles(folder + L"\\*." + pattern.extension, folder);
        for (const auto* file : System::File::sortFileList(files)) {
            if (!isScriptFileTrusted(file->path, folderLabel)) continue;
            registerScriptFile(pattern.kind, file->path, folderLabel, 0, pattern.legacy);
        }
    }
}

void EffectService::noteScript(const std::wstring& name, const std::wstring& folder, ScriptKind kind) {
    scripts_.push_back({name, folder, kind});
}

void EffectService::registerFilterPlugin() {
    // The constructor calls this once, so a source must be installed before the registry is
    // created for its effects to be filed then.
    if (filterPluginSource_) filterPluginSource_(*this);
}

void EffectService::registerAlias(const std::wstring& kind, int32_t code) {
    const auto files = System::File::findFiles(L"%Alias%\\*." + kind);
    for (const auto* file : System::File::sortFileList(files)) {
        std::wstring name = System::FileName::getBaseName(file->path);
        try {
            // A file whose definition throws is reported and skipped, and the rest are still read;
            // its number is spent all the same.
            aliases_.push_back(std::make_unique<AliasDefine>(name, kind, code, counter_++));
            System::Log::infoW("Effect::EffectService::registerAlias", L"register alias [%s]", name.c_str());
        } catch (const std::exception& e) {
            Dialog::showError("Failed to register alias. [%s]\n\n%s", System::toAnsi(name).c_str(), e.what());
        }
    }
}

void EffectService::reloadAliases() {
    // Destroying the old aliases stores their menu settings, so it must happen before the new ones
    // load theirs. Alias pointers handed out earlier by the menu lists dangle from here on.
    aliases_.clear();
    registerAlias(L"object", kAliasObject);
    registerAlias(L"effect", kAliasEffect);
}

// ---- lookups ----

EffectDefine* EffectService::tryFindEffect(std::wstring_view name) {
    auto it = effects_.find(name);
    return it == effects_.end() ? nullptr : &it->second;
}

EffectDefine& EffectService::findEffect(std::wstring_view name) {
    if (EffectDefine* define = tryFindEffect(name)) return *define;
    throw System::makeException("Effect::EffectService::findEffect", "not found effect.",
                                System::toAnsi(name).c_str());
}

std::shared_ptr<EffectBase> EffectService::createEffect(std::wstring_view name) {
    EffectDefine* define = tryFindEffect(name);
    return define ? define->createInstance() : nullptr;
}

EffectDefine& EffectService::findLegacyEffect(const std::wstring& name) {
    // A current name wins over the legacy table. If the mapped name is unknown too, the exception
    // carries the mapped name.
    if (EffectDefine* define = tryFindEffect(name)) return *define;
    return findEffect(mapOldScriptName(name));
}

std::wstring EffectService::mapOldScriptName(const std::wstring& name) const {
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    // Without the settings service, the section or an entry for the name, the name comes back
    // unchanged.
    if (!settings || !settings->effectConfig().hasSection("OldScript")) return name;
    const auto& values = settings->effectConfig().getSection("OldScript").values();
    auto found = values.find(std::string_view(System::toUtf8(name)));
    return found == values.end() ? name : System::fromUtf8(found->second.text);
}

MovementDefine& EffectService::findMovement(std::wstring_view name) {
    auto it = movements_.find(name);
    if (it == movements_.end()) throw System::makeException("Effect::EffectService::findMovement", "not found movement.");
    return it->second;
}

// ---- menus ----

std::vector<EffectMenuDefine*> EffectService::getMenuDefineList(int32_t menuKind, int32_t media) {
    std::vector<EffectMenuDefine*> list;
    for (auto& [name, define] : effects_) {
        if (define.isHidden()) continue;
        if (!fitsMenuKind(menuKind, define.getKind(), define.templateEffect->getDefaultInputEffect() != nullptr))
            continue;
        if (!isMediaCompatible(uint8_t(define.getMedia()), uint8_t(media))) continue;
        if (!fitsFilterObject(menuKind, define.isFilterObject(), define.getObjectMedia())) continue;
        list.push_back(&define);
    }
    for (auto& alias : aliases_) {
        if (!fitsMenuKind(menuKind, alias->getKind(), false)) continue;
        if (!isMediaCompatible(uint8_t(alias->getMedia()), uint8_t(media))) continue;
        if (!fitsFilterObject(menuKind, alias->isFilterObject(), alias->getObjectMedia())) continue;
        list.push_back(alias.get());
    }
    // The map yields its entries in no useful order. For equal order values the stable sort keeps
    // effects ahead of aliases, and aliases in the sequence they were filed.
    std::stable_sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->order < b->order; });
    return list;
}

std::vector<std::wstring> EffectService::getEffectLabelList() {
    std::vector<Menu::MenuDefineBase*> all;
    for (auto& [name, define] : effects_) all.push_back(&define);
    for (auto& alias : aliases_) all.push_back(alias.get());
    // Sorting first gives a label the place of its lowest entry: orders 1 to 3 labelled A, B, A
    // give A, B.
    std::stable_sort(all.begin(), all.end(), [](auto* a, auto* b) { return a->order < b->order; });
    std::vector<std::wstring> labels;
    for (auto* define : all)
        if (!define->label.empty()) appendUnique(labels, define->label);
    return labels;
}

void EffectService::setAliasLabel(const std::wstring& aliasName, const std::wstring& label) {
    for (auto& alias : aliases_)
        if (alias->aliasName == aliasName) {
            // Changes the live field; the definition's config stores it in the user settings when
            // the alias is destroyed.
            alias->label = label;
            return;
        }
}

std::vector<EffectDefine*> EffectService::getEffectDefineList() {
    std::vector<EffectDefine*> list;
    for (auto& [name, define] : effects_) list.push_back(&define);
    std::stable_sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->order < b->order; });
    return list;
}

std::vector<MovementDefine*> EffectService::getMovementMenuList(
    const std::function<void(std::vector<MovementDefine*>&)>& adjust) {
    std::vector<MovementDefine*> list;
    for (auto& [name, define] : movements_)
        if (define.movement->inMenu) list.push_back(&define);
    // Runs before the sort, so entries it adds are placed by their order. It must not leave null
    // pointers, because the comparison reads through them.
    if (adjust) adjust(list);
    std::stable_sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->order < b->order; });
    return list;
}

std::vector<EffectService::InfoEntry> EffectService::getScriptFileList() const {
    const std::wstring scriptFolder = lower(System::FileName::expanded(L"%Script%"));
    std::vector<InfoEntry> list;
    for (const auto& script : scripts_) {
        // rfind from position 0 tests only the start of the text, so scripts registered from
        // outside the script folder are dropped.
        if (lower(script.folder).rfind(scriptFolder, 0) != 0) continue;
        int32_t kind = 0;
        switch (script.kind) {
        case ScriptKind::Filter: kind = 1; break;
        case ScriptKind::Input: kind = 2; break;
        case ScriptKind::Camera: kind = 3; break;
        case ScriptKind::Movement: kind = 4; break;
        // This continue belongs to the for loop: scene-change scripts are left out of the list.
        case ScriptKind::SceneChange: continue;
        }
        std::wstring kindLabel = System::Table::moduleKindName(kind);
        if (Translate::active)
            if (auto* translate = System::Singleton<Translate::TranslateService>::instance())
                kindLabel = translate->name().translate(kindLabel);
        list.push_back({script.name, script.folder, kindLabel, L"", kind});
    }
    return list;
}

// ---- dropped files ----

namespace {

// The OBJ file loads as a model (its textures are not looked at).
bool loadsAsModel(const std::wstring& path) {
    try {
        return Media::ModelLoaderObj().loadFromFile(path, false, {}) != nullptr;
    } catch (const std::exception&) {
        return false;  // the reader's message was logged where it was made
    }
}

}  // namespace

bool EffectService::isInputFile(const std::wstring& path) const {
    // Decides without opening the file, so a file accepted here can still get an empty name from
    // getInputEffectName.
    const std::wstring extension = System::FileName::getExtension(path);
    if (extension == L"txt" || extension == L"svg" || extension == L"obj") return true;
    return inputProbe_.knowsExtension && inputProbe_.knowsExtension(extension);
}

std::wstring EffectService::getInputEffectName(const std::wstring& path) const {
    const std::wstring extension = System::FileName::getExtension(path);
    if (extension == L"txt") return L"テキスト";
    // A figure or model file that does not load is offered to the readers like any other file.
    if (extension == L"svg" && Media::SvgDocument::canLoadFile(path)) return L"図形";
    if (extension == L"obj" && loadsAsModel(path)) return L"モデルファイル";
    if (!inputProbe_.open) return {};
    // Also reached by svg and obj files that failed to load. An empty result means no input effect
    // was found.
    const MediaProbe media = inputProbe_.open(path);
    if (!media.opened) return {};
    // A single picture with sound is a sound file; without sound it is an image.
    if (media.hasVideo && media.frameCount < 2) return media.hasAudio ? L"音声ファイル" : L"画像ファイル";
    // Two or more frames make a video, with or without sound. A frame count of 0 was already
    // treated as a single picture above.
    if (media.hasVideo) return L"動画ファイル";
    return media.hasAudio ? L"音声ファイル" : L"";
}

bool EffectService::isScriptFileTrusted(const std::wstring& path, const std::wstring* folder) const {
    // The check gets the bare file name, and the folder separately as a label or null; a path
    // without a backslash is passed whole.
    const size_t slash = path.rfind(L'\\');
    return checkTrust(slash == std::wstring::npos ? path : path.substr(slash + 1), folder, 2);
}

}  // namespace Effect
