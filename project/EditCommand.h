#pragma once
// The editing commands: free functions that act on the target objects (the selection, else
// a focus object on a layer), each writing one log line and changing the model inside one
// update section with one undo step. The internal piece operations run inside an open section.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Effect {
class EffectBase;
class EffectItemNumber;
class EffectItemNumberGroup;
}  // namespace Effect

namespace Edit {
class Layer;
class Object;
class UpdateSection;
}  // namespace Edit

namespace Edit::EditCommand {

using ObjectPtr = std::shared_ptr<Object>;
using CreateCallback = std::function<void(const ObjectPtr& object, UpdateSection& section)>;

// Object commands.
void createObject(const std::wstring& effectName, int32_t layer, int32_t frame, const CreateCallback& callback = {});
// A new scene fitted to a media file, holding one object that shows it; false when the file is
// not supported (with an error posted) or the scene dialog is cancelled.
bool createObjectFromFile(const std::wstring& path, int32_t neighbourSceneId);
void deleteObject();
void splitObject(int32_t frame);
// Empties the media caches and makes every media input read its source again.
void clearCache();
// What the plug-in host adds to clearing the caches: its handlers, run inside the command's
// section (set while the host exists).
std::function<void(UpdateSection&)>& clearCacheHandlers();
void copyObject();
void pasteObject(int32_t layer, int32_t frame);
void pasteObject();  // at the cursor
void duplicateObject();
// The sound of the one target object (selected, else focused) as audio objects below it; the
// object forms act on the given object whatever is selected (a dropped file's object). Separating
// does nothing where it cannot be done.
bool canSeparateAudioObject();
void separateAudioObject();
bool canSeparateAudioObject(const ObjectPtr& object);
void separateAudioObject(const ObjectPtr& object);
void renameObject(const ObjectPtr& object);
void setGroup();
void clearGroup();

// Cut and trim. The piece operations cut one object at frames inside an open section; the
// pieces that leave the scene go to the object clipboard.
void cutObject(bool ripple);
void cutSelectRange(bool ripple);
void cutObjectRange(bool ripple);
void trimObject();
bool cutObjectFrom(UpdateSection& section, const ObjectPtr& object, int32_t frame);
bool cutObjectBefore(UpdateSection& section, const ObjectPtr& object, int32_t frame);
bool cutObjectInside(UpdateSection& section, const ObjectPtr& object, int32_t from, int32_t to);
bool clipObjectInside(UpdateSection& section, const ObjectPtr& object, int32_t from, int32_t to);

// Alignment, spacing and gaps. Spans are inclusive frame ranges that disappear from a layer.
struct Span {
    int32_t from, to;
};
using LayerSpans = std::map<int32_t, std::vector<Span>>;
void alignObjectStart(const ObjectPtr& clicked = {});
void alignObjectEnd(const ObjectPtr& clicked = {});
void alignObjectStartEnd(const ObjectPtr& clicked = {});
void moveAlignObjectStart(const ObjectPtr& clicked = {});
void moveAlignObjectEnd(const ObjectPtr& clicked = {});
void changeObjectSpaceEvenly();
void removeObjectLeftGap();
void insertNullFrame(int32_t frame);
int32_t limitObjectStart(const Object& object, int32_t start);
int32_t limitObjectEnd(const Object& object, int32_t end);
void closeGaps(UpdateSection& section, LayerSpans& spans);
void closeObjectListGaps(UpdateSection& section, const std::vector<ObjectPtr>& objects);

// Sections and lengths.
void createSection(const ObjectPtr& object, int32_t frame);
void createSection(int32_t frame);
void deleteSection(const ObjectPtr& object, int32_t boundary);
void deleteSection(int32_t frame);
void changeObjectLength();
void changeSectionLength(const ObjectPtr& object, int32_t section);

// Alias files in "%Alias%": objects (extension "object") and effects ("effect"). Saves ask for a
// name and change no model data; loads place the alias as one undoable step.
void saveSelectObjectAlias();
void saveObjectAlias(const ObjectPtr& object);
void saveEffectAlias(const std::shared_ptr<Effect::EffectBase>& effect);
void loadObjectAlias(const std::wstring& path, int32_t layer, int32_t frame);
void loadEffectAlias(const ObjectPtr& object, const std::wstring& path, const Effect::EffectBase* reference,
                     bool replace);

// Effects, flags, layers and the cursor.
void setEffect(const ObjectPtr& object, const std::wstring& name, const Effect::EffectBase* reference, bool replace);
void removeEffect(const ObjectPtr& object, const std::shared_ptr<Effect::EffectBase>& effect);
// The object setting window's header checks: the effect's enabled and locked flags (an input's
// lock covers its output).
void setEnableEffect(const ObjectPtr& object, const std::shared_ptr<Effect::EffectBase>& effect, bool enable);
void setLockEffect(const ObjectPtr& object, const std::shared_ptr<Effect::EffectBase>& effect, bool lock);
// The object's group-control target, clipping and camera-control target flags; clipping and
// the camera target exclude each other, so turning one on turns the other off.
void setEnableGroupObject(const ObjectPtr& object, bool enable);
void setEnableClippingObject(const ObjectPtr& object, bool enable);
void setEnableCameraObject(const ObjectPtr& object, bool enable);
// Midpoint i of n at (i + 1) * length / (n + 1) from the start.
void changeSectionSpaceEvenly(const ObjectPtr& object);
void setEnableObject(const std::vector<ObjectPtr>& objects, bool enable);
void setEnableClickObject(const ObjectPtr& clicked, bool enable);
void setLockObject(const std::vector<ObjectPtr>& objects, bool lock);
void setLockClickObject(const ObjectPtr& clicked, bool lock);
void toggleLayerLock();
// Toggles the lock of that layer (one undo step); nothing for a removed layer.
void toggleLayerLock(const std::shared_ptr<Layer>& layer);
void toggleLayerHide();
void moveCursorToTime();
void moveCursorNextSection();
void moveCursorPrevSection();

// Display switches of the timeline: each logs its new state; the timeline repaints.
void setTempoGrid(bool enable);
void setWaveform(bool enable);

// Movement parameters and link groups of a number item.
void editMovementSettings(const ObjectPtr& object, Effect::EffectItemNumber& item);
void setMovementSettings(const ObjectPtr& object, Effect::EffectItemNumber& item, const std::vector<double>& values);
void toggleMovementGroup(const ObjectPtr& object, Effect::EffectItemNumberGroup& group, Effect::EffectItemNumber& item);

// Preview options of the video render worker: view settings, never part of the undo history.
void setGridXY(bool enable);
void setCameraGrid(bool enable);
void setCameraFreeView(bool enable);
void setVisibleClippingObjectView(bool enable);

// Media operations: step the position (dx, dy each -1, 0 or 1), zoom or Z rotation of the focus
// object's placement by the "Edit" settings' deltas, at every editable section point.
void moveObjectMedia(int32_t dx, int32_t dy);
void zoomObjectMedia(int32_t d);
void rotateObjectMedia(int32_t d);

// Puts the one target text object into editing in the text setting window.
void editObjectText();

}  // namespace Edit::EditCommand
