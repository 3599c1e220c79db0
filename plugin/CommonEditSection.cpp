/*
 * Gives plug-ins a table of plain functions through which they read and change the open scene, the
 * project's stored plug-in data and the host's registries. An edit starts in run or runInside,
 * which fills the shared call state, hands the section table to the plug-in's callback and clears
 * the state again. In between, object handles are looked up in the scene before use, and changes
 * are recorded for undo and flagged on the update section. A call from another thread is
 * registered as a request and sent to the user-interface thread, where processEditCommand serves
 * it. The project data functions depend on a key that must be set beforehand.
 */
#include "plugin/CommonEditSection.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <set>

#include "core/Dialog.h"
#include "core/Exception.h"
#include "core/File.h"
#include "core/FileName.h"
#include "core/IniFile.h"
#include "core/Log.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "effect/EffectBase.h"
#include "effect/EffectDefine.h"
#include "effect/EffectItem.h"
#include "effect/EffectService.h"
#include "plugin/CommonPluginService.h"
#include "plugin/FilterPluginService.h"
#include "plugin/InputService.h"
#include "plugin/OutputService.h"
#include "plugin/ScriptModuleService.h"
#include "plugin/TimelineView.h"
#include "plugin/PluginDll.h"
#include "project/EditCommandFrame.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/ObjectList.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"

