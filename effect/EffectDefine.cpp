/*
 * Connects menu entries with the effects, alias files and movements behind them. An effect entry
 * owns a template that supplies its properties, makes new instances and receives the values of the
 * defaults file. That file is read on demand, and saving clears the loaded flag so that the next
 * request reads it again. An alias entry learns its properties from the effect named in its file,
 * also on demand. Placing or adding an entry is handed to the edit commands, and other effects are
 * looked up through the registry service.
 */
#include "effect/EffectDefine.h"

#include <windows.h>
#include <algorithm>

#include "core/Exception.h"
#include "core/FileName.h"
#include "core/IniFile.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "core/TranslateService.h"
#include "effect/EffectSection.h"
#include "effect/EffectService.h"
#include "effect/Movement.h"
#include "project/EditCommand.h"
#include "project/Object.h"

namespace Effect {
namespace {

// True for folders as well as files; any failure to read the attributes counts as absent.
bool pathExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Throws when the service has not been created, so callers can use the reference without a null
// test.
EffectService& registry() {
    auto* service = System::Singleton<EffectService>::instance();
    if (!service) System::throwSingletonNotCreated(typeid(EffectService).name());
    return *service;
}

}  // namespace

// ---- EffectMenuDefine ----

void EffectMenuDefine::createObject(int32_t, int32_t, bool) {
    throw System::makeException("Effect::EffectMenuDefine::createObject", "not implement.");
}

void EffectMenuDefine::addToObject(const std::shared_ptr<Edit::Object>&, const EffectBase*, bool) {
    throw System::makeException("Effect::EffectMenuDefine::addToObject", "not implement.");
}

// ---- EffectDefine ----

EffectDefine::EffectDefine(std::shared_ptr<EffectBase> templ, int32_t order)
    : EffectMenuDefine("Effect", templ->name, order, templ->category, true),
      templateEffect(std::move(templ)),
      presetConfig_(section_.c_str()) {
    // From here on the template must be reached through templateEffect, as templ has been moved
    // from. createResource has to run before createInstance can share its result.
    std::wstring excludeDefault;
    templateEffect->createResource();
    if (auto* settings = System::Singleton<Setting::SettingService>::instance()) {
        const auto& values = settings->presetExclude().values();
        auto found = values.find(std::string_view(System::toUtf8(templateEffect->name)));
        if (found != values.end()) excludeDefault = System::fromUtf8(found->second.text);
    }
    // The default from the settings is registered first and the user document is loaded
    // afterwards, so a stored user value can replace it.
    presetConfig_.add("PresetExclude", &presetExclude, excludeDefault);
    presetConfig_.load(userDocument());
}

void EffectDefine::createObject(int32_t layer, int32_t frame, bool asFilterObject) {
    const std::wstring name = getName();
    // Only a filter the filter object takes goes into one: a control (a scene change) is the
    // object's own top effect, and so is a filter of another medium (a camera script marked as
    // a filter), which the filter object would refuse once it exists.
    if (!asFilterObject || !isFilterObject() || getKind() != kKindFilter || !fitsFilterObject()) {
        Edit::EditCommand::createObject(name, layer, frame);
        return;
    }
    // The callback holds name by reference and is therefore valid only while this call runs.
    Edit::EditCommand::createObject(L"フィルタオブジェクト", layer, frame,
                                    [&name](const std::shared_ptr<Edit::Object>& object, Edit::UpdateSection&) {
                                        object->addEffectByName(name);
                                    });
}

// Tests the filter's medium against the one the holder yields. With a video holder (1), a filter
// for both (3) fits, while a camera filter (4) does not. An unregistered holder gives false, and
// createObject then makes the filter the top effect.
bool EffectDefine::fitsFilterObject() const {
    const EffectDefine* holder = registry().tryFindEffect(L"フィルタオブジェクト");
    return holder && isMediaCompatible(templateEffect->media, holder->templateEffect->objectMedia);
}

void EffectDefine::addToObject(const std::shared_ptr<Edit::Object>& object, const EffectBase* reference,
                               bool replace) {
    Edit::EditCommand::setEffect(object, getName(), reference, replace);
}

std::wstring EffectDefine::getDisplayName() const { return translatedEffectName(getName()); }

// Sharing must follow create(), which knows nothing of this template. Values loaded from the
// defaults file stay in the template; this method does not copy them over.
std::shared_ptr<EffectBase> EffectDefine::createInstance() const {
    auto instance = templateEffect->create();
    instance->shareResource(*templateEffect);
    return instance;
}

// Rejects empty names, the two dot folders, control characters and the characters Windows forbids
// in file names. For example, "a\b" and "C:x" are refused, while "a.b" passes.
bool EffectDefine::hasSafeFileName() const {
    const std::wstring name = getName();
    if (name.empty() || name == L"." || name == L"..") return false;
    // Names come from scripts and plug-ins: none may reach outside the defaults folder.
    return name.find_first_of(L"\\/:*?\"<>|") == std::wstring::npos &&
           std::none_of(name.begin(), name.end(), [](wchar_t c) { return c < 0x20; });
}

std::wstring EffectDefine::getDefaultFilePath() const {
    if (!hasSafeFileName())
        throw System::makeException("Effect::EffectDefine::getDefaultFilePath", "invalid effect name for a file.");
    return System::FileName::expanded(L"%Default%\\" + getName() + L".effect");
}

void EffectDefine::loadDefaultEffectFile() {
    if (defaultsLoaded) return;
    // Set before any file work, so a missing file or a failed read is not tried again until a save
    // clears the flag.
    defaultsLoaded = 1;
    // Output effects have no file read for them here; their defaults sit in "Effect.1" of an
    // input's file.
    if (templateEffect->kind == kKindOutput || !hasSafeFileName()) return;
    std::wstring path = getDefaultFilePath();
    if (!pathExists(path)) return;

    System::IniFile file;
    file.loadFile(path);
    templateEffect->loadIniSectionParameter(readIniSection(file.getSection("Effect.0")));
    if (templateEffect->kind != kKindInput) return;

    // Drops the output of an earlier read, so that a file without a usable "Effect.1" leads
    // getOutputEffect back to the choice by media.
    defaultOutput.reset();
    defaultOutputDefine = nullptr;
    auto output = file.getSection("Effect.1");
    if (!output.exists()) return;
    std::wstring outputName = output.getValue("effect.name").toString();
    auto instance = registry().createEffect(outputName);
    // A null instance or one of another kind is ignored, leaving both default output fields empty.
    if (!instance || instance->kind != kKindOutput) return;
    defaultOutput = instance;
    defaultOutputDefine = &registry().findEffect(outputName);
    defaultOutput->loadIniSectionParameter(readIniSection(output));
}

// An effect of another definition is ignored without an error. The output section is written only
// for an input paired with a real output, matching what loading accepts.
void EffectDefine::saveDefaultEffectFile(const EffectBase& effect, const EffectBase* output) {
    if (!isSameEffect(effect)) return;
    defaultsLoaded = 0;
    System::IniFile::Save writer(getDefaultFilePath());
    IniSection body;
    effect.saveIniSectionParameter(body);
    writeIniSection(writer, "Effect.0", body);
    if (output && effect.kind == kKindInput && output->kind == kKindOutput) {
        IniSection outputBody;
        output->saveIniSectionParameter(outputBody);
        writeIniSection(writer, "Effect.1", outputBody);
    }
    // Reached only when both sections were built; an exception before this point leaves the commit
    // undone.
    writer.commit();
}

EffectDefine& EffectDefine::getOutputEffect() {
    // Must come first, because loading is what fills defaultOutputDefine.
    loadDefaultEffectFile();
    if (defaultOutputDefine) return *defaultOutputDefine;
    const wchar_t* outputName = nullptr;
    // Only both, video and audio have a standard output. Camera (4) and the other codes throw.
    switch (templateEffect->media) {
    case kMediaBoth: outputName = L"映像再生"; break;
    case kMediaVideo: outputName = getName() == L"フレームバッファ" ? L"基本出力" : L"標準描画"; break;
    case kMediaAudio: outputName = L"音声再生"; break;
    default: throw System::makeException("Effect::EffectService::getOutputEffect", "invalid input effect type.");
    }
    return registry().findEffect(outputName);
}

// ---- AliasDefine ----

AliasDefine::AliasDefine(std::wstring name, std::wstring kind, int32_t code, int32_t order)
    : EffectMenuDefine("Effect", kind + L"." + name, order, L"", true),
      aliasName(std::move(name)),
      kindText(std::move(kind)),
      code(code) {}

std::wstring AliasDefine::getFilePath() const {
    return System::FileName::expanded(L"%Alias%\\" + aliasName + L"." + kindText);
}

// A nonzero media marks the data as known. Its assignment comes last, after the lookup and the
// other two fields, so a failure part way leaves it at 0 and the next question tries again. An
// effect whose own media code is 0 is likewise looked up anew each time.
void AliasDefine::readEffectData() {
    if (media != 0) return;
    try {
        System::IniFile file;
        file.loadFile(getFilePath());
        // The first section that exists decides; later names are not tried even if its effect
        // cannot be found.
        for (const char* name : {"Effect.0", "Object.0", "0.0"}) {
            auto section = file.getSection(name);
            if (!section.exists()) continue;
            auto& define = registry().findEffect(section.getValue("effect.name").toString());
            objectMedia = uint8_t(define.getObjectMedia());
            filterObject = define.isFilterObject() ? 1 : 0;
            media = uint8_t(define.getMedia());
            return;
        }
    } catch (const std::exception&) {
        media = 0;  // unreadable: read again on the next question
    }
}

// Returns 0 while the alias file cannot be read or has none of the expected sections. The other
// two queries trigger the same read, so they can be asked in any order.
int32_t AliasDefine::getMedia() {
    readEffectData();
    return media;
}

int32_t AliasDefine::getObjectMedia() {
    readEffectData();
    return objectMedia;
}

bool AliasDefine::isFilterObject() {
    readEffectData();
    return filterObject != 0;
}

// The filter object request is ignored: the alias file alone determines what is placed.
void AliasDefine::createObject(int32_t layer, int32_t frame, bool) {
    Edit::EditCommand::loadObjectAlias(getFilePath(), layer, frame);
}

void AliasDefine::addToObject(const std::shared_ptr<Edit::Object>& object, const EffectBase* reference,
                              bool replace) {
    Edit::EditCommand::loadEffectAlias(object, getFilePath(), reference, replace);
}

// ---- MovementDefine ----

MovementDefine::MovementDefine(std::shared_ptr<MovementBase> m, int32_t order)
    : MenuDefineBase("Movement", m->name, order, L"", true), movement(std::move(m)) {}

std::wstring MovementDefine::getName() const { return movement->name; }

std::wstring MovementDefine::getDisplayName() const { return translatedEffectName(movement->name); }

}  // namespace Effect
