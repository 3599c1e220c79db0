/*
 * Sets up a scene from the project defaults, copies one scene into another and maintains the
 * object selection. Selecting goes through selectObject, which keeps an object's selected flag and
 * its entry in selection.objects in step, and unselectObject takes both back. The find methods and
 * anyTargetObject read that list to tell which other objects an operation concerns. The frame
 * range is stored apart from the object selection.
 */
#include "project/Scene.h"

#include <algorithm>
#include <unordered_map>

#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "core/TranslateService.h"
#include "effect/EffectBase.h"
#include "project/FrameRate.h"
#include "project/Group.h"
#include "project/Object.h"

namespace Edit {
namespace {

// Falls back to the given text when translation is inactive or its service does not exist.
std::wstring translated(const wchar_t* text) {
    auto* service = System::Singleton<Translate::TranslateService>::instance();
    return Translate::active && service ? service->translate(text, L"Name") : text;
}

}  // namespace

std::vector<int32_t> parseIntList(std::string_view text) {
    std::vector<int32_t> list;
    for (const std::string& entry : System::splitComma(text)) {
        int32_t v = 0;
        // Entries read before the bad one are kept: "16,x,8" gives {16}.
        if (!System::parseInt(entry, v)) break;
        list.push_back(v);
    }
    return list;
}

std::string formatIntList(const std::vector<int32_t>& list) {
    std::string text;
    // The comma goes before each entry but the first, so {16, -16} becomes "16,-16" and an empty
    // list an empty string.
    for (size_t i = 0; i < list.size(); ++i) text += (i ? "," : "") + std::to_string(list[i]);
    return text;
}

Scene::Scene(int32_t id, int32_t displayOrder) : name(getDefaultName(id)), id(id), displayOrder(displayOrder) {
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    // Without a settings service the scene keeps the initial values given in the class, such as
    // 1920 x 1080 at 30/1.
    if (!settings) return;
    const auto& d = settings->projectDefaults();
    videoRate = d.videoRate;
    videoScale = d.videoScale;
    width = d.width;
    height = d.height;
    audioRate = d.audioRate;
    tempoBpm = d.tempoBeatPerMinute;
    tempoBeat = d.tempoBeatTime;
    tempoOffset = d.tempoOffsetTime;
    // The defaults hold the grid lists as text. The parsed list replaces the initial {16, -16}
    // even when parsing yields no numbers.
    gridX = parseIntList(System::toUtf8(d.gridX));
    gridY = parseIntList(System::toUtf8(d.gridY));
    gridWidth = d.gridWidth;
    gridHeight = d.gridHeight;
    gridStep = d.gridStep;
    gridRange = d.gridRange;
}

Scene::~Scene() = default;

std::wstring Scene::getDefaultName(int32_t id) {
    // The number is appended after translation, so only the word itself is looked up; id 3 gives
    // "Scene3" when untranslated.
    return id == 0 ? translated(L"Root") : translated(L"Scene") + std::to_wstring(id);
}

std::wstring Scene::getInformationText() const {
    wchar_t time[16];
    // Frames count from 0, so the length is lastFrame + 1, widened first so that the addition
    // cannot overflow. With lastFrame 1799 at 30/1 this is 1800 * 1 / 30 = 60 seconds. A rate of
    // zero or less shows as zero time instead of dividing by it.
    const double seconds = videoRate > 0 ? double(int64_t(lastFrame) + 1) * videoScale / videoRate : 0.0;
    System::formatTimeSeconds(time, seconds);
    return System::formatText(L"%s\nTotalTime: %s\n", name.c_str(), time) +
           System::formatText(L"Video: %d x %d / %sfps\n", width, height,
                              System::formatDouble(getFrameRateValue(videoRate, videoScale)).c_str()) +
           System::formatText(L"Audio: %skhz\n", System::formatDouble(audioRate / 1000.0).c_str());
}

// The name, id, display order, selection, focus, frame range, undo history and playback state are
// not assigned here, so this scene keeps its own identity and history.
void Scene::copyFrom(const Scene& other) {
    videoRate = other.videoRate;
    videoScale = other.videoScale;
    width = other.width;
    height = other.height;
    background = other.background;
    audioRate = other.audioRate;
    outputFile = other.outputFile;
    outputWidth = other.outputWidth;
    outputHeight = other.outputHeight;
    outputAudio = other.outputAudio;
    cursorFrame = other.cursorFrame;
    cursorLayer = other.cursorLayer;
    tempoBpm = other.tempoBpm;
    tempoBeat = other.tempoBeat;
    tempoOffset = other.tempoOffset;
    gridX = other.gridX;
    gridY = other.gridY;
    gridWidth = other.gridWidth;
    gridHeight = other.gridHeight;
    gridStep = other.gridStep;
    gridRange = other.gridRange;
    cameraView = other.cameraView;
    displayFrame = other.displayFrame;
    displayLayer = other.displayLayer;
    zoom = other.zoom;

    // Maps each source group to its counterpart in this scene. It lives outside the layer loop
    // because the members of a group may lie on different layers and must still end up in one new
    // group, never in the source's.
    std::unordered_map<const Group*, std::shared_ptr<Group>> groups;
    for (int32_t i = 0; i <= other.lastLayer; ++i) {
        const LayerObjectList& source = other.getLayerObjectList(i);
        for (const auto& object : source.objects) {
            std::shared_ptr<Object> copy = createEmptyObject(i, object->start, object->end);
            object->copyTo(*copy);
            // Set after copyTo, so the copy names the layer it was created on whatever copyTo
            // wrote.
            copy->layer = i;
            if (object->group) {
                // The lookup inserts a null entry for a group met for the first time. As group is
                // a reference into the map, the new Group is stored there and later members find
                // it.
                auto& group = groups[object->group.get()];
                if (!group) group = std::make_shared<Group>();
                Group::setGroup(*copy, group);
            }
        }
        layerAt(i).layer->copySettings(*source.layer);
    }
    refreshObjectList();
}

// Does nothing for an object on a locked layer or one already selected; the latter keeps
// selection.objects free of duplicates. Callers therefore cannot assume that the object is
// selected afterwards.
void Scene::selectObject(const std::shared_ptr<Object>& object) {
    if (object->selected || getLayerObjectList(object->layer).layer->lock) return;
    if (object->controlsLayers) selection.controlsLayers = 1;
    selection.maxLayer = std::max(selection.maxLayer, object->layer);
    // The clicked object stands in as target only while nothing is selected, so a real selection
    // replaces it.
    selection.clickObject = nullptr;
    object->selected = 1;
    selection.objects.push_back(object);
}

// True means that the object was not selected on entry, not that it is now: selectObject may still
// have refused it because of a locked layer.
bool Scene::selectObjectWithGroup(const std::shared_ptr<Object>& object) {
    if (object->selected) return false;
    if (!object->group) {
        selectObject(object);
        return true;
    }
    // Each member passes selectObject's own checks, so members on locked layers stay out and those
    // already selected are not added twice.
    for (const auto& member : object->group->getObjectList(*this)) selectObject(member);
    return true;
}

void Scene::unselectObject(const std::shared_ptr<Object>& object) {
    if (!object->selected) return;
    selection.clickObject = nullptr;
    object->selected = 0;
    std::erase(selection.objects, object);
}

// The selection takes precedence, and the clicked object is asked only when the selection is
// empty. With neither, or with a clicked object whose layer is negative, the answer is false
// without a call to the predicate.
bool Scene::anyTargetObject(const std::function<bool(const Object&)>& predicate) const {
    if (selection.objects.empty())
        return selection.clickObject && selection.clickObject->layer >= 0 && predicate(*selection.clickObject);
    return std::any_of(selection.objects.begin(), selection.objects.end(),
                       [&](const std::shared_ptr<Object>& o) { return predicate(*o); });
}

// Matches by position as well as name. If effect is at index 2 of object, another selected object
// counts only when its own effect at index 2 has the same name; the same effect at index 1 is not
// found. An effect that does not belong to object gives an empty list.
std::vector<Scene::ObjectEffect> Scene::findSameEffectsIf(const Object& object,
                                                          const Effect::EffectBase* effect) const {
    std::vector<ObjectEffect> found;
    const int32_t k = object.findEffectIndex([&](const auto& e) { return e.get() == effect; });
    if (k < 0) return found;
    for (const auto& other : selection.objects) {
        if (other.get() == &object || size_t(k) >= other->effects.size()) continue;
        const auto& candidate = other->effects[size_t(k)];
        if (candidate->name == effect->name) found.emplace_back(other, candidate);
    }
    return found;
}

std::vector<std::shared_ptr<Effect::EffectBase>> Scene::findSameEffects(const Object& object,
                                                                         const Effect::EffectBase* effect) const {
    std::vector<std::shared_ptr<Effect::EffectBase>> found;
    for (auto& [other, candidate] : findSameEffectsIf(object, effect)) found.push_back(candidate);
    return found;
}

// With 10 to 50 stored and lastFrame 99, (20, -1) gives 20 to 50, while (60, -1) gives 60 to 99
// because 50 lies before it. Likewise (-1, 5) gives 0 to 5.
bool Scene::setFrameRange(int32_t start, int32_t end) {
    if (start >= 0 && end < 0) end = frameRangeEnd >= start ? frameRangeEnd : lastFrame;
    else if (start < 0 && end >= 0) start = frameRangeStart >= 0 && frameRangeStart <= end ? frameRangeStart : 0;
    // Filling in an end can itself reverse the pair: start 120 with lastFrame 99 becomes 99 to
    // 120.
    if (start >= 0 && end >= 0 && start > end) std::swap(start, end);
    // Compared after the missing side is filled in, so repeating (20, -1) reports no change.
    if (start == frameRangeStart && end == frameRangeEnd) return false;
    frameRangeStart = start, frameRangeEnd = end;
    return true;
}

// The name of the first effect decides the kind, so objects without effects never match. The
// effect half of each returned pair is null and must not be dereferenced.
std::vector<Scene::ObjectEffect> Scene::findSameKindObjects(const Object& object) const {
    std::vector<ObjectEffect> found;
    if (object.effects.empty()) return found;
    for (const auto& other : selection.objects)
        if (other.get() != &object && !other->effects.empty() && other->effects[0]->name == object.effects[0]->name)
            found.emplace_back(other, nullptr);
    return found;
}

}  // namespace Edit
