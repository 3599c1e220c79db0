/*
 * Gives effects a unique id, throwing defaults for operations without a neutral result, and the
 * conversion of their parameters to and from text sections. Values travel through `items`: saving
 * turns named items into keys, and loading looks the same keys up again. Flags are written only
 * when set, so loading must read a missing key as off. Legacy sections run the other way, from
 * line to item, with a name mapping as second try. Translation touches only the text shown; file
 * keys keep the untranslated names.
 */
#include "effect/EffectBase.h"

#include <atomic>

#include "core/Exception.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "core/TranslateService.h"
#include "effect/EffectSection.h"

namespace Effect {
namespace {

// Atomic, so effects built on different threads still get distinct ids. The increment comes before
// the read, which makes the first id 1 and leaves 0 unused.
std::atomic<int64_t> lastEffectId{0};

// Being noreturn lets the value-returning defaults below end without a return statement.
[[noreturn]] void notImplemented(const char* place) { throw System::makeException(place, "not implement."); }

}  // namespace

// objectMedia starts equal to media; an effect that yields another medium has to overwrite it
// after this constructor.
EffectBase::EffectBase(const wchar_t* name, uint8_t kind, uint8_t media, const wchar_t* category)
    : id(++lastEffectId), name(name), kind(kind), media(media), objectMedia(media), category(category) {}

EffectBase::Buffer EffectBase::inputVideo(Render::RenderObject&) { notImplemented("Effect::EffectBase::inputVideo"); }

void EffectBase::outputVideo(Render::RenderObject&, Media::RenderBuffer&, Buffer&) {
    notImplemented("Effect::EffectBase::outputVideo");
}

void EffectBase::getOutputView(OutputView&, Render::RenderObject&) {
    notImplemented("Effect::EffectBase::getOutputView");
}

EffectBase::Buffer EffectBase::filterVideo(Render::RenderObject&, Buffer input) {
    input.reset();
    notImplemented("Effect::EffectBase::filterVideo");
}

EffectBase::Audio EffectBase::inputAudio(Render::RenderObject&) { notImplemented("Effect::EffectBase::inputAudio"); }

void EffectBase::outputAudio(Render::RenderObject&, Media::AudioBuffer&, Audio&) {
    notImplemented("Effect::EffectBase::outputAudio");
}

EffectBase::Audio EffectBase::filterAudio(Render::RenderObject&, Audio input) {
    input.reset();
    notImplemented("Effect::EffectBase::filterAudio");
}

// Falls back to the untranslated name when no language is active or the service does not exist, so
// callers need no check of their own.
std::wstring translatedEffectName(const std::wstring& name) {
    if (!Translate::active) return name;
    auto* translate = System::Singleton<Translate::TranslateService>::instance();
    return translate ? std::wstring(translate->effect().translate(name.c_str())) : name;
}

std::wstring translatedEffectText(const std::wstring& text, const std::wstring& effectName) {
    if (!Translate::active) return text;
    auto* translate = System::Singleton<Translate::TranslateService>::instance();
    return translate ? translate->translateEffectString(text, effectName.c_str()) : text;
}

std::wstring EffectBase::getDisplayName() const { return translatedEffectName(name); }

EffectItemLayerRange* EffectBase::getLayerRange() { notImplemented("Effect::EffectBase::getLayerRange"); }

float EffectBase::getWaveformPosition(Render::RenderObject&) {
    notImplemented("Effect::EffectBase::getWaveformPosition");
}

bool EffectBase::getReferenceSceneTime(const Edit::Scene*, int32_t, double&) {
    notImplemented("Effect::EffectBase::getReferenceSceneTime");
}

bool EffectBase::anchorEvent(Anchor::AnchorEvent&) { notImplemented("Effect::EffectBase::anchorEvent"); }

// The name test compares pointers, not text: two effects with equal names held in different
// storage count as different. Both tests run before the first copy, so a mismatch leaves this
// instance unchanged.
void EffectBase::setItemData(const EffectBase& source) {
    if (name != source.name) throw System::makeException("Effect::EffectBase::setItemData", "different effect.");
    if (items.size() != source.items.size())
        throw System::makeException("Effect::EffectBase::setItemData", "different number of items.");
    // Items are paired by position, which relies on both instances having built them in the same
    // order. The hide flag is assigned separately from the value copy.
    for (size_t i = 0; i < items.size(); ++i) {
        items[i]->copyFrom(*source.items[i]);
        items[i]->hide = source.items[i]->hide;
    }
}

// Exact, case-sensitive search in list order; with duplicate names the first item wins. The
// pointer belongs to the effect and is valid only as long as it lives.
EffectItem* EffectBase::findItem(std::wstring_view itemName) const {
    for (EffectItem* item : items)
        if (item->name == itemName) return item;
    return nullptr;
}

void EffectBase::saveIniSectionParameter(IniSection& section) const {
    section.add("effect.name", System::toUtf8(name));
    if (disable) section.add("effect.disable", std::to_string(disable));
    if (displayHide) section.add("display.hide", std::to_string(displayHide));
    if (displayLock) section.add("display.lock", std::to_string(displayLock));
    for (const EffectItem* item : items) {
        if (item->name.empty()) continue;
        std::string key = System::toUtf8(item->name);
        // An item without a value can still be hidden, so noValue skips only the value line and
        // not the ".hide" line.
        if (!item->noValue) section.add(key, item->toString());
        if (item->hide) section.add(key + ".hide", "1");
    }
}

void EffectBase::loadIniSectionParameter(const IniSection& section) {
    // Absent keys must reset the flags, because saving leaves zero flags out. Any nonzero number
    // becomes 1.
    disable = section.getIntOr("effect.disable", 0) != 0;
    displayHide = section.getIntOr("display.hide", 0) != 0;
    displayLock = section.getIntOr("display.lock", 0) != 0;
    for (EffectItem* item : items) {
        std::string key = System::toUtf8(item->name);
        if (key.empty()) continue;
        // A missing key keeps the item's present value, so a partial section changes just the
        // items it names.
        if (const std::string* value = section.find(key); value && !item->noValue) {
            // Caught per item: one bad value is logged and the remaining items still load.
            try {
                item->fromString(*value);
            } catch (const std::exception& e) {
                System::Log::warn("Effect::EffectBase::loadIniSectionParameter", "invalid effect parameter. [%s]\n%s",
                                  key.c_str(), e.what());
            }
        }
        // Unlike the value, the hide mark is cleared when its key is missing.
        item->hide = section.getIntOr(key + ".hide", 0) != 0;
    }
}

// Differs from the full save in that an item needs a selected entry to be written, and hide marks
// are left out.
void EffectBase::savePresetSectionParameter(IniSection& section, const std::vector<PresetSelection>& selection) const {
    section.add("effect.name", System::toUtf8(name));
    if (disable) section.add("effect.disable", std::to_string(disable));
    if (displayHide) section.add("display.hide", std::to_string(displayHide));
    if (displayLock) section.add("display.lock", std::to_string(displayLock));
    for (const EffectItem* item : items) {
        if (item->name.empty() || item->noValue) continue;
        // The first entry with the item's name decides. An item with no entry is omitted, just
        // like one whose entry is not selected.
        for (const auto& entry : selection) {
            if (entry.name != item->name) continue;
            if (entry.selected) section.add(System::toUtf8(item->name), item->toString());
            break;
        }
    }
}

EffectItem* EffectBase::findOldScriptItem(std::string_view legacyKey) const {
    auto mapped = LegacyNames::find("OldScript." + System::toUtf8(name), legacyKey);
    return mapped ? findItem(System::fromUtf8(*mapped)) : nullptr;
}

// Walks the lines of the section instead of the items, since a legacy key may differ from the item
// name. Keys that match neither way are skipped silently; items without a line keep their values.
void EffectBase::loadTboSectionParameter(const IniSection& section) {
    disable = section.getIntOr("_disable", 0) != 0;
    for (const auto& [key, value] : section.lines) {
        if (key == "_name") continue;
        try {
            EffectItem* item = findItem(System::fromUtf8(key));
            // The direct name has priority; the legacy mapping is consulted only when it fails.
            if (!item) item = findOldScriptItem(key);
            if (item) item->fromTboParameter(value, key, name, false);
        } catch (const std::exception&) {
            System::Log::warnW("Effect::EffectBase::loadTboSectionParameter",
                               L"ini file effect parameter invalid. [%s](%s)", name, System::fromUtf8(key).c_str());
        }
    }
}

}  // namespace Effect
