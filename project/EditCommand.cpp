/*
 * Creates, deletes, splits, copies, pastes and groups timeline objects, and empties the caches. A
 * command that changes objects settles its targets, opens a section, records undo steps beside its
 * changes and closes the section. Existing objects are recorded before they change or leave the
 * scene, new ones once they exist. Copying only fills the clipboard list in the edit service,
 * which pasting later reads; pasting and duplicating share one final step.
 */
#include "project/EditCommand.h"

#include <algorithm>

#include "core/Dialog.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "effect/EffectItem.h"
#include "effect/EffectService.h"
#include "effect/EffectBase.h"
#include "project/EditCommandFrame.h"
#include "project/EditService.h"
#include "project/Group.h"
#include "project/Object.h"
#include "project/ObjectList.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "project/SceneDialog.h"

namespace Edit::EditCommand {
namespace {

constexpr const char* kPlace = "Edit::EditCommand::";

std::string place(const char* name) { return std::string(kPlace) + name; }

// The layer offset from `from` on at which every copy fits at its own frames.
int32_t findFreeLayerOffset(const ObjectList& list, const Scene& scene, int32_t from) {
    int32_t offset = from;
    // The body is empty: the loop relies on a failed test moving offset on by itself before the
    // next try.
    while (!list.canPlaceAtLayer(scene, offset)) {
    }
    return offset;
}

// Takes distances, not positions: each object moves by the same offsets, so the layout within the
// list is kept. Callers must have found offsets that fit beforehand.
void pasteList(ObjectList& list, int32_t layerOffset, int32_t frameOffset) {
    CommandSection section(kObjectLists | kObjectChanged | kTimeControl);
    list.pasteToScene(section, layerOffset, frameOffset, false);
    section.close();
}

}  // namespace

void createObject(const std::wstring& effectName, int32_t layer, int32_t frame, const CreateCallback& callback) {
    System::Log::infoW(place("createObject").c_str(), L"create object [%s] layer=%d frame=%d", effectName.c_str(),
                       layer, frame);
    CommandSection section(kObjectLists | kObjectChanged | kTimeControl);
    Scene& scene = *section.scene;
    // The length shrinks as the timeline is zoomed in: a zoom of 10000 gives 80 frames. The lower
    // limit of 1 prevents a division by zero and caps the length at 800000.
    const int32_t length = 800000 / std::max(scene.zoom.get(), 1);
    // Held in 64 bits so that a frame near the 32-bit limit does not overflow in the sum;
    // checkedFrame takes the fitted values back to 32 bits.
    int64_t s = frame, e = int64_t(frame) + length;
    scene.fitNewObjectSpan(layer, s, e);
    ObjectPtr object = scene.createObject(effectName, layer, checkedFrame(s, "Edit::EditCommand::createObject"),
                                          checkedFrame(e, "Edit::EditCommand::createObject"));
    // Recorded before the initialiser runs, so a failing one takes the new object back out.
    section.undo.pushObjectCreate(object);
    // Runs while the section is still open, so what the initialiser changes belongs to the same
    // step as the creation.
    if (callback) callback(object, section);
    setFocus(section, object);
    section.close();
}

bool createObjectFromFile(const std::wstring& path, int32_t neighbourSceneId) {
    auto* registry = System::Singleton<Effect::EffectService>::instance();
    // Without the effect service the name stays empty, which ends in the same error as an
    // unsupported file.
    const std::wstring input = registry ? registry->getInputEffectName(path) : std::wstring();
    auto unsupported = [] {
        Dialog::postError(L"このファイルには対応していません");
        return false;
    };
    if (input.empty()) return unsupported();
    EditService& edit = editService();
    // These values stand for SVG files, which are not probed. The audio rate follows the current
    // scene unless the file brings its own.
    int32_t width = 256, height = 256, rate = 1, scale = 1, audioRate = edit.currentScene->audioRate;
    if (System::FileName::getExtension(path) != L"svg") {
        const Effect::EffectService::MediaProbe media = Effect::EffectService::probeMedia(path);
        if (!media.opened) return unsupported();
        // A file without usable video, such as a sound file, gets a 32 by 32 scene at rate 1/1.
        // All four video values must be positive, or none of them is taken.
        width = height = 32;
        if (media.hasVideo && media.width > 0 && media.height > 0 && media.videoRate > 0 && media.videoScale > 0)
            width = media.width, height = media.height, rate = media.videoRate, scale = media.videoScale;
        if (media.hasAudio && media.audioRate > 0) audioRate = media.audioRate;
    }
    const size_t slash = path.rfind(L'\\');
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    // Only the last extension goes: "clip.01.mp4" becomes "clip.01".
    if (const size_t dot = name.rfind(L'.'); dot != std::wstring::npos) name.resize(dot);
    if (!edit.createScene(name, width, height, rate, scale, audioRate, {0, 0, 0, 0}, neighbourSceneId)) return false;
    // Must follow createScene, because createObject is given no scene and works on the one its
    // section opens with. Capturing path by reference is enough, since the callback runs before
    // createObject returns.
    createObject(input, 0, 0, [&path](const ObjectPtr& object, UpdateSection&) {
        for (const auto& item : object->effects.front()->items)
            if (item->getFilePath()) {  // the first item that holds a file
                item->setFilePath(path);
                break;
            }
    });
    return true;
}

void deleteObject() {
    std::vector<ObjectPtr> targets = targetObjects();
    if (targets.empty()) return;
    System::Log::info(place("deleteObject").c_str(), "delete object num=%d", int(targets.size()));
    CommandSection section(kObjectLists | kTimeControl | kObjectChanged);
    for (const auto& object : targets) {
        section.undo.pushObjectDelete(object);
        removeFromScene(*section.scene, *object);
    }
    // The removed objects were usually the selected ones, so the selection must not go on holding
    // them.
    clearSelection(*section.scene);
    section.close();
}

void splitObject(int32_t frame) {
    std::vector<ObjectPtr> targets = targetObjects();
    if (targets.empty()) return;
    System::Log::info(place("splitObject").c_str(), "split object num=%d frame=%d", int(targets.size()), frame);
    CommandSection section(kObjectLists | kObjectChanged | kTimeControl);
    // Each side has its own map from old groups to new ones. Pieces that came from one group stay
    // grouped on their side, but left and right pieces no longer belong together.
    GroupRemap leftGroups, rightGroups;
    for (const auto& object : targets) {
        // End frames are inclusive and the given frame begins the right piece. An object from 10
        // to 20 can be split at 11 to 20; at 10 the left piece would have no frames.
        if (object->start >= frame || object->end < frame) continue;
        ObjectPtr left, right;
        if (!splitInto(section, object, frame, left, right)) continue;
        section.undo.pushObjectCreate(left);
        section.undo.pushObjectCreate(right);
        if (const Group* old = object->group.get()) {
            for (auto [part, remap] : {std::pair{left, &leftGroups}, std::pair{right, &rightGroups}}) {
                section.undo.pushObjectGroup(part);
                Group::setGroup(*part, remap->newGroupFor(old));
            }
        }
        // The original goes last, since both the split and the regrouping above read from it.
        section.undo.pushObjectDelete(object);
        removeFromScene(*section.scene, *object);
        // The focus moves on to the right piece, as the focused object has just left the scene.
        if (section.scene->focus == object) setFocus(section, right);
    }
    section.close();
}

void clearCache() {
    System::Log::info(place("clearCache").c_str(), "clear cache");
    // The caches wait for their pre-loads, and a pre-load of a scene's frames renders under the
    // model's read lock: they are emptied before the section takes the lock.
    if (const auto& clear = UpdateSection::renderHooks().clearMediaCaches) clear();
    UpdateSection section(editService());  // nothing to undo
    section.panelRebuild = section.colorWindow = section.textWindow = section.objectChanged = 1;
    section.timeControlWindow = 1;
    // Script files edited while the editor runs take effect here.
    if (auto* registry = System::Singleton<Effect::EffectService>::instance()) registry->registerScriptFiles();
    // The function is empty while no handlers are set, and calling it then would throw.
    if (const auto& handlers = clearCacheHandlers()) handlers(section);
    section.close();
}

std::function<void(UpdateSection&)>& clearCacheHandlers() {
    // Built on the first call, so it can be assigned at any point of start-up. Callers get a
    // reference and set the handlers through it.
    static std::function<void(UpdateSection&)> handlers;
    return handlers;
}

void copyObject() {
    std::vector<ObjectPtr> targets = targetObjects();
    if (targets.empty()) return;
    System::Log::info(place("copyObject").c_str(), "copy object num=%d", int(targets.size()));
    EditService& edit = editService();
    // A fresh list drops whatever was copied before, along with its ranges.
    edit.copiedObjectList = ObjectList();
    for (const auto& object : targets) edit.copiedObjectList.push(object);
    edit.copiedObjects = edit.copiedObjectList.objects;
}

void pasteObject(int32_t layer, int32_t frame) {
    EditService& edit = editService();
    ObjectList& list = edit.copiedObjectList;
    if (list.objects.empty()) return;
    System::Log::info(place("pasteObject").c_str(), "paste object num=%d", int(list.objects.size()));
    // The same list is measured again at every paste, so the ranges of the last one are cleared
    // first. A new list, as in duplicateObject, does not need this.
    list.layerRanges.clear();
    list.getRange();
    // The top layer and first frame of the copied block land on the given position. A block from
    // layer 2 and frame 100, pasted at layer 5 and frame 30, gets the offsets 3 and -70.
    const int32_t layerOffset = layer - list.minLayer;
    int32_t frameOffset = frame - list.minFrame;
    // The layers stay fixed here and only the frame offset can move, until the whole block fits.
    while (!list.canPlace(*edit.currentScene, layerOffset, frameOffset)) {
    }
    // Added in 64 bits and checked before the section opens, so a paste beyond the frame range
    // changes nothing.
    checkedFrame(int64_t(list.maxFrame) + frameOffset, "Edit::EditCommand::pasteObject");
    pasteList(list, layerOffset, frameOffset);
}

void pasteObject() {
    const Scene& scene = currentScene();
    pasteObject(scene.cursorLayer, scene.cursorFrame);
}

void duplicateObject() {
    std::vector<ObjectPtr> targets = targetObjects();
    if (targets.empty()) return;
    System::Log::info(place("duplicateObject").c_str(), "duplicate object num=%d", int(targets.size()));
    ObjectList list;
    for (const auto& object : targets) list.push(object);
    list.getRange();
    // Copies keep their frames and only change layers. For objects on a single layer the search
    // starts at 0, where the originals themselves are in the way, so it moves on from there.
    const int32_t offset = findFreeLayerOffset(list, currentScene(), list.maxLayer - list.minLayer);
    pasteList(list, offset, 0);
}

bool canSeparateAudioObject() {
    std::vector<ObjectPtr> targets = targetObjects();
    return targets.size() == 1 && canSeparateAudioObject(targets[0]);
}

bool canSeparateAudioObject(const ObjectPtr& object) {
    if (!object || object->layer < 0) return false;
    const auto& effects = object->effects;
    // The count is tested first because the first two effects are read; both must handle picture
    // and sound, and the first must be an input.
    return effects.size() >= 2 && effects[0]->kind == Effect::kKindInput && effects[0]->media == Effect::kMediaBoth &&
           effects[1]->media == Effect::kMediaBoth && effects[0]->getTrackCount(0) != 0;
}

void separateAudioObject() {
    std::vector<ObjectPtr> targets = targetObjects();
    if (targets.size() == 1) separateAudioObject(targets[0]);
}

void separateAudioObject(const ObjectPtr& object) {
    if (!canSeparateAudioObject(object)) return;
    System::Log::info(place("separateAudioObject").c_str(), "separate audio layer=%d", object->layer);
    CommandSection section(kObjectLists | kPanelRebuild | kColorWindow | kTextWindow | kObjectChanged | kTimeControl);
    section.target = object;
    Scene& scene = *section.scene;
    // At least one audio object is made, even when the count is zero.
    const int32_t tracks = std::max(object->effects[0]->getTrackCount(1), 1);
    for (int32_t track = 0; track < tracks; ++track) {
        // The search starts on the object's own layer, which the object itself occupies. With the
        // layers below free, an object on layer 2 puts its first track on layer 3 and the second
        // on 4, since each new object blocks its layer for the next.
        int32_t layer = object->layer;
        while (scene.getLayerObjectList(layer).findNearestObject(object->start, object->end)) ++layer;
        ObjectPtr audio = scene.createEmptyObject(layer, object->start, object->end);
        object->copyTo(*audio);
        // Set again after the copy so that the layer found above holds, whatever copyTo brought
        // along.
        audio->layer = layer;
        // Only needed to tell several tracks apart; a single one keeps the input as it was copied.
        if (tracks > 1) sendInputEvent(section, audio, Effect::ItemEvent::kSeparatedAudio, nullptr, track);
        section.undo.pushObjectCreate(audio);
        section.undo.pushObjectEffect(audio);
        audio->addEffectByName(L"音声再生");
        audio->setOutputEffectByInput();
    }
    // The source object is changed only after the loop, because every audio object is copied from
    // it while it still has its original effects.
    section.undo.pushObjectEffect(object);
    object->addEffectByName(L"標準描画");
    object->setOutputEffectByInput();
    section.close();
}

void renameObject(const ObjectPtr& object) {
    Dialog::InputStringDialog dialog;
    dialog.text = object->name;
    // An empty text is accepted and leaves the object without a name.
    dialog.required = false;
    if (!dialog.show(L"オブジェクト名を変更")) return;
    System::Log::info(place("renameObject").c_str(), "rename object layer=%d frame=%d", object->layer, object->start);
    // Opened only after the dialog has closed, so the model is not held while the user types.
    CommandSection section(kObjectChanged | kTimeControl);
    section.undo.pushObjectUpdate(object);
    object->name = dialog.text;
    section.close();
}

void setGroup() {
    // Uses the selection alone, without falling back to the focus object, since a group needs at
    // least two members.
    std::vector<ObjectPtr> selected = currentScene().selection.objects;
    if (selected.size() < 2) return;
    System::Log::info(place("setGroup").c_str(), "set group object num=%d", int(selected.size()));
    CommandSection section(0);
    auto group = std::make_shared<Group>();
    for (const auto& object : selected) {
        section.undo.pushObjectGroup(object);
        // All members share this one group object; a member of another group moves over to it.
        Group::setGroup(*object, group);
    }
    section.close();
}

void clearGroup() {
    std::vector<ObjectPtr> targets = targetObjects();
    System::Log::info(place("clearGroup").c_str(), "clear group object");
    CommandSection section(0);
    for (const auto& object : targets) {
        section.undo.pushObjectGroup(object);
        // A null group takes the object out of the one it was in.
        Group::setGroup(*object, nullptr);
    }
    section.close();
}

}  // namespace Edit::EditCommand