namespace Plugin::CommonEditSection {
namespace {

using ObjectPtr = std::shared_ptr<Edit::Object>;

// The state of the edit call that runs now (user-interface thread only).
struct CallState {
    // Null outside an edit call. The functions below test it, directly or through live, before
    // they touch the scene.
    Edit::UpdateSection* section = nullptr;
    Undo::UndoService* undo = nullptr;
    // Addresses are only compared, never read through, so the list keeps nothing alive. It empties
    // with the rest of the state when the edit call ends.
    std::vector<const void*> recorded;  // objects and effects already recorded for undo
    // The plug-in gets a pointer into this string, so the answer holds until the next
    // get_object_item_value or the end of the edit call, whichever comes first.
    std::string text;                   // the last text handed out by get_object_item_value
    std::wstring name;                  // the last text handed out by get_object_name
    std::string alias;                  // the last text handed out by get_object_alias
};
// Set and cleared by runInside alone. The edit functions take no context argument, so this is how
// they find the section and the undo service.
CallState state;
// 16 MiB, the limit both for alias text coming from a plug-in and for the alias file read back for
// one.
constexpr size_t kMaxAliasText = 16 << 20;
// The section table's first member points here. It is filled once when an edit call starts, so a
// plug-in that moves the cursor or changes the grid still reads the starting values from it;
// get_edit_info fetches fresh ones.
EDIT_INFO info{};
// Chooses whose data the functions in Project work on. It outlives the edit call and stays until
// setProjectDataKey is called again.
std::string projectKey;
std::string paramText;
// Owns the text behind the pointer returned by get_project_file_path.
std::wstring projectPath;

// The host boundary with the empty answer of the function's type as fallback.
template <class F>
auto boundary(F&& f) {
    using R = std::invoke_result_t<F&>;
    // A void function has no value to fall back on, and R() could not be passed as an argument, so
    // the two cases need separate calls.
    if constexpr (std::is_void_v<R>) hostBoundary(std::forward<F>(f));
    else return hostBoundary(std::forward<F>(f), R());
}

Edit::EditService* editService() { return System::Singleton<Edit::EditService>::instance(); }

// A missing output service counts as not exporting.
bool exporting() {
    auto* output = System::Singleton<OutputService>::instance();
    return output && output->isExporting();
}

// The object behind a handle when it lies on a layer of the open section's scene; a handle that
// names no live object is never read through.
ObjectPtr live(OBJECT_HANDLE handle) {
    // The handle is only compared with the addresses of objects in the scene, so a stale one
    // simply finds no match. The search walks the layers one by one and returns a shared pointer,
    // which keeps the object alive while the caller works on it.
    if (!handle || !state.section || !state.section->scene) return {};
    Edit::Scene& scene = *state.section->scene;
    // A match whose own layer number disagrees with the list it was found in is treated as no
    // object, so callers can rely on object->layer.
    for (int32_t l = 0; l < scene.layerCount(); ++l)
        for (const auto& object : scene.getLayerObjectList(l).objects)
            if (object.get() == handle) return object->layer == l ? object : ObjectPtr();
    return {};
}

std::string readWholeFile(const std::wstring& path) {
    System::File file;
    file.open(path, System::File::Read);
    LARGE_INTEGER size{};
    // The size is checked before the string is allocated, so an oversized file costs no memory.
    if (!GetFileSizeEx(file.handle(), &size) || size.QuadPart > LONGLONG(kMaxAliasText))
        throw System::makeException("Plugin::CommonEditSection::get_object_alias", "alias too long");
    std::string bytes(size_t(size.QuadPart), '\0');
    if (!bytes.empty()) file.readBlock(bytes.data(), bytes.size());
    return bytes;
}

// Raises the flags of a changed object: lists rebuilt, windows refreshed, listeners told.
void changed(Edit::UpdateSection& section, const ObjectPtr& object, bool values = false) {
    // The target is the object of the latest change and is null after a deletion. Callers pass
    // values as true when an item's value changed, so that the panel's values are flagged too.
    section.objectLists = section.objectChanged = section.timeControlWindow = 1;
    if (values) section.panelValues = 1;
    section.target = object;
}

// True the first time a call records this object or effect.
bool firstRecord(const void* what) {
    // Keeps one undo record per object or effect in an edit call: ten value changes to the same
    // effect push its state once, before the first of them. Call it just ahead of the change,
    // because a true answer obliges the caller to push the record.
    if (std::find(state.recorded.begin(), state.recorded.end(), what) != state.recorded.end()) return false;
    state.recorded.push_back(what);
    return true;
}

void fillInfo(EDIT_INFO& out, const Edit::Scene& scene) {
    // Clearing first leaves the shown frame and layer counts at 0 when there is no timeline to
    // ask.
    out = {};
    out.width = scene.width, out.height = scene.height;
    out.rate = scene.videoRate, out.scale = scene.videoScale, out.sample_rate = scene.audioRate;
    out.frame = scene.cursorFrame, out.layer = scene.cursorLayer;
    out.frame_max = scene.lastFrame, out.layer_max = scene.lastLayer;
    out.display_frame_start = scene.displayFrame, out.display_layer_start = scene.displayLayer;
    if (TimelineView* timeline = timelineView())
        out.display_frame_num = timeline->shownFrameCount(), out.display_layer_num = timeline->shownLayerCount();
    out.select_range_start = scene.frameRangeStart, out.select_range_end = scene.frameRangeEnd;
    out.grid_bpm_tempo = scene.tempoBpm, out.grid_bpm_beat = scene.tempoBeat, out.grid_bpm_offset = scene.tempoOffset;
    out.scene_id = scene.id;
}

// A text of plug-in memory or an empty one (host functions run inside the plug-in's guard).
std::wstring text(const wchar_t* t) { return t ? copyPluginText(t, 65536) : std::wstring(); }

// "name:n" counts n down across the effects of that name; a number that does not parse is 0
// and leaves the whole text as the name.
std::pair<std::wstring, int> effectCounter(const std::wstring& effect) {
    // The last colon counts, so "a:b:3" gives the name "a:b" and the number 3, while "a:b" stays
    // whole with 0.
    const size_t colon = effect.rfind(L':');
    if (colon == std::wstring::npos) return {effect, 0};
    const std::wstring digits = effect.substr(colon + 1);
    // Nine digits at most keep std::stoi in range: 999999999 fits in an int, whereas a ten-digit
    // number may not and would throw.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), iswdigit) || digits.size() > 9) return {effect, 0};
    return {effect.substr(0, colon), std::stoi(digits)};
}

// The effect and settable item the counter reaches, or nulls.
std::pair<Edit::EffectManager::EffectPtr, Effect::EffectItem*> findItem(const Edit::Object& object, const std::wstring& effect,
                                                                 const std::wstring& item) {
    // The number counts matches of effect name and item name together. With "Blur:1", the first
    // "Blur" that has the item turns n from 1 to 0 and the second one is returned; a "Blur"
    // without that item is not counted.
    auto [name, n] = effectCounter(effect);
    for (const auto& e : object.effects) {
        if (name != e->name) continue;
        // The countdown stands last in the condition, so n drops only for an item that passed the
        // name and type tests. Items of type 199 and above cannot be reached this way.
        for (Effect::EffectItem* i : e->items)
            if (i->name == item && i->type < 199 && n-- == 0) return {e, i};
    }
    return {nullptr, nullptr};
}

// Where a new object of `length` frames (default length when not positive) goes.
std::pair<int32_t, int32_t> newSpan(Edit::Scene& scene, int layer, int frame, int length) {
    // Works out the first and last frame, both inclusive, and throws when the place is invalid or
    // taken. Nothing has been created at that point, so the caller has nothing to undo.
    const char* place = "Plugin::CommonEditSection::create_object";
    if (layer < 0 || layer > Edit::LayerObjectManager::kMaxLayer || frame < 0)
        throw System::makeException(place, "invalid layer or frame");
    // Held in 64 bits so that a large frame plus a large length cannot overflow before the range
    // is checked.
    int64_t start = frame, end;
    if (length >= 1) {
        // The end frame belongs to the object: frame 10 with length 5 covers 10 to 14.
        end = int64_t(frame) + length - 1;
    } else {
        // The default span shrinks as the zoom value grows: at zoom 10000 it is 800000 / 10000 =
        // 80, so frame 0 gives an end of 80. Raising the zoom to at least 1 prevents a division by
        // zero. Only this default span goes through fitNewObjectSpan; a requested length is taken
        // as it is.
        end = int64_t(frame) + 800000 / std::max(scene.zoom.get(), 1);
        scene.fitNewObjectSpan(layer, start, end);
    }
    // A layer past the current count has no object list yet, so nothing can overlap there and the
    // lookup must be skipped.
    if (layer < scene.layerCount() && scene.getLayerObjectList(layer).findNearestObject(int32_t(start), int32_t(std::min<int64_t>(end, INT32_MAX))))
        throw System::makeException(place, "object overlap");
    return {Edit::EditCommand::checkedFrame(start, place), Edit::EditCommand::checkedFrame(end, place)};
}

// Shared by create_object and create_object_from_media_file. Callers must have checked
// state.section, which is used here without a test. The failure text is a format with one %s for
// the exception's message.
OBJECT_HANDLE createWith(const std::wstring& effect, int layer, int frame, int length, const std::wstring& file,
                         const char* place, const char* failure) {
    // Exceptions end here as a log line and a null handle, so a plug-in sees a refused creation as
    // an empty answer.
    try {
        Edit::Scene& scene = *state.section->scene;
        auto [start, end] = newSpan(scene, layer, frame, length);
        ObjectPtr object = scene.createObject(effect, layer, start, end);
        if (!file.empty())
            for (const auto& e : object->effects)
                for (Effect::EffectItem* item : e->items)
                    if (item->type == 14 || item->type == 16 || item->type == 21) {
                        // Only the first item of a matching type receives the path. The goto
                        // leaves both loops at once, so later items of these types keep their
                        // defaults.
                        item->fromString(System::toUtf8(file));
                        goto done;
                    }
    done:
        state.undo->pushObjectCreate(object);
        changed(*state.section, object);
        // Later calls in the same section (another creation, find_object) see it in its place.
        scene.refreshObjectList();
        // The handle is the object's bare address and owns nothing. Later functions recognise it
        // by finding the same address in the scene again.
        return object.get();
    } catch (const std::exception& e) {
        System::Log::warn(place, failure, e.what());
        return nullptr;
    }
}

// The edit section's functions. Each works only inside an edit call; a call from anywhere else
// (a plug-in that kept the pointer) gets the empty answer.
namespace Section {

// Accepts two kinds of text: one with an "Object" section makes a single object, and anything else
// is read as a list of objects. The answer is the new object, or the first one pasted from a list.
OBJECT_HANDLE create_object_from_alias(const char* alias, int layer, int frame, int length) {
    return boundary([&]() -> OBJECT_HANDLE {
        const char* place = "Plugin::CommonEditSection::create_object_from_alias";
        if (!state.section) return nullptr;
        try {
            std::string text;
            // A null alias leaves the text empty. The length test inside the loop also stops the
            // scan of plug-in memory when no terminator turns up within the limit.
            for (size_t n = 0; alias && alias[n]; ++n) {
                if (n >= kMaxAliasText) throw System::makeException(place, "alias too long");
                text += alias[n];
            }
            if (layer < 0 || layer > Edit::LayerObjectManager::kMaxLayer || frame < 0)
                throw System::makeException(place, "invalid layer or frame");
            System::IniFile file;
            file.loadMemory(text);
            Edit::Scene& scene = *state.section->scene;
            if (file.getSection("Object").exists()) {
                // The end frame is inclusive, as in newSpan: frame 100 with length 30 ends at 129.
                // Without a length the span again follows the zoom.
                const int64_t end = length > 0 ? int64_t(frame) + length - 1
                                               : int64_t(frame) + 800000 / std::max(scene.zoom.get(), 1);
                ObjectPtr object = scene.loadObjectAliasFile(file, layer, frame, Edit::EditCommand::checkedFrame(end, place), false);
                state.undo->pushObjectCreate(object);
                changed(*state.section, object);
                scene.refreshObjectList();
                return object.get();
            }
            std::unique_ptr<Edit::ObjectList> list = Edit::ObjectList::loadFromIni(file);
            // An empty list has no first object to return and no range to place, so the call ends
            // before anything changes.
            if (list->objects.empty()) return nullptr;
            list->getRange();
            // Offsets shift the whole list and keep its inner spacing. A list starting at layer 2,
            // frame 30 that is wanted at layer 5, frame 100 moves by 3 layers and 70 frames.
            const int32_t layerOffset = layer - list->minLayer;
            int32_t frameOffset = frame - list->minFrame;
            // Without a length the list moves on to the first free place; with one it must fit where asked.
            if (length > 0 && !list->canPlace(scene, layerOffset, frameOffset)) return nullptr;
            // The body is empty because canPlace itself moves frameOffset on when the place is
            // taken. For a list, length only selects between this search and a fixed place; the
            // objects keep their own lengths.
            while (!list->canPlace(scene, layerOffset, frameOffset)) {
            }
            // Called only for its check on the last frame after the shift. It has to come before
            // the paste, while the scene is still unchanged.
            Edit::EditCommand::checkedFrame(int64_t(list->maxFrame) + frameOffset, place);
            ObjectPtr first = list->pasteToScene(*state.section, layerOffset, frameOffset, false);
            changed(*state.section, first);
            return first.get();
        } catch (const std::exception& e) {
            System::Log::warn(place, "create object alias failed (%s)", e.what());
            return nullptr;
        }
    });
}

// The object as an alias file, through the temporary file the host writes it to.
const char* get_object_alias(OBJECT_HANDLE handle) {
    return boundary([&]() -> const char* {
        ObjectPtr object = live(handle);
        if (!object) return nullptr;
        // The path is the same for each call, so the file is deleted on success and on failure
        // alike.
        const std::wstring path = System::FileName::expanded(L"%AppData%\\alias.tmp");
        try {
            {
                // The inner block ends the writer's life before the file is opened for reading.
                System::IniFile::Save out(path);
                out.writeSection("Object");
                object->saveFrameList(out);
                object->saveIniFile(out);
                object->saveEffectIniFile(out, "Object");
                out.commit();
            }
            state.alias = readWholeFile(path);
            DeleteFileW(path.c_str());
            // The text belongs to the call state, so the plug-in must copy it before it asks for
            // another alias or leaves the edit call.
            return state.alias.c_str();
        } catch (const std::exception& e) {
            DeleteFileW(path.c_str());
            System::Log::warn("Plugin::CommonEditSection::get_object_alias", "%s", e.what());
            return nullptr;
        }
    });
}

OBJECT_HANDLE find_object(int layer, int frame) {
    return boundary([&]() -> OBJECT_HANDLE {
        // The layer must be below the scene's current count, since getLayerObjectList is indexed
        // with it directly.
        if (!state.section || layer < 0 || layer >= state.section->scene->layerCount()) return nullptr;
        return state.section->scene->getLayerObjectList(layer).lowerBoundObject(frame).get();
    });
}

// The name is compared whole. A "name:n" counter is not split off here, unlike in the item
// functions.
int count_object_effect(OBJECT_HANDLE handle, const wchar_t* effect) {
    return boundary([&] {
        ObjectPtr object = live(handle);
        if (!object) return 0;
        const std::wstring name = text(effect);
        return int(std::count_if(object->effects.begin(), object->effects.end(), [&](const auto& e) { return name == e->name; }));
    });
}

OBJECT_LAYER_FRAME get_object_layer_frame(OBJECT_HANDLE handle) {
    // Calls hostBoundary directly because the usual empty answer would be all zeros, which reads
    // as layer 0, frame 0. A layer of -1 cannot be mistaken for a real place.
    return hostBoundary([&] {
        ObjectPtr object = live(handle);
        if (!object) {
            System::Log::warn("Plugin::CommonEditSection::get_object_layer_frame", "invalid object handle");
            return OBJECT_LAYER_FRAME{-1, -1, 0};
        }
        return OBJECT_LAYER_FRAME{object->layer, object->start, object->end};
    }, OBJECT_LAYER_FRAME{-1, -1, 0});
}

const char* get_object_item_value(OBJECT_HANDLE handle, const wchar_t* effect, const wchar_t* item) {
    return boundary([&]() -> const char* {
        ObjectPtr object = live(handle);
        if (!object) return nullptr;
        auto [owner, found] = findItem(*object, text(effect), text(item));
        if (!found) return nullptr;
        state.text = found->toString();
        return state.text.c_str();
    });
}

// Returns false when the object, effect or item is not found, and then leaves the scene and the
// undo record alone.
bool set_object_item_value(OBJECT_HANDLE handle, const wchar_t* effect, const wchar_t* item, const char* value) {
    return boundary([&] {
        ObjectPtr object = live(handle);
        if (!object) return false;
        auto [owner, found] = findItem(*object, text(effect), text(item));
        if (!found) return false;
        std::string bytes;
        // A null value becomes an empty text, and a text longer than 65536 bytes is cut there.
        for (size_t n = 0; value && value[n] && n < 65536; ++n) bytes += value[n];
        auto& section = *state.section;
        changed(section, object, true);
        // Must come before fromString, so that the undo record holds the old value. The whole
        // effect is recorded, so further items changed on it in this call need no record of their
        // own.
        if (firstRecord(owner.get())) state.undo->pushEffectUpdate(owner);
        found->fromString(bytes);
        // The effect is told only after the item holds its new value.
        owner->notifyItemChange(section, object, owner, *found);
        return true;
    });
}

bool move_object(OBJECT_HANDLE handle, int layer, int frame) {
    return boundary([&] {
        ObjectPtr object = live(handle);
        if (!object || layer < 0 || frame < 0 || layer > Edit::LayerObjectManager::kMaxLayer) return false;
        // The length stays the same: an object from 10 to 24 moved to frame 100 ends at 100 + 14 =
        // 114. The sum is made in 64 bits so that the next line can refuse an end beyond the
        // 32-bit range.
        const int64_t last = int64_t(frame) + (object->end - object->start);
        if (last > INT32_MAX) return false;
        Edit::Scene& scene = *state.section->scene;
        // A layer beyond the current count is empty, so no collision is possible. The object
        // itself is ignored in the test, which lets it shift by less than its own length on the
        // same layer.
        if (layer < scene.layerCount())
            for (const auto& other : scene.getLayerObjectList(layer).getObjectsInRange(frame, int32_t(last)))
                if (other != object) return false;
        auto& section = *state.section;
        changed(section, object);
        // Recorded after the last check that can refuse the move and before the layer or frames
        // change.
        if (firstRecord(object.get())) state.undo->pushObjectUpdate(object);
        if (object->layer != layer) scene.setObjectLayer(object, layer);
        object->start = frame;
        object->end = int32_t(last);
        scene.markObjectChanged(*object);
        // Brings the object lists up to date, so that later calls in this section search and test
        // overlaps with the new position.
        scene.refreshObjectList();
        return true;
    });
}

void delete_object(OBJECT_HANDLE handle) {
    boundary([&] {
        ObjectPtr object = live(handle);
        if (!object) return;
        auto& section = *state.section;
        // No target is passed, because the object is about to leave the scene.
        changed(section, nullptr);
        // The deletion is recorded while the object is still in place. The local shared pointer
        // keeps it alive until the function ends.
        state.undo->pushObjectDelete(object);
        // The focus has to go first, or the scene would keep pointing at an object it no longer
        // contains.
        if (section.scene->focus == object) Edit::EditCommand::setFocus(section, nullptr);
        Edit::EditCommand::removeFromScene(*section.scene, *object);
        // Later calls in the same section (find_object) must no longer see it.
        section.scene->refreshObjectList();
    });
}

OBJECT_HANDLE get_focus_object() {
    // The focus is looked up through live as well, so an object that is no longer on a layer of
    // the scene gives null.
    return boundary([]() -> OBJECT_HANDLE { return state.section ? live(state.section->scene->focus.get()).get() : nullptr; });
}

void set_focus_object(OBJECT_HANDLE handle) {
    boundary([&] {
        // A null or unknown handle changes nothing, so this function cannot be used to clear the
        // focus.
        if (ObjectPtr object = live(handle)) Edit::EditCommand::setFocus(*state.section, object);
    });
}

PROJECT_FILE* get_project_file(EDIT_HANDLE* handle) {
    return boundary([&]() -> PROJECT_FILE* {
        auto* service = CommonPluginService::current();
        if (!service || !handle) return nullptr;
        // Only handles the host made carry their plug-in.
        CommonPlugin* plugin = service->editHandleOwner(handle);
        if (!plugin) return nullptr;
        // The same function table is handed to each plug-in, and only the key tells their data
        // apart. Fetching the project file for another plug-in therefore switches the data that
        // tables handed out earlier work on.
        setProjectDataKey(plugin->name);
        return projectFile();
    });
}

OBJECT_HANDLE get_selected_object(int index) {
    return boundary([&]() -> OBJECT_HANDLE {
        if (!state.section) return nullptr;
        const auto& list = state.section->scene->selection.objects;
        return index < 0 || size_t(index) >= list.size() ? nullptr : list[size_t(index)].get();
    });
}

int get_selected_object_num() {
    return boundary([] { return state.section ? int(state.section->scene->selection.objects.size()) : 0; });
}

// Writes a layer and frame the timeline found into plug-in memory.
bool answerLayerFrame(bool inside, int32_t layer, int32_t frame, int* outLayer, int* outFrame) {
    // Either pointer may be null. The values are written even when the point lies outside, so the
    // plug-in has to look at the return value.
    if (outLayer) *outLayer = layer;
    if (outFrame) *outFrame = frame;
    return inside;
}

bool get_mouse_layer_frame(int* layer, int* frame) {
    return boundary([&] {
        TimelineView* timeline = timelineView();
        int32_t l = 0, f = 0;
        if (!state.section || !timeline) return false;
        const bool inside = timeline->mouseLayerFrame(l, f);
        return answerLayerFrame(inside, l, f, layer, frame);
    });
}

bool pos_to_layer_frame(int x, int y, int* layer, int* frame) {
    return boundary([&] {
        TimelineView* timeline = timelineView();
        int32_t l = 0, f = 0;
        if (!state.section || !timeline) return false;
        const bool inside = timeline->screenLayerFrame(x, y, l, f);
        return answerLayerFrame(inside, l, f, layer, frame);
    });
}

bool is_support_media_file(const wchar_t* file, bool strict) {
    return boundary([&] {
        auto* registry = System::Singleton<Effect::EffectService>::instance();
        const std::wstring path = text(file);
        if (!registry || path.empty()) return false;
        // The strict answer needs an input effect to be found for the path; the loose one only
        // asks whether the path counts as an input file.
        return strict ? !registry->getInputEffectName(path).empty() : registry->isInputFile(path);
    });
}

bool get_media_info(const wchar_t* file, MEDIA_INFO* out, int size) {
    return boundary([&] {
        auto* input = System::Singleton<InputService>::instance();
        const auto media = input && out ? input->getMediaFile(text(file)) : nullptr;
        if (!media) return false;
        const bool video = media->flag & kInputVideo, audio = media->flag & kInputAudio;
        MEDIA_INFO m{};
        // A stream that is present counts as at least one track, even when its track count is 0.
        m.video_track_num = video ? std::max(media->videoTrackCount, 1) : 0;
        m.audio_track_num = audio ? std::max(media->audioTrackCount, 1) : 0;
        // A media file with fewer than two frames adds no time of its own, so a still picture
        // reports a length of 0 unless it has sound.
        if (video) m.width = media->width, m.height = media->height;
        // The longer of the pictures and the sound: a sound file's length comes from its samples.
        if (video && media->frameCount >= 2 && media->rate > 0)
            m.total_time = double(media->frameCount) * media->scale / media->rate;
        // For example, 300 frames at rate 30000 and scale 1001 last 10.01 seconds; with 528000
        // samples at 48000 Hz the sound lasts 11, and 11 is reported.
        if (audio && media->sampleRate > 0)
            m.total_time = std::max(m.total_time, double(media->audioSampleCount) / media->sampleRate);
        // The plug-in passes the size of its own MEDIA_INFO. A shorter struct receives just its
        // leading fields, so nothing is written past its end.
        std::memcpy(out, &m, std::min<unsigned>(unsigned(size), sizeof m));
        return true;
    });
}

OBJECT_HANDLE create_object_from_media_file(const wchar_t* file, int layer, int frame, int length) {
    return boundary([&]() -> OBJECT_HANDLE {
        auto* registry = System::Singleton<Effect::EffectService>::instance();
        const std::wstring path = text(file);
        if (!state.section || !registry || path.empty()) return nullptr;
        // The registry names the input effect for the file. createWith then makes an object of
        // that effect and puts the path into its file item.
        const std::wstring input = registry->getInputEffectName(path);
        if (input.empty()) return nullptr;
        return createWith(input, layer, frame, length, path, "Plugin::CommonEditSection::create_object_from_media_file",
                          "create media file object failed (%s)");
    });
}

OBJECT_HANDLE create_object(const wchar_t* effect, int layer, int frame, int length) {
    return boundary([&]() -> OBJECT_HANDLE {
        if (!state.section) return nullptr;
        return createWith(text(effect), layer, frame, length, {}, "Plugin::CommonEditSection::create_object",
                          "create object failed (%s)");
    });
}

void set_cursor_layer_frame(int layer, int frame) {
    boundary([&] {
        if (!state.section) return;
        Edit::Scene& scene = *state.section->scene;
        // The upper bound is kept at 0 or more because std::clamp needs its limits in order, and a
        // scene without layers would give -1.
        scene.cursorLayer = std::clamp(layer, 0, std::max(scene.layerCount() - 1, 0));
        scene.cursorFrame = std::clamp(frame, 0, scene.lastFrame);
        state.section->cursorFrameChanged = state.section->cursorLayerChanged = 1;
    });
}

void set_display_layer_frame(int layer, int frame) {
    boundary([&] {
        if (!state.section) return;
        // With a timeline the view does the scrolling itself; without one the position goes
        // straight into the scene.
        if (TimelineView* timeline = timelineView()) {
            timeline->scrollTo(std::max(layer, 0), std::max(frame, 0));
            return;
        }
        state.section->scene->displayLayer = std::clamp(layer, 0, Edit::LayerObjectManager::kMaxLayer);
        state.section->scene->displayFrame = std::max(frame, 0);
    });
}

void set_select_range(int start, int end) {
    boundary([&] {
        if (!state.section) return;
        if (TimelineView* timeline = timelineView()) {
            timeline->selectFrameRange(start, end);
            return;
        }
        state.section->scene->setFrameRange(start, end);
    });
}

void set_grid_bpm(float tempo, int beat, float offset) {
    boundary([&] {
        if (!state.section) return;
        state.section->scene->tempoBpm = tempo;
        state.section->scene->tempoBeat = beat;
        state.section->scene->tempoOffset = offset;
        // New scenes take the tempo grid from the "Edit" settings.
        if (auto* settings = System::Singleton<Setting::SettingService>::instance()) {
            Setting::SettingService::ProjectDefaults& defaults = settings->projectDefaults();
            defaults.tempoBeatPerMinute = tempo;
            defaults.tempoBeatTime = beat;
            defaults.tempoOffsetTime = offset;
        }
        if (TimelineView* timeline = timelineView()) timeline->repaintAll();
    });
}

const wchar_t* get_object_name(OBJECT_HANDLE handle) {
    return boundary([&]() -> const wchar_t* {
        ObjectPtr object = live(handle);
        // An object without a name and an invalid handle both answer null, so a plug-in cannot
        // tell the two apart here.
        if (!object || object->name.empty()) return nullptr;
        state.name = object->name;
        return state.name.c_str();
    });
}

void set_object_name(OBJECT_HANDLE handle, const wchar_t* name) {
    boundary([&] {
        ObjectPtr object = live(handle);
        if (!object) return;
        // Shares its record with move_object: moving and then renaming one object in the same call
        // pushes its state once, before the move.
        if (firstRecord(object.get())) state.undo->pushObjectUpdate(object);
        changed(*state.section, object);
        object->name = text(name);
    });
}

}  // namespace Section

// The entries are matched by position, so their order must follow the members of EDIT_SECTION.
// Several neighbours have the same signature, such as set_cursor_layer_frame,
// set_display_layer_frame and set_select_range, and swapping those would still compile.
EDIT_SECTION sectionTable{&info,
                          Section::create_object_from_alias,
                          Section::find_object,
                          Section::count_object_effect,
                          Section::get_object_layer_frame,
                          Section::get_object_alias,
                          Section::get_object_item_value,
                          Section::set_object_item_value,
                          Section::move_object,
                          Section::delete_object,
                          Section::get_focus_object,
                          Section::set_focus_object,
                          Section::get_project_file,
                          Section::get_selected_object,
                          Section::get_selected_object_num,
                          Section::get_mouse_layer_frame,
                          Section::pos_to_layer_frame,
                          Section::is_support_media_file,
                          Section::get_media_info,
                          Section::create_object_from_media_file,
                          Section::create_object,
                          Section::set_cursor_layer_frame,
                          Section::set_display_layer_frame,
                          Section::set_select_range,
                          Section::set_grid_bpm,
                          Section::get_object_name,
                          Section::set_object_name};

// The project data of the current key.
namespace Project {

// Readers pass false, so looking up a parameter does not leave an empty entry in the project for a
// plug-in that never stored anything.
Edit::Project::PluginEntries* entries(bool create) {
    auto* edit = editService();
    if (!edit) return nullptr;
    auto& data = edit->project.pluginData;
    auto it = data.find(projectKey);
    if (it != data.end()) return &it->second;
    return create ? &data[projectKey] : nullptr;
}

// Copies at most 4096 bytes and turns null into an empty text. set_param_string uses it for values
// too, so they are cut at the same length.
std::string key(const char* k) {
    std::string out;
    for (size_t n = 0; k && k[n] && n < 4096; ++n) out += k[n];
    return out;
}

const char* get_param_string(const char* k) {
    return boundary([&]() -> const char* {
        auto* map = entries(false);
        if (!map) return nullptr;
        auto it = map->find(key(k));
        // Points into the stored entry itself, so it holds only until that parameter is set again
        // or the parameters are cleared.
        return it == map->end() ? nullptr : it->second.c_str();
    });
}

void set_param_string(const char* k, const char* value) {
    boundary([&] {
        if (auto* map = entries(true)) (*map)[key(k)] = key(value);
    });
}

bool get_param_binary(const char* k, void* data, int size) {
    return boundary([&] {
        auto* map = entries(false);
        if (!map || size < 0 || !data) return false;
        auto it = map->find(key(k));
        // Binary data is stored as two hex digits per byte, and the size must match exactly: a
        // 4-byte read needs an entry of 8 characters. A plug-in whose struct has changed size gets
        // false and not a partial read.
        if (it == map->end() || it->second.size() != size_t(size) * 2) return false;
        auto* bytes = static_cast<unsigned char*>(data);
        for (int i = 0; i < size; ++i) {
            const char pair[3] = {it->second[size_t(i) * 2], it->second[size_t(i) * 2 + 1], 0};
            if (!isxdigit(static_cast<unsigned char>(pair[0]))) {
                System::Log::warn("Plugin::CommonPlugin::getParamBinary", "invalid hex format");
                return false;
            }
            bytes[i] = static_cast<unsigned char>(strtoul(pair, nullptr, 16));
        }
        return true;
    });
}

void set_param_binary(const char* k, const void* data, int size) {
    boundary([&] {
        // The limit of 4096 bytes gives up to 8192 hex characters. That text is stored directly
        // and not through key, which would cut it in half.
        if (size < 0 || size > 4096) throw System::makeException("Plugin::CommonPlugin::setParamBinary", "invalid binary size");
        std::string hex;
        char pair[3];
        for (int i = 0; i < size; ++i) {
            // The fixed width matters to the reader, which finds byte i at character 2 * i: the
            // value 10 must become "0a", not "a".
            std::snprintf(pair, sizeof pair, "%02x", static_cast<const unsigned char*>(data)[i]);
            hex += pair;
        }
        if (auto* map = entries(true)) (*map)[key(k)] = hex;
    });
}

void clear_params() {
    boundary([] {
        if (auto* edit = editService()) edit->project.pluginData.erase(projectKey);
    });
}

const wchar_t* get_project_file_path() {
    return boundary([]() -> const wchar_t* {
        auto* edit = editService();
        // Copied so that the pointer stays good until the next call, even if the project's path
        // changes. Without an edit service the answer is an empty text and not null.
        projectPath = edit ? edit->project.path : std::wstring();
        return projectPath.c_str();
    });
}

// Filled by position, like the section table, so the order must follow PROJECT_FILE.
PROJECT_FILE table{get_param_string, set_param_string, get_param_binary, set_param_binary, clear_params, get_project_file_path};

}  // namespace Project

// The edit handle's functions.
namespace Handle {

// An edit call a plug-in thread hands to the user-interface thread; only requests that are
// waiting here are served, so a stray message cannot make the host call a random address.
struct Request {
    // Either func is set, or paramFunc together with param; the command that is sent tells
    // processEditCommand which pair to use.
    EditCallback func = nullptr;
    void* param = nullptr;
    EditParamCallback paramFunc = nullptr;
    // Stays false unless the edit call ran to its end, so a request that was refused or failed
    // reports false to the waiting thread.
    bool done = false;
};
// Guards the set of waiting requests. It must not be held while a command is being sent or a
// callback runs.
std::mutex requestMutex;
std::set<Request*> requests;

bool onUserInterfaceThread() {
    HWND window = Event::EventService::commandWindow();
    // Without a command window there is no thread to send to, so the caller is treated as the
    // right one and the edit runs directly.
    return !window || GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
}

bool send(Request& request, int command) {
    // Refused during an export, and also when this thread holds a read section, because it would
    // then go on holding that section while it waits for the edit.
    if (exporting() || Edit::ReadSection::heldByThisThread()) return false;
    {
        // The lock ends with this block. Holding it across sendCommand would deadlock, since
        // processEditCommand takes the same mutex on the user-interface thread before the command
        // can return.
        std::lock_guard lock(requestMutex);
        requests.insert(&request);
    }
    // Has to wait until the command is handled: the request lives on the calling thread's stack,
    // and its result is read right afterwards.
    Event::EventService::sendCommand(command, LPARAM(&request));
    std::lock_guard lock(requestMutex);
    requests.erase(&request);
    return request.done;
}

bool call_edit_section(EditCallback func) {
    if (!func) return false;
    auto* service = CommonPluginService::current();
    if (!service) return false;
    // On the user-interface thread the edit runs at once and never enters the request set, so the
    // tests in send do not apply to it.
    if (onUserInterfaceThread()) return boundary([&] { return service->callEditSection(func); });
    Request request{func};
    return send(request, Event::EventService::kCommandPluginEdit);
}

bool call_edit_section_param(void* param, EditParamCallback func) {
    if (!func) return false;
    auto* service = CommonPluginService::current();
    if (!service) return false;
    if (onUserInterfaceThread()) return boundary([&] { return service->callEditSection(param, func); });
    Request request{nullptr, param, func};
    return send(request, Event::EventService::kCommandPluginEditParam);
}

void get_edit_info(EDIT_INFO* out, int size) {
    boundary([&] {
        if (!out) return;
        EDIT_INFO filled{};
        if (state.section && onUserInterfaceThread()) {
            fillInfo(filled, *state.section->scene);  // inside an edit call: the open section's scene
        } else if (auto* edit = editService()) {
            // Outside an edit call the scene is read under a read section, so this also works from
            // a plug-in's own thread. Without a scene the answer stays all zeros.
            Edit::ReadSection read(*edit);
            if (read.scene) fillInfo(filled, *read.scene);
        }
        // As in get_media_info, a plug-in with a shorter EDIT_INFO gets only the part it has room
        // for.
        std::memcpy(out, &filled, std::min<unsigned>(unsigned(size), sizeof filled));
    });
}

void restart_host_app() { Event::EventService::postCommand(Event::EventService::kCommandRestart, 0); }

// The scene changes are the control effects filed under "シーンチェンジ": the built-in one and
// those of script files.
bool isSceneChange(const Effect::EffectBase& effect) {
    // The category may be null, which wcscmp cannot take, so it is tested first.
    return effect.kind == Effect::kKindControl && effect.category && std::wcscmp(effect.category, L"シーンチェンジ") == 0;
}

void enum_effect_name(void* param, void (*func)(void*, const wchar_t*, int, int)) {
    boundary([&] {
        auto* registry = System::Singleton<Effect::EffectService>::instance();
        if (!registry || !func) return;
        // Looked up once from the callback's address, so that the guarded calls in the loop can
        // name the plug-in's module.
        const std::wstring module = CommonPluginService::callbackModuleName(reinterpret_cast<const void*>(func));
        for (Effect::EffectDefine* define : registry->getEffectDefineList()) {
            const auto& effect = *define->templateEffect;
            // Type 1 is a filter, 2 an input and 3 a scene change. Effects of other kinds get 0
            // and are not reported.
            const int type = effect.kind == Effect::kKindFilter  ? 1
                             : effect.kind == Effect::kKindInput ? 2
                             : isSceneChange(effect)             ? 3
                                                                 : 0;
            if (!type) continue;
            // Bit 1 stands for video and bit 2 for audio, and 4 is added for a filter with
            // filterObject set. Such a filter for both media reports 1 + 2 + 4 = 7, while an
            // effect with neither medium is skipped.
            int flag = (effect.media & Effect::kMediaVideo ? 1 : 0) | (effect.media & Effect::kMediaAudio ? 2 : 0);
            if (!flag) continue;
            if (type == 1 && effect.filterObject) flag |= 4;
            callPluginProc([&] { func(param, effect.name, type, flag); }, "enum_effect_name_callback",
                           "Plugin::CommonEditSection::enum_effect_name", module.c_str());
        }
    });
}

void enum_module_info(void* param, void (*func)(void*, MODULE_INFO*)) {
    boundary([&] {
        if (!func) return;
        auto report = [&](int type, const std::wstring& name, const std::wstring& information) {
            // The struct only borrows the two texts and lives for this one callback, so a plug-in
            // has to copy what it wants to keep.
            MODULE_INFO m{type, name.c_str(), information.c_str()};
            callPluginProc([&] { func(param, &m); }, "enum_module_info_callback",
                           "Plugin::CommonEditSection::enum_module_info", L"");
        };
        // Input rows without information text are left out; the other groups are reported in full.
        // The number given to report is the module type, and script files bring their own.
        if (auto* inputs = System::Singleton<InputService>::instance())
            for (const auto& row : inputs->getInformationList())
                if (!row.information.empty()) report(6, row.name, row.information);
        if (auto* outputs = System::Singleton<OutputService>::instance())
            for (const auto& row : outputs->getInformationList()) report(7, row.name, row.information);
        if (auto* filters = System::Singleton<FilterPluginService>::instance())
            for (const auto& row : filters->getInformationList()) report(8, row.name, row.information);
        if (auto* modules = System::Singleton<ScriptModuleService>::instance())
            for (const auto& row : modules->getModuleInfoList()) report(5, row.name, row.information);
        if (auto* service = CommonPluginService::current())
            for (const auto& row : service->getInformationList()) report(9, row.name, row.information);
        if (auto* registry = System::Singleton<Effect::EffectService>::instance())
            for (const auto& row : registry->getScriptFileList()) report(row.kind, row.name, row.information);
    });
}

HWND get_host_app_window() { return Event::EventService::commandWindow(); }

}  // namespace Handle

}  // namespace

bool running() { return state.section != nullptr; }

bool runInside(Edit::UpdateSection& section, const std::function<void(EDIT_SECTION*)>& call) {
    auto* undo = System::Singleton<Undo::UndoService>::instance();
    // Edit calls do not nest, as there is only one call state. A callback that asks for another
    // edit gets false, and its own section stays untouched.
    if (state.section || !undo || !section.scene) return false;
    // Opens the undo step on this section before the callback can push any record into it.
    undo->begin(section);
    state = {};
    state.section = &section;
    state.undo = undo;
    fillInfo(info, *section.scene);
    // Clears the state in a destructor, so that it also happens when the callback throws.
    // Otherwise running would stay true and later edit calls would be refused.
    struct Reset {
        ~Reset() { state = {}; }
    } reset;
    call(&sectionTable);
    return true;
}

bool run(const std::function<void(EDIT_SECTION*)>& call) {
    // The tests come before the command section is opened, so a refused call leaves the project
    // alone.
    if (state.section || !editService() || !System::Singleton<Undo::UndoService>::instance()) return false;
    Edit::EditCommand::CommandSection section(Edit::EditCommand::kObjectLists);
    // The section closes before a fault passes on.
    runInside(section, call);
    section.close();
    return true;
}

PROJECT_FILE* projectFile() { return &Project::table; }

// Has to run before the plug-in uses its project file, since those functions read and write under
// whatever key is set at that moment.
void setProjectDataKey(const std::wstring& pluginName) { projectKey = System::toUtf8(pluginName); }

void fillEditHandle(EDIT_HANDLE& handle, void* plugin) {
    // The order must follow EDIT_HANDLE. The last member carries the owning plug-in along with the
    // functions.
    handle = {Handle::call_edit_section, Handle::call_edit_section_param, Handle::get_edit_info,
              Handle::restart_host_app, Handle::enum_effect_name, Handle::enum_module_info,
              Handle::get_host_app_window, plugin};
}

void processEditCommand(LPARAM value, bool withParam) {
    auto* request = reinterpret_cast<Handle::Request*>(value);
    {
        // Only the address is looked up before the request is known to be waiting. The lock is
        // released before the callback runs, so other threads can register theirs meanwhile; the
        // request stays valid because its sender is still waiting.
        std::lock_guard lock(Handle::requestMutex);
        if (!Handle::requests.count(request)) {
            System::Log::warn("Plugin::CommonEditSection::processEditCommand", "unknown edit request.");
            return;
        }
    }
    auto* service = CommonPluginService::current();
    // Tested again here because an export may have begun after the sender made its own check. The
    // sender then finds done still false.
    if (!service || exporting()) return;
    // A fault does not unwind into the waiting thread's message: it is shown on this thread.
    try {
        request->done = withParam ? service->callEditSection(request->param, request->paramFunc)
                                  : service->callEditSection(request->func);
    } catch (...) {
        Dialog::postException(std::current_exception());
    }
}

}  // namespace Plugin::CommonEditSection
