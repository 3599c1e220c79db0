// Section boundaries, object and section lengths, the effects and flags of objects, the lock
// and hide of the cursor layer and the cursor moves by time and by section.
#include <windows.h>

#include <algorithm>

#include "core/Log.h"
#include "core/Singleton.h"
#include "effect/EffectBase.h"
#include "project/EditCommand.h"
#include "project/EditCommandFrame.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "project/FrameLengthDialog.h"

namespace Edit::EditCommand {
namespace {

constexpr uint32_t kSectionFlags = kPanelRebuild | kColorWindow | kTextWindow | kObjectChanged | kTimeControl;
constexpr uint32_t kLengthFlags = kObjectChanged | kObjectLists | kPanelSection | kTimeControl;
constexpr uint32_t kFlagFlags = kPanelValues | kTimeControl | kColorWindow | kObjectChanged;

void addSectionAt(CommandSection& section, const ObjectPtr& object, int32_t frame) {
    section.undo.pushObjectSection(object);
    Object::ValueMap values = Object::getItemValuesAtFrame(section.scene.get(), object, frame, false);
    object->insertSectionPoint(frame, &values);
}

// The frame count of the length dialog, at least 1; false when cancelled.
bool askLength(const wchar_t* title, int32_t shown, int32_t& length) {
    const Scene& scene = currentScene();
    Dialog::FrameLengthDialog dialog;
    dialog.frames = shown;
    dialog.videoRate = scene.videoRate;
    dialog.videoScale = scene.videoScale;
    if (!dialog.show(title)) return false;
    length = std::max(dialog.frames, 1);
    return true;
}

bool controlKeyDown() { return GetKeyState(VK_CONTROL) < 0; }

// All targets when Ctrl is held on one of them, else the clicked object alone.
std::vector<ObjectPtr> clickTargets(const ObjectPtr& clicked) {
    std::vector<ObjectPtr> targets = targetObjects();
    if (controlKeyDown() && std::find(targets.begin(), targets.end(), clicked) != targets.end()) return targets;
    return {clicked};
}

void toggleLayerFlag(uint8_t Layer::*flag) {
    Scene& scene = currentScene();
    if (scene.layerCount() == 0) return;
    const int32_t index = std::clamp(scene.cursorLayer, 0, scene.layerCount() - 1);
    CommandSection section(kTimeControl | kObjectChanged | kLayerChanged);
    const auto& layer = scene.layerAt(index).layer;
    section.undo.pushLayerUpdate(layer);
    (*layer).*flag = !((*layer).*flag);
    section.close();
}

}  // namespace

void createSection(const ObjectPtr& object, int32_t frame) {
    System::Log::info("Edit::EditCommand::createSection", "create section layer=%d frame=%d", object->layer, frame);
    CommandSection section(kSectionFlags);
    section.target = object;
    addSectionAt(section, object, frame);
    section.close();
}

void createSection(int32_t frame) {
    std::vector<ObjectPtr> targets = targetObjects();
    if (targets.empty()) return;
    System::Log::info("Edit::EditCommand::createSection", "create section frame=%d num=%d", frame, int(targets.size()));
    CommandSection section(kSectionFlags);
    for (const auto& object : targets)
        if (object->start <= frame && frame <= object->end && object->canAddSectionAtFrame(frame))
            addSectionAt(section, object, frame);
    section.close();
}

void deleteSection(const ObjectPtr& object, int32_t boundary) {
    System::Log::info("Edit::EditCommand::deleteSection", "delete section layer=%d frame=%d section=%d", object->layer,
                      object->start, boundary);
    CommandSection section(kSectionFlags);
    section.target = object;
    if (boundary >= 1 && boundary <= int32_t(object->sections.size())) {
        section.undo.pushObjectSection(object);
        object->removeSectionPoint(boundary);
    }
    section.close();
}

void deleteSection(int32_t frame) {
    std::vector<ObjectPtr> targets = targetObjects();
    if (targets.empty()) return;
    System::Log::info("Edit::EditCommand::deleteSection", "delete section frame=%d num=%d", frame, int(targets.size()));
    CommandSection section(kSectionFlags);
    for (const auto& object : targets) {
        const int32_t i = object->findSectionIndex(frame);
        if (i > 0 && object->start + object->sections[size_t(i - 1)] == frame) {
            section.undo.pushObjectSection(object);
            object->removeSectionPoint(i);
        }
    }
    section.close();
}

void changeObjectLength() {
    std::vector<ObjectPtr> targets = targetObjects();
    if (targets.empty()) return;
    int32_t length = 0;
    const Object& first = *targets.front();
    if (!askLength(L"オブジェクトの長さを変更", first.end - first.start + 1, length)) return;
    System::Log::info("Edit::EditCommand::changeObjectLength", "change object length num=%d length=%d",
                      int(targets.size()), length);
    CommandSection section(kLengthFlags);
    for (const auto& object : targets) {
        checkedFrame(int64_t(object->start) + length - 1, "Edit::EditCommand::changeObjectLength");
        section.undo.pushObjectUpdate(object);
        section.scene->changeObjectLength(*object, length);
    }
    section.close();
}

void changeSectionLength(const ObjectPtr& object, int32_t index) {
    if (index < 0 || index > int32_t(object->sections.size())) return;
    const int32_t b = object->pointFrame(index);
    const int32_t c = object->pointFrame(index + 1);
    int32_t length = 0;
    if (!askLength(L"区間の長さを変更", c - b, length)) return;
    checkedFrame(int64_t(object->end) + length - (c - b), "Edit::EditCommand::changeSectionLength");
    System::Log::info("Edit::EditCommand::changeSectionLength", "change section length section=%d length=%d", index,
                      length);
    CommandSection section(kLengthFlags);
    section.undo.pushObjectUpdate(object);
    section.scene->changeSectionLength(*object, index, length);
    section.close();
}

void setEffect(const ObjectPtr& object, const std::wstring& name, const Effect::EffectBase* reference, bool replace) {
    System::Log::infoW("Edit::EditCommand::setEffect", L"set effect [%s] layer=%d frame=%d", name.c_str(),
                       object->layer, object->start);
    CommandSection section(kSectionFlags);
    section.target = object;
    std::vector<Scene::ObjectEffect> targets{{object, nullptr}};
    if (reference) {
        for (auto& pair : section.scene->findSameEffectsIf(*object, reference)) targets.push_back(pair);
    } else {
        for (auto& pair : section.scene->findSameKindObjects(*object)) targets.push_back(pair);
    }
    for (auto& [target, twin] : targets) {
        const Effect::EffectBase* at = target == object ? reference : twin.get();
        section.undo.pushObjectEffect(target);
        target->addEffectByName(name, at);
        if (replace && at) target->removeEffect(at);
        target->setOutputEffectByInput();
    }
    section.close();
}

void removeEffect(const ObjectPtr& object, const std::shared_ptr<Effect::EffectBase>& effect) {
    System::Log::infoW("Edit::EditCommand::removeEffect", L"remove effect [%s] layer=%d frame=%d", effect->name,
                       object->layer, object->start);
    CommandSection section(kSectionFlags);
    section.target = object;
    section.undo.pushObjectEffect(object);
    object->removeEffect(effect.get());
    section.close();
}

void setEnableObject(const std::vector<ObjectPtr>& objects, bool enable) {
    if (objects.empty()) return;
    System::Log::info("Edit::EditCommand::setEnableObject", "set enable effect num=%d enable=%d", int(objects.size()),
                      int(enable));
    CommandSection section(kFlagFlags);
    for (const auto& object : objects) {
        if (object->effects.empty()) continue;
        const bool filtersOnly = object->effects[0]->kind == Effect::kKindFilter;
        for (const auto& effect : object->effects) {
            section.undo.pushEffectUpdate(effect);
            effect->disable = !enable;
            if (!filtersOnly) break;
        }
    }
    section.close();
}

void setEnableClickObject(const ObjectPtr& clicked, bool enable) { setEnableObject(clickTargets(clicked), enable); }

void setLockObject(const std::vector<ObjectPtr>& objects, bool lock) {
    if (objects.empty()) return;
    System::Log::info("Edit::EditCommand::setLockObject", "set lock effect num=%d lock=%d", int(objects.size()),
                      int(lock));
    CommandSection section(kFlagFlags);
    for (const auto& object : objects)
        for (const auto& effect : object->effects) {
            section.undo.pushEffectUpdate(effect);
            effect->displayLock = lock;
        }
    section.close();
}

void setLockClickObject(const ObjectPtr& clicked, bool lock) { setLockObject(clickTargets(clicked), lock); }

void toggleLayerLock() { toggleLayerFlag(&Layer::lock); }

void toggleLayerLock(const std::shared_ptr<Layer>& layer) {
    if (!layer || layer->index < 0) return;
    System::Log::info("Edit::EditCommand::toggleLayerLock", "toggle layer lock layer=%d", layer->index);
    CommandSection section(kTimeControl | kObjectChanged | kLayerChanged);
    section.undo.pushLayerUpdate(layer);
    layer->lock = !layer->lock;
    section.close();
}
void toggleLayerHide() { toggleLayerFlag(&Layer::hide); }

void moveCursorToTime() {
    EditService& edit = editService();
    int32_t frame = 0;
    Dialog::FrameLengthDialog dialog;
    dialog.frames = edit.currentScene->cursorFrame;
    dialog.videoRate = edit.currentScene->videoRate;
    dialog.videoScale = edit.currentScene->videoScale;
    if (!dialog.show(L"指定時間に移動")) return;
    frame = dialog.frames;
    edit.setCursorFrame(frame);
}

void moveCursorNextSection() {
    EditService& edit = editService();
    const Scene& scene = *edit.currentScene;
    if (!scene.focus) return;
    const Object& f = *scene.focus;
    const int32_t c = scene.cursorFrame;
    int32_t target = f.start;
    if (c >= f.start) {
        const int32_t i = f.findSectionIndex(c);
        target = i < int32_t(f.sections.size()) ? f.start + f.sections[size_t(i)] : f.end;
    }
    if (target != c) edit.setCursorFrame(target);
}

void moveCursorPrevSection() {
    EditService& edit = editService();
    const Scene& scene = *edit.currentScene;
    if (!scene.focus) return;
    const Object& f = *scene.focus;
    const int32_t c = scene.cursorFrame;
    int32_t target = f.end;
    if (c <= f.end) {
        const int32_t i = std::max(f.findSectionIndex(c), 0);
        const int32_t s = f.pointFrame(i);
        target = s < c ? s : f.pointFrame(std::max(i - 1, 0));
    }
    if (target != c) edit.setCursorFrame(target);
}

}  // namespace Edit::EditCommand
