/*
 * Runs the scripts behind effects and keeps the items those scripts declare. Items and script data
 * are taken from a template by shareResource or made by the create functions. At render time the
 * input, filter, camera and scene change classes hand their text to executeScript, which makes a
 * plugin instance for that run, gives it the object image and runs it; runScript then takes the
 * image back. A failing script is logged and gives null, but a limit stop is rethrown. Dragged
 * anchors and dropped files are written back into the items.
 */
#include "script/ScriptEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwchar>

#include "core/Exception.h"
#include "core/Log.h"
#include "core/Text.h"
#include "effect/AnchorList.h"
#include "effect/EffectItemData.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemNumber.h"
#include "effect/SettingPanelHooks.h"
#include "effects/object/TransitionEffects.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "project/Object.h"
#include "render/RenderObject.h"
#include "render/RenderVideoWorker.h"
#include "script/ScriptLimits.h"
#include "script/ScriptPlugin.h"
#include "script/ScriptPluginInstance.h"
#include "script/ScriptReadFiles.h"
#include "script/ScriptService.h"

namespace Effect {
namespace {

// shareResource clones items of these types and throws on others, so a new item type that scripts
// can declare must be added here.
constexpr uint8_t kSharedTypes[] = {kItemNumber,       kItemCheck,      kItemText,        kItemString,
                                    kItemScriptExpression, kItemScriptString, kItemScriptTable, kItemFile,
                                    kItemColor,        kItemSelect,     kItemColorOptional, kItemFontSelect,
                                    kItemFigureSelect, kItemData,       kItemFolder,      kItemCheckInteger,
                                    kItemGroupLabel};

// Label and pattern are each ended by a null character, and the literal's own closing null ends
// the list.
constexpr wchar_t kAllFiles[] = L"AllFile (*.*)\0*.*\0";

}  // namespace

void ScriptEffect::shareResource(const EffectBase& templ) {
    const auto& source = dynamic_cast<const ScriptEffect&>(templ);
    resource_ = source.resource_;
    filterObject = source.filterObject;  // set by the header's "--filter"
    for (const auto& [key, item] : source.parameters_) {
        if (std::find(std::begin(kSharedTypes), std::end(kSharedTypes), item->type) == std::end(kSharedTypes))
            throw System::makeException("Effect::ScriptEffect::shareResource", "not implement.");
        // parameters_ owns the clone and items just points to it, so the pointer is taken before
        // the move.
        std::unique_ptr<EffectItem> copy = item->clone();
        items.push_back(copy.get());
        parameters_.emplace_back(key, std::move(copy));
    }
}

EffectItem* ScriptEffect::findParameter(std::string_view key) const {
    for (const auto& [name, item] : parameters_)
        if (name == key) return item.get();
    return nullptr;
}

EffectItemNumber* ScriptEffect::getTrackItem(int index) const {
    if (index < 0 || index > 2) return nullptr;
    // The names run from track0 to track2. The type is checked as well, since an item of that name
    // may be of another kind.
    EffectItem* item = findParameter("track" + std::to_string(index));
    return item && item->type == kItemNumber ? &item->to<EffectItemNumber>() : nullptr;
}

namespace {

EffectItemString* tableItem(const ScriptEffect& effect, std::string_view name) {
    EffectItem* item = effect.findParameter(name);
    // An item under the plain name wins; the "@local " form is tried when there is none.
    if (!item) item = effect.findParameter("@local " + std::string(name));
    return item && item->type == kItemScriptTable ? &item->to<EffectItemString>() : nullptr;
}

}  // namespace

std::vector<double> ScriptEffect::readTableItem(std::string_view name) const {
    std::vector<double> values;
    const EffectItemString* item = tableItem(*this, name);
    if (!item) return values;
    const std::string text = System::toUtf8(item->text);
    const char* at = text.c_str();
    while (*at) {
        char* end = nullptr;
        const double value = std::strtod(at, &end);
        // strtod leaves end at the start when it reads no number, which stops the loop: "10, 20
        // ,x" gives 10 and 20.
        if (end == at) break;
        values.push_back(value);
        at = end;
        while (*at == ' ') ++at;
        if (*at != ',') break;
        ++at;
    }
    return values;
}

void ScriptEffect::writeTableItem(std::string_view name, const std::vector<double>& values) {
    EffectItemString* item = tableItem(*this, name);
    if (!item) return;
    std::wstring text;
    for (size_t i = 0; i < values.size(); ++i) {
        wchar_t number[64];
        // Two decimals are kept: 10.5 and -3 become "10.50,-3.00", and readTableItem later gets
        // the rounded values back.
        swprintf(number, 64, L"%1.2f", values[i]);
        if (i) text += L',';
        text += number;
    }
    item->text = std::move(text);
}

// Returns true for a drag even when no item changes, and false for other kinds of event.
bool ScriptEffect::anchorEvent(Anchor::AnchorEvent& event) {
    if (event.kind != Anchor::AnchorEvent::kDrag) return false;
    const Vector4 target = Anchor::AnchorList::unprojectDelta(event, event.start, event.matrix, event.dragX, event.dragY);
    const double d[3] = {double(target[0] - event.current[0]), double(target[1] - event.current[1]),
                         double(target[2] - event.current[2])};
    // A target with an infinite or NaN coordinate is dropped before current is overwritten;
    // otherwise later deltas would be spoiled too.
    for (double delta : d)
        if (!std::isfinite(delta)) return true;
    // Written back to the event, so that a following drag measured from it adds just the further
    // movement: going from 10 to 14 adds 4, then on to 15 adds 1.
    event.current = target;
    const size_t dimensions = (event.flags & kScriptAnchor3D) ? 3 : (event.flags & kScriptAnchor2D) ? 2 : 0;
    if (dimensions == 0) return true;
    if (event.source == "track") {
        const int32_t midpoints = event.object ? int32_t(event.object->sections.size()) : 0;
        // A track the script lacks takes no part: anchors come only from existing items.
        for (size_t j = 0; j < dimensions; ++j)
            if (EffectItemNumber* item = getTrackItem(int(j))) item->addValueByAnchor(event.id, midpoints, d[j]);
        return true;
    }
    std::vector<double> values = readTableItem(event.source);
    // Missing coordinates start at 0 and surplus ones are cut.
    values.resize(size_t(std::max(event.valueCount, 0)), 0.0);
    const size_t first = size_t(event.id) * dimensions;
    // Anchor 2 in two dimensions owns values 4 and 5 and so needs at least 6 values. A negative id
    // is refused here, before its wrapped index could be used.
    if (event.id < 0 || first + dimensions > values.size()) return true;
    for (size_t j = 0; j < dimensions; ++j) values[first + j] += d[j];
    writeTableItem(event.source, values);
    return true;
}

bool scriptHasFileItem(const ItemList& items) {
    return std::any_of(items.begin(), items.end(), [](const EffectItem* item) { return item->type == kItemFile; });
}

bool scriptDropFile(ItemEvent& event, const ItemList& items) {
    if (event.type == ItemEvent::kItemAction) {
        const EffectItem* item = event.item;
        if (!item || (item->type != kItemFile && item->type != kItemFolder)) return false;
        const std::wstring path =
            item->type == kItemFile ? std::wstring(item->getFilePath()) : item->to<EffectItemFolder>().path;
        if (settingPanelHooks.showToolTip) settingPanelHooks.showToolTip(path);
        return true;
    }
    if (event.type != ItemEvent::kFileDropped) return false;
    // The first file item takes the dropped path; without one the drop is reported as unhandled.
    for (EffectItem* item : items)
        if (item->type == kItemFile) {
            item->setFilePath(event.path);
            return true;
        }
    return false;
}

void scriptFileControls(Component::EffectSetting& panel, const ItemList& items) {
    if (!settingPanelHooks.invokeAction) return;
    // Shows at most one control of each type, the first in the list, with the file before the
    // folder.
    for (uint8_t type : {kItemFile, kItemFolder}) {
        auto found = std::find_if(items.begin(), items.end(), [&](const EffectItem* item) { return item->type == type; });
        if (found != items.end()) settingPanelHooks.invokeAction(panel, **found);
    }
}

EffectItem& ScriptEffect::createFileItem(const std::string& key, const std::wstring& label, const std::wstring& path) {
    return addParameter<EffectItemFile>(key, label, kAllFiles, path);
}

EffectItem& ScriptEffect::createTextItem(const std::string& key, const std::wstring& label, const std::wstring& text) {
    return addParameter<EffectItemText>(key, label, text);
}

EffectItem& ScriptEffect::createDataItem(const std::string& key, size_t size) {
    // Checked before the item lists itself, so a refused size leaves no item behind.
    if (size > 1024) throw System::makeException("Effect::EffectItemData::EffectItemData", "invalid data size");
    return addParameter<EffectItemData>(key, System::fromUtf8(key), size);
}

EffectItem& ScriptEffect::createGroupLabelItem(const std::string& key, const std::wstring& label, bool folded) {
    return addParameter<EffectItemGroupLabel>(key, label, folded);
}

void ScriptEffect::createHeaderlessResource(const wchar_t* effectName) {
    // The qualified call runs ScriptEffect's own createResource even if a derived class overrides
    // it. It must come first, as the next lines write into resource_.
    ScriptEffect::createResource();
    resource_->name = effectName;
    resource_->runtime = Plugin::ScriptService::tryFindScriptPlugin(nullptr);
}

std::unique_ptr<Plugin::ScriptPluginInstance> ScriptEffect::executeScript(Render::RenderObject& context, Buffer input,
                                                                          const std::string& text, const char* place,
                                                                          float sceneChangeProgress) {
    try {
        // Thrown inside the try, so a missing plugin is logged by the handler below and ends in a
        // null result.
        if (!resource_ || !resource_->runtime)
            throw System::makeException(place, "not found script plugin.");
        auto instance = resource_->runtime->createEffectInstance(*this, context);
        // The image and the progress must be in place before executeEffect, since the script may
        // use them.
        instance->setObjectImage(std::move(input));
        instance->sceneChangeProgress = sceneChangeProgress;
        instance->executeEffect(text);
        return instance;
    } catch (const Plugin::ScriptFrameError& e) {
        // A run stopped by a limit leaves the object out of the frame, which reports it.
        System::Log::warn(place, "%s", e.what());
        throw;
    } catch (const std::exception& e) {
        System::Log::warn(place, "script exception: %s", e.what());
        return nullptr;
    }
}

EffectBase::Buffer ScriptEffect::runScript(Render::RenderObject& context, Buffer input, const std::string& text,
                                           const char* place) {
    auto run = executeScript(context, std::move(input), text, place);
    // A failed run gives null, so callers must accept a null image.
    return run ? run->takeObjectImage() : nullptr;
}

EffectBase::Buffer ScriptInput::inputVideo(Render::RenderObject& context) {
    // The run starts with no object image, so the script has to make one, as findDestination does
    // for the name "object".
    return runScript(context, nullptr, resource_->text, "Effect::ScriptInput::inputVideo");
}

EffectBase::Buffer ScriptFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    return runScript(context, std::move(input), resource_->text, "Effect::ScriptFilter::filterVideo");
}

