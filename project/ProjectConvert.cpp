/*
 * Reads a legacy object file into a scene: the header first, then the numbered object sections one
 * by one, each with its own numbered effect sections. Older effect and movement names are looked
 * up in the effect configuration and turned into current ones. A failing object is taken out of
 * the scene again and noted, and the next one is tried. The group map and the previous object live
 * as long as the whole load, because later objects refer back to them. Problems are collected on
 * the way and reported once at the end.
 */
#include "project/ProjectConvert.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/Exception.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "effect/EffectBase.h"
#include "effect/EffectDefine.h"
#include "effect/EffectSection.h"
#include "effect/EffectService.h"
#include "project/Group.h"
#include "project/LayerObjectList.h"
#include "project/Object.h"
#include "project/LoadReport.h"
#include "project/Scene.h"

namespace Edit::ProjectConvert {
namespace {

// Without a settings service an empty configuration stands in, so lookups find nothing and callers
// take their fallbacks.
System::IniFile& effectConfiguration() {
    auto* service = System::Singleton<Setting::SettingService>::instance();
    if (service) return service->effectConfig();
    static System::IniFile empty;
    return empty;
}

// The decimal number at the start of a text, as the standard stoi reads it.
int32_t readMovementNumber(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(begin, &end, 10);
    // No digits were found at the start. Text behind the digits is ignored, so "12abc" gives 12.
    if (end == begin) throw System::makeException("Edit::ProjectConvert::convertTrackMode", "invalid stoi argument");
    // ERANGE covers what does not fit 64 bits; the comparisons catch the rest, such as 3000000000.
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        throw System::makeException("Edit::ProjectConvert::convertTrackMode", "stoi argument out of range");
    return int32_t(v);
}

}  // namespace

// Example: "0,100,97@x,50" has movement 97 = 64 + 32 + 1, so the mode is 1 and the flags are 1 + 2
// = 3, or 7 if SingleSection is also 1. The name is the entry "1" of the section, or "x" when
// there is none. The result is "0,100,name,3|50". Parts behind the fourth are dropped.
std::string convertTrackMode(const System::IniFile::SectionRef& trackModes, std::string_view text) {
    std::vector<std::string> parts = System::splitComma(text);
    if (parts.size() < 3) return std::string(text);
    const std::string& third = parts[2];
    size_t first = third.find_first_not_of(' ');
    std::string movement = first == std::string::npos ? std::string() : third.substr(first);
    size_t at = movement.find('@');
    std::string after = at == std::string::npos ? std::string() : movement.substr(at + 1);
    movement = movement.substr(0, at);
    while (!movement.empty() && movement.back() == ' ') movement.pop_back();
    // Throws when the third part does not begin with a number, an empty one included.
    int32_t v = readMovementNumber(movement);
    int32_t mode = v & 15;

    auto found = trackModes.values().find(std::to_string(mode));
    std::string name = found != trackModes.values().end() ? found->second.text : after;
    // The mode is between 0 and 15, so the fallback of -1 matches none and the flag 4 stays off.
    int32_t single = trackModes.findValue("SingleSection").toIntOr(-1);
    int32_t flags = ((v & 64) ? 1 : 0) + ((v & 32) ? 2 : 0) + (mode == single ? 4 : 0);

    std::string result = parts[0] + "," + parts[1] + "," + name + "," + std::to_string(flags);
    if (parts.size() >= 4) result += "|" + parts[3];
    return result;
}

std::string convertTrackMode(std::string_view text) {
    return convertTrackMode(effectConfiguration().getSection("OldScript.trackmode"), text);
}

// Three of the older names are only a heading for many scripts. For these an explicit "name" wins,
// and otherwise "type" is looked up in the "OldScript" section of that heading. Other names are
// used as they are.
std::wstring getTboEffectName(System::IniFile& effectConfig, const System::IniFile::SectionRef& section) {
    const std::string& oldName = section.getValue("_name").text;
    if (oldName == "アニメーション効果" || oldName == "カスタムオブジェクト" || oldName == "カメラ効果") {
        std::wstring name = section.findValue("name").toStringOr(L"");
        if (!name.empty()) return name;
        const std::string& type = section.getValue("type").text;
        return effectConfig.getSection("OldScript." + oldName).getValue(type).toString();
    }
    return System::fromUtf8(oldName);
}

std::wstring getTboEffectName(const System::IniFile::SectionRef& section) {
    return getTboEffectName(effectConfiguration(), section);
}


namespace {

constexpr const char* kObjectPlace = "Edit::LayerObjectManager::loadObjectTboFile";
constexpr const char* kEffectPlace = "Edit::Object::loadEffectTboFile";

}  // namespace

void loadTboHeader(Scene& scene, const System::IniFile::SectionRef& section, const std::wstring& name,
                   std::vector<std::wstring>& problems) {
    constexpr const char* place = "Edit::ProjectConvert::loadSceneFromTbo";
    scene.name = name.empty() ? Scene::getDefaultName(scene.id) : name;
    // Taken before the reads below overwrite them, since checkScenePixels needs the former size
    // next to the new one.
    const int32_t width = scene.width, height = scene.height;
    LoadReport::readSceneNumber(section, scene, "width", Scene::kMaxSize, scene.width, problems, place);
    LoadReport::readSceneNumber(section, scene, "height", Scene::kMaxSize, scene.height, problems, place);
    LoadReport::checkScenePixels(scene, "width/height", scene.width, scene.height, width, height, problems, place);
    LoadReport::readSceneNumber(section, scene, "rate", Scene::kMaxRate, scene.videoRate, problems, place);
    LoadReport::readSceneNumber(section, scene, "scale", Scene::kMaxRate, scene.videoScale, problems, place);
    const int32_t audioRate = section.findValue("audio_rate").toIntOr(48000);
    if (audioRate >= 1 && audioRate <= Scene::kMaxRate) {
        scene.audioRate = audioRate;
    } else {
        System::Log::warn(place, "invalid scene value. scene=%d %s=%d", scene.id, "audio_rate", audioRate);
        problems.push_back(L"scene " + std::to_wstring(scene.id) + L": audio_rate=" + std::to_wstring(audioRate));
        scene.audioRate = 48000;
    }
}

void loadEffectTboFile(Object& object, System::IniFile& file, const std::string& section) {
    System::IniFile::SectionRef head = file.getSection(section);
    // A missing "camera" key means on, while a missing "overlay" key means off.
    object.camera = head.findValue("camera").toIntOr(1) != 0;
    const bool overlay = head.findValue("overlay").toIntOr(0) != 0;
    // Without this check the loop would end at once and leave an object without effects.
    if (!file.hasSection(section + ".0")) throw System::makeException(kEffectPlace, "no effect defined.");
    for (int n = 0;; ++n) {
        System::IniFile::SectionRef in = file.getSection(section + "." + std::to_string(n));
        // Reading stops at the first gap: with "3.0", "3.1" and "3.3" the last one is not read.
        if (!in.exists()) break;
        Effect::EffectDefine& define = Effect::EffectService::current().findLegacyEffect(getTboEffectName(in));
        // A filter as first effect has nothing of its own to work on. It is refused unless the
        // object is marked as overlay or the filter is a camera one.
        if (n == 0 && !overlay && define.getKind() == Effect::kKindFilter && define.getMedia() != Effect::kMediaCamera)
            throw System::makeException(kEffectPlace, "filter object not support");
        EffectManager::EffectPtr effect = object.setEffectByDefine(define);
        effect->loadTboSectionParameter(Effect::readIniSection(in));
        // Run for each effect as it is added, so its number items fit the sections of the object.
        EffectManager::setNumberItemsSection(effect->items, object.sectionCount());
    }
}

std::shared_ptr<Object> loadObjectTboFile(Scene& scene, System::IniFile& file, const std::string& section,
                                          GroupNumbering& groups) {
    System::IniFile::SectionRef values = file.getSection(section);
    const int32_t layer = values.getValue("layer").toInt();
    const int32_t start = values.getValue("start").toInt();
    const int32_t end = values.getValue("end").toInt();
    // Layers count from 1 in the file, so the highest one accepted is kMaxLayer + 1.
    if (layer < 1 || layer - 1 > LayerObjectManager::kMaxLayer)
        throw System::makeException(kObjectPlace, "invalid layer number.");
    // Counted from 1: the smallest number has no frame before it.
    if (end < start || start == INT32_MIN) throw System::makeException(kObjectPlace, "invalid frame number list.");
    // Layer 1 with frames 1 to 30 becomes layer 0 with frames 0 to 29.
    std::shared_ptr<Object> object = scene.createEmptyObject(layer - 1, start - 1, end - 1);
    try {
        // Number 0 or a missing key means no group. The first object with a number makes the
        // group, and later ones with the same number join it through the caller's map.
        if (int32_t number = values.findValue("group").toIntOr(0)) {
            auto& group = groups[number];
            if (!group) group = std::make_shared<Group>();
            Group::setGroup(*object, group);
        }
        loadEffectTboFile(*object, file, section);
    } catch (...) {
        // The object entered the scene before its effects were read, so it has to leave again or a
        // half-loaded one would remain.
        scene.removeObjectNow(object);
        throw;
    }
    return object;
}

void loadSceneFromTbo(Scene& scene, const std::wstring& path) {
    System::IniFile file;
    file.loadFile(path, false, true);
    System::IniFile::SectionRef head = file.getSection("tobrin");
    if (!head.exists()) throw System::makeException("Edit::ProjectConvert::loadSceneFromTbo", "tobrin section not found");
    LoadReport::Problems problems;
    loadTboHeader(scene, head, System::FileName::getBaseName(System::FileName::expanded(path)), problems);

    GroupNumbering groups;
    // The object that a chained one continues. It stays the same after a successful join, so with
    // objects 1 and 2 both chained, both end up in object 0.
    std::shared_ptr<Object> previous;
    for (int n = 0;; ++n) {
        const std::string name = std::to_string(n);
        if (!file.hasSection(name)) break;
        try {
            std::shared_ptr<Object> object = loadObjectTboFile(scene, file, name, groups);
            if (file.getSection(name).findValue("chain").toIntOr(0) == 0 || !previous) {
                previous = object;
            } else if (object->joinInto(*previous)) {
                // The previous object now covers this one, which leaves the scene.
                LayerObjectList& list = scene.layerAt(object->layer);
                // Marks the list while object->layer is still valid; the -1 below takes the object
                // out.
                list.needsPurge = 1;
                if (object->controlsLayers) list.needsControlIndex = 1;
                object->layer = -1;
            } else {
                // Could not be joined, so it stays an object of its own and later chained ones are
                // tried against it.
                previous = object;
            }
        } catch (const std::exception& e) {
            System::Log::warn("Edit::ProjectConvert::loadSceneFromTbo", "failed to load object [%s]\n%s", name.c_str(),
                              e.what());
            // The previous object is kept, so a chained object after a failed one is tried against
            // the last that loaded.
            problems.push_back(L"[" + System::fromUtf8(name) + L"] " + System::fromAnsi(e.what()));
        }
    }
    // Done once for all objects, after the joins have marked their lists.
    scene.refreshObjectList();
    LoadReport::report(problems);
}

}  // namespace Edit::ProjectConvert
