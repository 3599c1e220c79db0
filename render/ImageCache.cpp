/*
 * Supplies decoded pictures by source name and frame number, read through the input service or,
 * for names starting with an asterisk, rendered from a scene. For files, the get and preload
 * methods build a key and hand the cache a loader that stores its picture under that key. Scene
 * frames go another way: the preload claims the key and the render's completion stores or abandons
 * it, while the get only looks it up. Two records under the mutex stand beside the cache: the
 * stamps of still files that failed, and one still too large for the limit.
 */
#include "render/ImageCache.h"

#include <algorithm>
#include <cwchar>

#include "core/Dialog.h"
#include "core/File.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/SettingService.h"
#include "core/Text.h"
#include "media/ImageBuffer.h"
#include "plugin/InputService.h"
#include "project/EditService.h"
#include "project/Scene.h"
#include "render/RenderService.h"

namespace Cache {
namespace {

constexpr uint64_t kMegabyte = 1048576;
constexpr int kQueueBound = 16;

uint64_t imageSize(const Media::ImageBuffer& image) { return image.data.size; }

// Scene sources through the running program's services, installed by every cache: the frames come
// from the video render worker. Called during a frame walk, which holds the model lock.
ImageCache::SceneSource runningScenes() {
    ImageCache::SceneSource source;
    // The services are looked up at each call, so one created after this cache is still found, and
    // a missing service or scene gives false.
    source.findScene = [](int id, ImageCache::SceneInfo& info) {
        auto* edit = System::Singleton<Edit::EditService>::instance();
        const auto scene = edit ? edit->project.findScene(id) : nullptr;
        if (!scene) return false;
        info = {scene->videoRate, scene->videoScale, scene->lastFrame};
        return true;
    };
    source.renderFrame = [](int id, int frame, std::function<void(std::shared_ptr<Media::ImageBuffer>)> done) {
        auto* edit = System::Singleton<Edit::EditService>::instance();
        auto* render = System::Singleton<Render::RenderService>::instance();
        const auto scene = edit ? edit->project.findScene(id) : nullptr;
        // Thrown instead of calling the completion; preloadVideoFrame catches it to give up its
        // claim, then passes it on.
        if (!scene || !render) throw std::runtime_error("no scene to render");
        render->videoWorker.renderSceneFrame(*scene, frame, std::move(done));
    };
    return source;
}

}  // namespace

std::wstring makeSceneSourceName(int id) { return L"*" + std::to_wstring(id); }

// "*12" gives 12; "*" or "*abc" gives 0, as no digits follow the asterisk.
int parseSceneSourceId(const std::wstring& name) {
    if (name.empty() || name[0] != L'*') return 0;
    return int(std::wcstol(name.c_str() + 1, nullptr, 10));
}

// The limit is read while cache_ is being built, which works because settings_ and config_ are
// declared before it.
ImageCache::ImageCache(Plugin::InputService& input)
    : input_(input), scenes_(runningScenes()), cache_(loadSettings(), kQueueBound) {}

// Loaders hold a plain pointer to this object, so they are stopped before its members go.
ImageCache::~ImageCache() {
    cache_.stop();
}

uint64_t ImageCache::loadSettings() {
    config_.add("ImageCacheSize", &settings_.imageCacheSize, 768);
    config_.loadUser();
    // 768 becomes 805306368 bytes; a negative setting counts as 0 instead of wrapping to a huge
    // unsigned limit.
    return uint64_t(std::max<int64_t>(settings_.imageCacheSize, 0)) * kMegabyte;
}

// The key is captured by value because the loader may run after the caller has returned. A failed
// read stores nothing and, unlike with stills, leaves no failure record.
std::function<void()> ImageCache::makeLoader(const ImageCacheKey& key) {
    return [this, key] {
        auto file = input_.getInputFile(key.name, 1);
        if (!file) return;
        if (auto image = file->readVideo(key.number)) cache_.put(key, image, imageSize(*image));
    };
}

std::function<void()> ImageCache::makeImageLoader(const ImageCacheKey& key) {
    return [this, key] {
        std::wstring reason;
        // An exception becomes the reason text, so it ends in the same failure record as a missing
        // file or picture.
        try {
            if (auto file = input_.getInputFile(key.name, 1, &reason)) {
                if (auto image = file->readVideo(key.number)) {
                    // One line per decode: a still is decoded once while the cache or its
                    // single slot for pictures larger than the cache keeps it.
                    System::Log::infoW("Cache::ImageCache::getImageFile", L"image file decoded : %s (%ux%u)",
                                       key.name.c_str(), unsigned(image->width), unsigned(image->height));
                    const uint64_t size = imageSize(*image);
                    // With a limit of 100 megabytes, a picture of 150 goes into the single slot as
                    // well, where findOversized can find it whatever the cache does with it. The
                    // next oversized still replaces it.
                    if (size > uint64_t(std::max<int64_t>(settings_.imageCacheSize, 0)) * kMegabyte) {
                        std::lock_guard lock(mutex_);
                        oversizedPath_ = key.name;
                        oversized_ = image;
                    }
                    cache_.put(key, image, size);
                    return;
                }
                reason = L"no picture was read.";
            }
        } catch (const std::exception& e) {
            reason = System::fromAnsi(e.what());
        }
        // Reached only when no picture was stored, since success returns above.
        rememberFailure(key.name, reason);
    };
}

bool ImageCache::failedBefore(const std::wstring& path) {
    std::lock_guard lock(mutex_);
    auto found = failures_.find(path);
    if (found == failures_.end()) return false;
    if (found->second == System::File::writeStamp(System::FileName::expanded(path))) return true;
    // The file has changed, so the failure is forgotten: the next load runs, and if it fails it is
    // reported again.
    failures_.erase(found);
    return false;
}

void ImageCache::rememberFailure(const std::wstring& path, const std::wstring& reason) {
    const uint64_t stamp = System::File::writeStamp(System::FileName::expanded(path));
    {
        std::lock_guard lock(mutex_);
        // The stamp is refreshed in either case, but only a new entry goes on to the log and the
        // dialog, so two loads failing on one path show one message. Both are posted after the
        // lock is released.
        auto [it, added] = failures_.insert_or_assign(path, stamp);
        if (!added) return;
    }
    System::Log::errorW("Cache::ImageCache::getImageFile", L"image file load failed : %s\n%s", path.c_str(),
                        reason.c_str());
    Dialog::postError(L"ファイルの読み込みに失敗しました\n%s\n\n%s", System::FileName::shownPath(path).c_str(), reason.c_str());
}

std::shared_ptr<Media::ImageBuffer> ImageCache::findOversized(const std::wstring& path) {
    std::lock_guard lock(mutex_);
    return oversized_ && oversizedPath_ == path ? oversized_ : nullptr;
}

std::shared_ptr<Media::ImageBuffer> ImageCache::getImageFile(const std::wstring& path) {
    // Known failures are turned away first, so a broken file is not decoded again for every frame
    // that shows it.
    if (failedBefore(path)) return {};
    if (auto image = findOversized(path)) return image;
    ImageCacheKey key{path, 0};
    return cache_.get(key, makeImageLoader(key));
}

void ImageCache::preloadImageFile(const std::wstring& path) {
    // The same two tests as in getImageFile keep a broken file, or one already held in the slot,
    // out of the loader's queue.
    if (failedBefore(path) || findOversized(path)) return;
    ImageCacheKey key{path, 0};
    cache_.preLoad(key, makeImageLoader(key));
}

// The scene flag is set before the first return, but the key's number is valid only when the
// result is true.
bool ImageCache::frameKey(const std::wstring& name, int track, double time, ImageCacheKey& key, bool& scene) {
    key.name = Plugin::InputService::MakeMultiTrackFileName(name, track);
    scene = !key.name.empty() && key.name[0] == L'*';
    if (scene) {
        SceneInfo info;
        int id = parseSceneSourceId(key.name);
        if (id == 0 || !scenes_.findScene || !scenes_.findScene(id, info) || info.scale == 0) return false;
        // At rate 30000 and scale 1001, time 1.001 is frame 30; the small addition keeps a rounded
        // 29.9999999999 from being cut to 29.
        double frame = double(info.rate) * time / double(info.scale) + 0.000000001;
        // Limited while still a double, so a very large time never reaches the conversion to int.
        // Times past the end give the last frame, negative ones frame 0.
        key.number = frame > double(info.lastFrame) ? info.lastFrame : frame < 0 ? 0 : int(frame);
        return true;
    }
    auto file = input_.getInputFile(key.name, 1);
    if (!file) return false;
    key.number = file->timeToFrame(time);
    return true;
}

std::shared_ptr<Media::ImageBuffer> ImageCache::getVideoFrame(const std::wstring& name, int track, double time) {
    ImageCacheKey key;
    bool scene = false;
    if (!frameKey(name, track, time, key, scene)) return {};
    // A scene frame is never waited for: its render's tasks come before every task that reads it,
    // except in a scene that shows itself, where a wait would never end.
    return scene ? cache_.find(key) : cache_.get(key, makeLoader(key));
}

void ImageCache::preloadVideoFrame(const std::wstring& name, int track, double time) {
    ImageCacheKey key;
    bool scene = false;
    if (!frameKey(name, track, time, key, scene)) return;
    if (!scene) {
        cache_.preLoad(key, makeLoader(key));
        return;
    }
    // A frame stored or under way is left to its render: the thread asking may be the one that
    // renders it (a scene that shows itself), so it never waits.
    if (cache_.contains(key) || !scenes_.renderFrame || !cache_.claim(key)) return;
    // From here on the key is claimed, so each path without a picture has to abandon it: an empty
    // result in the completion, or an exception from the render call.
    try {
        scenes_.renderFrame(parseSceneSourceId(key.name), key.number, [this, key](std::shared_ptr<Media::ImageBuffer> image) {
            if (image)
                cache_.put(key, image, imageSize(*image));
            else
                cache_.abandon(key);
        });
    } catch (...) {
        cache_.abandon(key);
        throw;
    }
}

void ImageCache::removeIf(const std::function<bool(const ImageCacheKey&)>& predicate) {
    {
        std::lock_guard lock(mutex_);
        // The slot is tested as number 0, the number stills are stored under. The predicate runs
        // with the mutex held, so it must not call methods here that lock it.
        if (oversized_ && predicate(ImageCacheKey{oversizedPath_, 0})) {
            oversized_.reset();
            oversizedPath_.clear();
        }
    }
    cache_.removeIf(predicate);
}

void ImageCache::removeSceneSources() {
    // The oversized slot needs no look, as only the still image loader fills it.
    cache_.removeIf([](const ImageCacheKey& key) { return !key.name.empty() && key.name[0] == L'*'; });
}

void ImageCache::setCacheSize(int megabytes) {
    // The still image loader compares sizes with this setting, so it has to change together with
    // the cache's own limit.
    settings_.imageCacheSize = megabytes;
    cache_.setLimit(uint64_t(std::max<int64_t>(megabytes, 0)) * kMegabyte);
}

}  // namespace Cache