void CameraScript::preInputVideo(Render::RenderObject& context) {
    // The returned image is dropped; what counts is what the script changes in context.
    runScript(context, nullptr, resource_->text, "Effect::CameraScript::preInputVideo");
}

void SceneChangeScript::preInputVideo(Render::RenderObject& context) { SceneChange::renderBeforeFrame(context); }

void SceneChangeScript::controlVideo(Render::RenderObject& context) {
    constexpr const char* kPlace = "Effect::SceneChangeScript::controlVideo";
    context.baseView.cameraObject.reset();
    context.baseView.groupObject.reset();
    if (!context.preInputBuffer) {
        System::Log::warn(kPlace, "no before frame buffer");
        return;
    }
    auto* before = dynamic_cast<Render::RenderVideoWorker::RenderingBuffer*>(context.preInputBuffer.get());
    if (!before) {
        System::Log::warn(kPlace, "invalid before frame buffer");
        return;
    }
    float progress = 0;
    if (context.object) {
        const Edit::Object& object = *context.object;
        // The fraction of the object's time that has passed: start 100, end 160 and time 115 give
        // 0.25. The lower bound of 1 avoids a division by zero when start and end are equal.
        progress = float(std::clamp((context.time - object.start) / std::max(object.end - object.start, 1), 0.0, 1.0));
    }
    Buffer frame = before->texture ? Buffer(before->createResourceBuffer(true)) : nullptr;
    // The returned run is discarded and its object image with it, so the script has to draw its
    // own result. For an object whose first effect is a SceneChangeScript, drawImage can then draw
    // straight to the target.
    executeScript(context, std::move(frame), resource_->text, kPlace, progress);
}

EffectBase::Buffer ScriptEdit::filterVideo(Render::RenderObject& context, Buffer input) {
    // Script data is made on the first run, while sourceText reads the item's text each time, so
    // an edit takes effect at the next run.
    if (!resource_) createResource();
    return runScript(context, std::move(input), sourceText(), "Effect::ScriptEdit::filterVideo");
}

std::string ScriptEdit::sourceText() const { return System::toUtf8(script.text); }

std::vector<std::wstring> ScriptEffect::listReadFiles() const {
    // A run always has the effect's script data; a script typed into the object has no folder.
    const std::wstring folder = resource_ ? resource_->folder : std::wstring();
    return Plugin::listScriptReadFiles(sourceText(), &folder);
}

}  // namespace Effect
