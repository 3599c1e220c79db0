/*
 * Stores references to files, folders, list entries and scenes, converts them to and from text,
 * and fetches the picture a media item refers to. An item's key, scene and path are alternatives:
 * choosing one resets the others, and toString and the loaders rely on that to tell which is in
 * use. Where an item has a list or scenes, fromString tries those names before treating the text
 * as a path. For media items, preload and loadImage work out the same source and time, so the
 * first can fill the cache for the second.
 */
#include "effect/EffectItemFile.h"

#include <algorithm>
#include <cmath>

#include "core/FileName.h"
#include "core/GlobalTables.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "media/FigureList.h"
#include "plugin/InputService.h"
#include "project/EditService.h"
#include "project/ReadingProject.h"
#include "project/Scene.h"
#include "render/CacheInstance.h"
#include "render/RenderObject.h"

namespace Effect {
namespace {

Edit::EditService* editService() { return System::Singleton<Edit::EditService>::instance(); }

std::wstring sceneName(int32_t id) { return editService() ? editService()->getSceneName(id) : std::wstring(); }

// While a project file is read its scenes are not the open project's yet: names are looked up
// in the project being read.
int32_t sceneByName(const std::wstring& name) {
    // An empty name must not match a scene that has none; callers take a negative result as not
    // found.
    if (name.empty()) return -1;
    if (const Edit::Project* reading = Edit::readingProject()) {
        for (const auto& [id, scene] : reading->scenes)
            if (scene->name == name) return id;
        return -1;
    }
    return editService() ? editService()->findSceneByName(name) : -1;
}

bool sceneExists(int32_t id) {
    // This must consult the same project as sceneByName, or setScene could reject an id just found
    // while reading.
    if (const Edit::Project* reading = Edit::readingProject()) return reading->findScene(id) != nullptr;
    return editService() && editService()->hasScene(id);
}

int32_t keyOrSmallest(const EffectItemSelect::SharedList& list, int32_t key) {
    return list.hasKey(key) ? key : list.smallestKey();
}

}  // namespace

// The filter pointer is stored as given, so its text must outlive the item and its clones.
EffectItemFile::EffectItemFile(ItemList& owner, std::wstring name, const wchar_t* filter, std::wstring defaultPath)
    : EffectItem(owner, kItemFile, std::move(name)), filter(filter), path(System::FileName::expanded(defaultPath)) {}

std::string EffectItemFile::toString() const { return System::toUtf8(path); }
void EffectItemFile::fromString(std::string_view text) { path = System::FileName::expanded(System::fromUtf8(text)); }
void EffectItemFile::setFilePath(const std::wstring& newPath) { path = System::FileName::expanded(newPath); }

EffectItemFolder::EffectItemFolder(ItemList& owner, std::wstring name, std::wstring defaultFolder)
    : EffectItem(owner, kItemFolder, std::move(name)), path(System::FileName::expanded(defaultFolder)) {}

std::string EffectItemFolder::toString() const { return System::toUtf8(path); }
void EffectItemFolder::fromString(std::string_view text) { path = System::FileName::expanded(System::fromUtf8(text)); }
void EffectItemFolder::setFilePath(const std::wstring& newPath) { path = System::FileName::expanded(newPath); }

// The list is not copied, so the key keeps its meaning only when both items use the same list.
void EffectItemComboFile::copyFrom(const EffectItem& other) {
    const auto& o = other.to<EffectItemComboFile>();
    key = o.key;
    path = o.path;
}

bool EffectItemComboFile::equals(const EffectItem& other) const {
    const auto& o = other.to<EffectItemComboFile>();
    return key == o.key && path == o.path;
}

std::string EffectItemComboFile::toString() const {
    return System::toUtf8(key < 0 ? path : list->getLabel(key));
}

void EffectItemComboFile::fromString(std::string_view text) {
    std::wstring value = System::fromUtf8(text);
    // List labels win over file names. Text that is neither a label nor contains a dot leaves the
    // current choice alone.
    if (list->contains(value)) {
        key = keyOrSmallest(*list, list->getValue(value));
        path.clear();
    } else if (value.find(L'.') != std::wstring::npos) {
        path = System::FileName::expanded(value);
        key = -1;
    }
}

void EffectItemComboFile::fromTboParameter(std::string_view text, std::string_view, const wchar_t*, bool) {
    int64_t v = 0;
    // One or two characters forming an integer are a list key: 12 selects key 12, or the smallest
    // key if the list has no 12. Longer numbers go to fromString as ordinary text.
    if (text.size() <= 2 && tryParseWholeInt(text, v)) {
        key = keyOrSmallest(*list, int32_t(v));
        path.clear();
        return;
    }
    fromString(text);
}

void EffectItemComboFile::setFilePath(const std::wstring& newPath) {
    // An empty path is ignored, so the present key or file stays.
    if (newPath.empty()) return;
    path = System::FileName::expanded(newPath);
    key = -1;
}

EffectItemFigureSelect::EffectItemFigureSelect(ItemList& owner, std::wstring name, const wchar_t* figureName,
                                               uint8_t type)
    : EffectItemComboFile(owner, std::move(name), Resource::FigureList::shared().choices(), 1, type) {
    // The base starts at key 1, which stays when the name is null or not in the list.
    if (figureName && list->contains(figureName)) key = list->getValue(figureName);
    fileFilter = System::Table::kFigureFilter;
}

EffectItemMaskSelect::EffectItemMaskSelect(ItemList& owner, std::wstring name, EffectItemCheck* lengthLink)
    : EffectItem(owner, kItemMaskSelect, std::move(name)),
      list(Resource::FigureList::shared().choices()),
      lengthLink(lengthLink) {}

// The length check link is left alone, so the item keeps pointing to the check it was built with.
void EffectItemMaskSelect::copyFrom(const EffectItem& other) {
    const auto& o = other.to<EffectItemMaskSelect>();
    key = o.key;
    scene = o.scene;
    path = o.path;
}

bool EffectItemMaskSelect::equals(const EffectItem& other) const {
    const auto& o = other.to<EffectItemMaskSelect>();
    return key == o.key && scene == o.scene && path == o.path;
}

std::string EffectItemMaskSelect::toString() const {
    // With both numbers negative the path is the source, and it may be empty.
    if (key < 0 && scene < 0) return System::toUtf8(path);
    if (scene < 0) return System::toUtf8(list->getLabel(key));
    return System::toUtf8(sceneName(scene));
}

void EffectItemMaskSelect::fromString(std::string_view text) {
    std::wstring value = System::fromUtf8(text);
    if (list->contains(value)) {
        key = keyOrSmallest(*list, list->getValue(value));
        scene = -1;
        // The order settles clashes: a scene that shares a figure's label is read as the figure,
        // while a scene whose name contains a dot is still found before the text is tried as a
        // path.
        path.clear();
    } else if (int32_t id = sceneByName(value); id >= 0) {
        setScene(id);
    } else if (!value.empty() && (value.find(L'.') != std::wstring::npos || value[0] == L'*')) {
        path = System::FileName::expanded(value);
        key = scene = -1;
    }
}

void EffectItemMaskSelect::setFilePath(const std::wstring& newPath) {
    if (newPath.empty()) return;
    path = System::FileName::expanded(newPath);
    key = scene = -1;
}

void EffectItemMaskSelect::setScene(int32_t id) {
    path.clear();
    // An id that does not exist selects the list's smallest key, so the item does not keep a
    // dangling scene.
    if (sceneExists(id)) {
        scene = id;
        key = -1;
    } else {
        scene = -1;
        key = list->smallestKey();
    }
}

EffectItemMediaFile::EffectItemMediaFile(ItemList& owner, std::wstring name)
    : EffectItem(owner, kItemMediaFile, std::move(name)) {}

void EffectItemMediaFile::copyFrom(const EffectItem& other) {
    const auto& o = other.to<EffectItemMediaFile>();
    path = o.path;
    scene = o.scene;
    frameCount = o.frameCount;
}

// frameCount is left out, as it describes the source and does not choose it.
bool EffectItemMediaFile::equals(const EffectItem& other) const {
    const auto& o = other.to<EffectItemMediaFile>();
    return scene == o.scene && path == o.path;
}

std::string EffectItemMediaFile::toString() const {
    if (!path.empty()) return System::toUtf8(path);
    if (scene < 0) return {};
    return System::toUtf8(sceneName(scene));
}

void EffectItemMediaFile::fromString(std::string_view text) {
    std::wstring value = System::fromUtf8(text);
    // Empty text matches neither branch, so the item keeps what it had.
    if (int32_t id = sceneByName(value); id >= 0) {
        scene = id;
        path.clear();
        frameCount = 0;
    } else if (value.find(L'.') != std::wstring::npos) {
        path = System::FileName::expanded(value);
        scene = -1;
        frameCount = 0;
    }
}

void EffectItemMediaFile::setFilePath(const std::wstring& newPath) {
    path = System::FileName::expanded(newPath);
    scene = -1;
    frameCount = 0;
}

namespace {

// The time of the scene's frame for the render: the object's own time, with `loop` taken modulo
// the scene's length.
double sceneFrameTime(int32_t id, const Render::RenderObject& context, bool loop) {
    double t = secondsIntoObject(context);
    const auto scene = loop && editService() ? editService()->project.findScene(id) : nullptr;
    if (scene && scene->videoRate > 0) {
        // lastFrame is an index, so the count is one more, widened first to avoid overflow. With
        // lastFrame 89, scale 1 and rate 30 the length is 3 seconds, and a time of 7 wraps to 1.
        const double length = double(int64_t(scene->lastFrame) + 1) * scene->videoScale / scene->videoRate;
        // fmod keeps the sign of its first argument, so negative times are raised to 0 first.
        if (length > 0) t = std::fmod(std::max(t, 0.0), length);
    }
    return t;
}

// The time of a video file's frame: the object's own time, with `loop` taken modulo the file's
// length; without it the reader holds the last frame.
double videoFrameTime(const std::wstring& path, const Render::RenderObject& context, bool loop) {
    double t = std::max(secondsIntoObject(context), 0.0);
    auto* input = System::Singleton<Plugin::InputService>::instance();
    auto file = loop && input ? input->getInputFile(path, 1) : nullptr;
    if (file && file->rate > 0 && file->scale > 0 && file->frameCount > 0) {
        // 300 frames at scale 1001 and rate 30000 last 10.01 seconds, so a time of 12 becomes
        // 1.99. Without a positive rate, scale and count the time is not wrapped.
        const double length = double(file->frameCount) * file->scale / file->rate;
        t = std::fmod(t, length);
    }
    return t;
}

}  // namespace

bool EffectItemMediaFile::isStillImage() const {
    if (scene >= 0 || path.empty()) return false;
    auto* input = System::Singleton<Plugin::InputService>::instance();
    // Index 0 means that no image pattern matched. With no input service to ask, the file counts
    // as an image.
    return !input || System::FileName::findFilterIndex(input->imageFilter(), path) != 0;
}

std::shared_ptr<Media::ResourceBuffer> EffectItemMediaFile::loadImage(Render::RenderObject& context, bool loop) const {
    // Scene 0 gives no picture, and the path is used only while scene is negative.
    if (scene == 0 || (scene < 0 && path.empty())) return nullptr;
    auto& caches = Cache::CacheInstance::caches();
    if (scene > 0) {
        auto frame =
            caches.imageCache().getVideoFrame(Cache::makeSceneSourceName(scene), 0, sceneFrameTime(scene, context, loop));
        if (!frame) return nullptr;
        return Cache::createResourceBufferFromImage(frame.get(), {});
    }
    if (isStillImage()) return caches.vramCache().getImageFile(path);
    auto frame = caches.imageCache().getVideoFrame(path, 0, videoFrameTime(path, context, loop));
    if (!frame) return nullptr;
    return Cache::createResourceBufferFromImage(frame.get(), {});
}

void EffectItemMediaFile::preload(Render::RenderObject& context, bool loop) const {
    if (scene == 0 || (scene < 0 && path.empty())) return;
    auto& caches = Cache::CacheInstance::caches();
    // The branches, source names and times must match loadImage, or the preloaded entry would not
    // be the one it asks for.
    if (scene > 0)
        caches.imageCache().preloadVideoFrame(Cache::makeSceneSourceName(scene), 0, sceneFrameTime(scene, context, loop));
    else if (isStillImage())
        caches.vramCache().preloadImageFile(path);
    else
        caches.imageCache().preloadVideoFrame(path, 0, videoFrameTime(path, context, loop));
}

}  // namespace Effect
