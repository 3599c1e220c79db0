#include "render/RenderVideoWorker.h"

#include <climits>
#include <cstring>
#include <cwchar>
#include <vector>

#include "core/Dialog.h"
#include "core/Exception.h"
#include "core/Log.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemInteger.h"
#include "effects/object/ControlEffects.h"
#include "effects/object/InputEffects.h"
#include "effects/object/OutputEffects.h"
#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"
#include "media/LayerMatrix.h"
#include "project/EditService.h"
#include "project/Scene.h"
#include "project/UpdateSection.h"
#include "render/CacheInstance.h"
#include "render/CameraBatch.h"
#include "render/PreviewPlayback.h"
#include "render/ResourceCache.h"

namespace Render {
namespace {

constexpr const char* kPlace = "Render::RenderVideoWorker::RenderVideoWorker";
constexpr int32_t kAllLayers = 1000000;
constexpr int32_t kNestedKeyOffset = 1000000000;

bool isNamed(const Effect::EffectBase& effect, const wchar_t* name) { return std::wcscmp(effect.name, name) == 0; }

// A picture input drawn by the standard output and nothing else: the only thing it does to the
// frame is its output's draw, which copies the picture when it covers a transparent frame.
bool isPlainPicture(const Edit::Object& object) {
    if (object.effects.size() != 2 || !isNamed(*object.effects[1], Effect::VideoOutput::kName)) return false;
    const Effect::EffectBase& input = *object.effects[0];
    return isNamed(input, Effect::ImageLoad::kName) || isNamed(input, Effect::MovieLoad::kName) ||
           isNamed(input, Effect::FigureLoad::kName);
}

}  // namespace

int32_t rangeEnd(const Edit::Object& object) {
    int32_t range = 0;
    for (Effect::EffectItem* item : object.effects[0]->items)
        if (auto* layers = dynamic_cast<Effect::EffectItemLayerRange*>(item)) {
            range = layers->value;
            break;
        }
    return object.layer + (range != 0 ? range : kAllLayers);
}

int32_t controlEnd(const Edit::Object& object) { return object.controlsLayers ? rangeEnd(object) : object.layer; }

namespace {

int32_t readTemporaryImageCacheSize() {
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    if (!settings) return 0;
    return settings->config().findValue("TemporaryImageCacheSize").toInt();
}

}  // namespace

std::shared_ptr<Edit::Object> findLayerObject(const Edit::Scene& scene, int32_t layer, int32_t frame, uint8_t media) {
    if (layer < 0 || layer >= scene.layerCount()) return nullptr;
    const Edit::LayerObjectList& record = scene.getLayerObjectList(layer);
    if (record.layer->hide) return nullptr;
    std::shared_ptr<Edit::Object> object = record.lowerBoundObject(frame);
    if (!object || object->start > frame || object->effects.empty()) return nullptr;
    const Effect::EffectBase& first = *object->effects[0];
    if (first.kind == Effect::kKindFilter) {
        bool anyEnabled = false;
        for (const auto& effect : object->effects) anyEnabled |= !effect->disable;
        if (!anyEnabled) return nullptr;
    } else if (first.disable) {
        return nullptr;
    }
    return Effect::isMediaCompatible(first.media, media) ? object : nullptr;
}

// ---- render context operations that read the scene

void RenderObject::collectTargetObjects(uint8_t media) {
    targets = std::make_shared<ObjectList>(ObjectList{object});
    if (filterObjectMode || !scene) return;
    for (int32_t j = layer + 1; j <= scene->lastLayer; ++j) {
        std::shared_ptr<Edit::Object> next = findLayerObject(*scene, j, frame, media);
        if (!next) continue;
        if (next->effects[0]->kind != Effect::kKindFilter) break;
        targets->push_back(std::move(next));
    }
}

void RenderObject::addGroupControlTargets() {
    const auto& group = baseView.groupObject;
    if (!group || !scene) return;
    if (!targets) targets = std::make_shared<ObjectList>();
    if (group->effects.size() >= 2) targets->push_back(group);
    auto* control = dynamic_cast<Effect::GroupControl*>(group->effects[0].get());
    int32_t idx = control ? control->parentLayer : -1;
    while (idx != -1) {
        std::shared_ptr<Edit::Object> outer = findLayerObject(*scene, idx, frame, Effect::kMediaVideo);
        if (!outer || !isNamed(*outer->effects[0], Effect::GroupControl::kName)) break;
        if (outer->effects.size() >= 2) targets->push_back(outer);
        auto* outerControl = dynamic_cast<Effect::GroupControl*>(outer->effects[0].get());
        int32_t next = outerControl ? outerControl->parentLayer : -1;
        if (next >= outer->layer) break;
        idx = next;
    }
}

// ---- the worker

RenderVideoWorker::RenderingBuffer::RenderingBuffer()
    : Media::RenderBuffer(Media::Direct3DService::Get().pixelFormat, Media::Direct3DService::Get().sampleDesc) {}

RenderVideoWorker::RenderVideoWorker()
    : Direct3D(&Media::Direct3DService::Get()), editService(System::Singleton<Edit::EditService>::instance()) {
    temporaryImageCacheSize = readTemporaryImageCacheSize();
    config_.add("GridXY", &gridXY, 0)
        .add("CameraGrid", &cameraGrid, 1)
        .add("VisibleClippingObject", &visibleClippingObject, 1)
        .add("CameraFreeView", &cameraFreeView, 0);
    config_.loadUser();
    objectWorker.setMax(8);
    if (auto* settings = System::Singleton<Setting::SettingService>::instance()) {
        System::RGBA mask = settings->color().findValue("ClippingObjectMask").toRGBA();
        clippingMaskColor[0] = mask.r * mask.a, clippingMaskColor[1] = mask.g * mask.a;
        clippingMaskColor[2] = mask.b * mask.a, clippingMaskColor[3] = mask.a;
    }
    (void)kPlace;
}

RenderVideoWorker::~RenderVideoWorker() { stop(); }

bool RenderVideoWorker::setPreviewOption(const char* key, bool enable) {
    const std::pair<const char*, int32_t*> options[] = {{"GridXY", &gridXY},
                                                         {"CameraGrid", &cameraGrid},
                                                         {"CameraFreeView", &cameraFreeView},
                                                         {"VisibleClippingObject", &visibleClippingObject}};
    for (const auto& [name, field] : options)
        if (std::strcmp(name, key) == 0) {
            *field = enable ? 1 : 0;
            return true;
        }
    return false;
}

void RenderVideoWorker::stop() {
    frameWorker.stop();
    objectWorker.stop();
}

void RenderVideoWorker::requestRenderingFrame(RenderTaskType type, int32_t sceneId, int32_t frame, Callback callback) {
    const int key = int(type);
    if (type == RenderTaskType::EditPreview || type == RenderTaskType::ScenePreview) frameWorker.cancelTask(key);
    frameWorker.addTask(key, [this, type, sceneId, frame, callback = std::move(callback)] {
        if ((type == RenderTaskType::PlayEdit || type == RenderTaskType::PlayScene) && frame < playerFrame) return;
        if (type == RenderTaskType::EditPreview && scenePreviewShowsOther(sceneId))
            if (auto* caches = System::Singleton<Cache::CacheSet>::instance()) caches->imageCache().removeSceneSources();
        LARGE_INTEGER start, stop, frequency;
        QueryPerformanceCounter(&start);
        renderFrame(type, sceneId, frame, callback);
        QueryPerformanceCounter(&stop);
        QueryPerformanceFrequency(&frequency);
        double ms = double(stop.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart);
        System::Log::verbose("Render::RenderVideoWorker::requestRenderingFrame::<lambda_1>::operator ()",
                             "rendered video frame [%d](%d) %1.3lf ms", frame, sceneId, ms);
    });
}

void RenderVideoWorker::renderFrame(RenderTaskType type, int32_t sceneId, int32_t frame, const Callback& callback) {
    Edit::EditService& edit = editService ? *editService : *System::Singleton<Edit::EditService>::instance();
    Edit::ReadSection read(edit);
    std::shared_ptr<Edit::Scene> scene = edit.findSceneOrThrow(sceneId);
    // The VRAM cache counts what each frame asks for; the count decides whether the next frame stores.
    if (auto* caches = System::Singleton<Cache::CacheSet>::instance()) caches->vramCache().beginFrame();

    // The frame buffer is kept from frame to frame (the walk clears it): a new texture's first
    // use costs far more than the frame's drawing on some drivers.
    if (!frameBuffer_ || frameBuffer_->format != Direct3D->pixelFormat ||
        frameBuffer_->sampleDesc.Count != Direct3D->sampleDesc.Count)
        frameBuffer_ = std::make_unique<Media::RenderBuffer>(Direct3D->pixelFormat, Direct3D->sampleDesc);
    Media::RenderBuffer& frameBuffer = *frameBuffer_;
    frameBuffer.lights.clear();  // what the last frame's cameras left is not this frame's
    frameBuffer.shadowBuffers.clear();
    frameBuffer.clearSideBuffers();
    ResourceCache cache(temporaryImageCacheSize);
    anchorList.clear();
    renderingScenes.clear();
    // The tasks of the walk point at the frame buffer and the cache on this stack: whatever
    // happens, the object thread must be past them before they go.
    struct WaitObjectTasks {
        Worker::WorkerThread& worker;
        ~WaitObjectTasks() { worker.waitAll(); }
    } waitTasks{objectWorker};
    // Cleared for the whole frame only: the walks of the scenes it shows add to it.
    objectWorker.addTask(0, [this] { frameFailure_.clear(); });
    walk(*scene, frame, frameBuffer, cache, type == RenderTaskType::EditPreview ? &anchorList : nullptr, INT32_MAX,
         false, 0.0);
    objectWorker.addTask(0, [this, type, frame, &frameBuffer, &callback] {
        // An export asks with OneShot and reports the failure itself, ending the export.
        if (type != RenderTaskType::OneShot) reportFrameFailure();
        callback(frame, frameBuffer, anchorList);
    });
}

namespace {

// Runs a nested walk; when it throws, the buffer and the cache that the tasks it queued point at
// are kept until the object thread has passed them.
void walkKeepingAlive(Worker::WorkerThread& objectWorker, std::shared_ptr<void> buffer, std::shared_ptr<void> cache,
                      const std::function<void()>& walkScene) {
    try {
        walkScene();
    } catch (...) {
        objectWorker.addTask(0, [buffer, cache] {});
        throw;
    }
}

}  // namespace

void RenderVideoWorker::renderSceneFrame(Edit::Scene& scene, int32_t frame,
                                         std::function<void(std::shared_ptr<Media::ImageBuffer>)> callback) {
    auto buffer = std::make_shared<Media::RenderBuffer>(Direct3D->pixelFormat, Direct3D->sampleDesc);
    auto cache = std::make_shared<ResourceCache>(temporaryImageCacheSize);
    walkKeepingAlive(objectWorker, buffer, cache, [&] { walk(scene, frame, *buffer, *cache, nullptr, INT32_MAX, false, 0.0); });
    // A failure of the scene's objects is the failure of the frame that shows it, reported with it.
    objectWorker.addTask(0, [buffer, cache, callback = std::move(callback)] { callback(buffer->copyToImageBuffer()); });
}

std::shared_ptr<RenderVideoWorker::RenderingBuffer> RenderVideoWorker::renderSceneResource(Edit::Scene& scene,
                                                                                           int32_t frame, double time,
                                                                                           int32_t maxLayer) {
    auto buffer = takeSceneBuffer();
    auto cache = std::make_shared<ResourceCache>(temporaryImageCacheSize);
    walkKeepingAlive(objectWorker, buffer, cache, [&] { walk(scene, frame, *buffer, *cache, nullptr, maxLayer, true, time); });
    objectWorker.addTask(0, [buffer, cache] {});
    return buffer;
}

std::shared_ptr<RenderVideoWorker::RenderingBuffer> RenderVideoWorker::takeSceneBuffer() {
    // A scene change asks for its before picture every frame: a frame-sized texture made anew
    // each time costs more than drawing into one kept. A buffer only this list holds has no task
    // or reader left; the walk clears it.
    constexpr size_t kKept = 4;
    for (auto& kept : sceneBuffers_) {
        if (kept.use_count() != 1 || kept->format != Direct3D->pixelFormat ||
            kept->sampleDesc.Count != Direct3D->sampleDesc.Count)
            continue;
        // What the last walk's cameras left goes before this walk's tasks, on their thread.
        objectWorker.addTask(0, [buffer = kept] {
            buffer->lights.clear();
            buffer->shadowBuffers.clear();
            buffer->clearSideBuffers();
        });
        return kept;
    }
    auto buffer = std::make_shared<RenderingBuffer>();
    std::erase_if(sceneBuffers_, [&](const auto& kept) {
        return kept.use_count() == 1 && (kept->format != Direct3D->pixelFormat ||
                                         kept->sampleDesc.Count != Direct3D->sampleDesc.Count);
    });
    if (sceneBuffers_.size() < kKept) sceneBuffers_.push_back(buffer);
    return buffer;
}

void RenderVideoWorker::renderTargetObject(Edit::Scene& scene, double time, int32_t maxLayer,
                                           Anchor::AnchorList* anchors,
                                           std::function<void(Media::RenderBuffer*)> callback) {
    auto buffer = std::make_shared<RenderingBuffer>();
    auto cache = std::make_shared<ResourceCache>(temporaryImageCacheSize);
    walkKeepingAlive(objectWorker, buffer, cache, [&] { walk(scene, int32_t(time), *buffer, *cache, anchors, maxLayer, true, time); });
    objectWorker.addTask(0, [buffer, cache, callback = std::move(callback)] { callback(buffer.get()); });
}

void RenderVideoWorker::queueObjectTask(RenderObject& context, const std::shared_ptr<Edit::Object>& object,
                                        bool onlyCleared) {
    context.setObject(object);
    context.collectTargetObjects(Effect::kMediaVideo);
    context.addGroupControlTargets();
    try {
        context.preInputTargetObjects();
    } catch (const std::exception& e) {
        // Kept in order with the object tasks: the frame in progress is the one that misses it.
        objectWorker.addTaskCopy(0, [this, layer = object->layer, what = std::string(e.what())] {
            recordObjectFailure(layer, what);
        });
        context.targets.reset();
        return;
    }
    // The frame's transparent clear waits for the first object only when that object is a plain
    // picture; any other settles it before it renders.
    const bool leavesClear = onlyCleared && isPlainPicture(*object);
    objectWorker.addTaskCopy(0, [this, task = context, onlyCleared, leavesClear]() mutable {
        Media::RenderBuffer* frame = task.baseView.target;
        if (frame) {
            if (!leavesClear) frame->settleClear();
            frame->onlyCleared = onlyCleared;
        }
        try {
            task.renderVideo();
        } catch (const std::exception& e) {
            recordObjectFailure(task.object->layer, e.what());
        }
        if (frame) {
            frame->onlyCleared = false;
            frame->settleClear();  // a picture that drew nothing leaves the frame cleared
        }
    });
    context.targets.reset();
}

void RenderVideoWorker::recordObjectFailure(int32_t layer, const std::string& what) {
    System::Log::error("Render::RenderVideoWorker::renderVideo", "object render failed. layer=%d\n%s", layer,
                       what.c_str());
    previousObjectBuffer.reset();
    if (frameFailure_.empty()) frameFailure_ = L"Layer " + std::to_wstring(layer + 1) + L": " + System::fromAnsi(what);
}

void RenderVideoWorker::reportFrameFailure() {
    if (frameFailure_.empty() || !reportedFailures_.insert(frameFailure_).second) return;
    Dialog::postError(L"オブジェクトの描画に失敗しました\n\n%s", frameFailure_.c_str());
}

void RenderVideoWorker::queueControlTask(RenderObject& context, const std::shared_ptr<Edit::Object>& object) {
    context.setObject(object);
    object->effects[0]->preInputVideo(context);
    objectWorker.addTaskCopy(0, [this, task = context]() mutable {
        if (task.videoWorker) task.videoWorker->previousObjectBuffer.reset();
        Effect::EffectBase& control = *task.object->effects[0];
        try {
            control.controlVideo(task);
            if (task.anchorList) {
                task.fixedSizeAnchor = 1;
                control.drawAnchor(task, 0, 0);
            }
        } catch (const std::exception& e) {
            recordObjectFailure(task.object->layer, e.what());
        }
    });
    context.targets.reset();
    context.preInputBuffer.reset();  // the before picture of a scene change is its task's alone
}

void RenderVideoWorker::walk(Edit::Scene& scene, int32_t frame, Media::RenderBuffer& target, ResourceCache& cache,
                             Anchor::AnchorList* anchors, int32_t maxLayer, bool nested, double time) {
    RenderObject context;
    context.scene = &scene;
    context.frame = context.baseFrame = frame;
    context.time = double(frame);
    context.baseView.target = &target;
    context.anchorList = anchors;
    context.resourceCache = &cache;
    context.videoWorker = this;

    const uint32_t width = uint32_t(scene.width), height = uint32_t(scene.height);
    const System::RGBA bg = scene.background;
    const float clear[4] = {bg.r * bg.a, bg.g * bg.a, bg.b * bg.a, bg.a};
    // Whether nothing but a transparent clear was queued for the frame yet. That clear is left
    // pending: a first object copied over the whole frame makes it needless (on a software
    // device clearing a frame costs about as much as copying one). Every task the walk queues
    // before settles it, and the walk's last task settles it at the latest.
    bool onlyCleared = clear[0] == 0 && clear[1] == 0 && clear[2] == 0 && clear[3] == 0;
    objectWorker.addTask(0, [&target, width, height, pending = onlyCleared, clear0 = clear[0],
                             clear1 = clear[1], clear2 = clear[2], clear3 = clear[3]] {
        target.createTexture2D(width, height);
        target.clearPending = false;
        if (!target.texture) return;  // an empty scene has nothing to clear
        if (pending) {
            target.clearPending = true;
            return;
        }
        if (!target.renderTargetView) target.createRenderTargetView();
        const float color[4] = {clear0, clear1, clear2, clear3};
        Media::Direct3DService::Get().context->ClearRenderTargetView(target.renderTargetView.Get(), color);
    });
    auto settleClear = [&] {
        if (onlyCleared) objectWorker.addTask(0, [&target] { target.settleClear(); });
        onlyCleared = false;
    };

    const int32_t sceneKey = scene.id + (nested ? kNestedKeyOffset : 0);
    if (!renderingScenes.insert(sceneKey).second) {
        System::Log::warn("Render::RenderWorkerBase::RenderSection::RenderSection", "recursive scene. index=%d num=%d",
                          sceneKey, int32_t(renderingScenes.size()));
        settleClear();
        return;
    }
    struct RemoveKey {
        std::unordered_set<int32_t, KeyHash>& set;
        int32_t key;
        ~RemoveKey() { set.erase(key); }
    } removeKey{renderingScenes, sceneKey};

    struct GroupEntry {
        std::shared_ptr<Edit::Object> object;
        int32_t end;
    };
    std::vector<GroupEntry> groupStack;
    int32_t timeControlEnd = -1;
    std::shared_ptr<Edit::Object> cameraObject;  // the camera control in force
    CameraBatch batch;
    ClippingRun clipping;
    // The first object that is not a clipping one fixes where an open run ends.
    auto fixClippingEnd = [&](const Edit::Object& object) {
        if (clipping.isOpen() && clipping.endLayer == 0) clipping.endLayer = controlEnd(object);
    };

    const int32_t last = std::min(scene.lastLayer, maxLayer);
    for (int32_t i = 0; i <= last; ++i) {
        // The object itself marks a time control in force: its end may be layer 0.
        if (context.timeControlObject && timeControlEnd < i) {
            context.timeControlObject.reset();
            context.frame = context.baseFrame;
            context.time = double(context.baseFrame);
            timeControlEnd = -1;
        }
        if (nested) {
            context.frame = context.baseFrame;
            context.time = double(context.baseFrame);
        }
        std::shared_ptr<Edit::Object> object = findLayerObject(scene, i, context.frame, Effect::kMediaVideo);
        if (!object) continue;
        if (nested) {
            double t = std::min(double(object->end), time);
            context.time = t;
            context.frame = int32_t(t);
            context.subFrame = time - t;
        }
        context.layer = i;
        context.baseView.layerMatrix.reset();
        if (!groupStack.empty()) {
            while (!groupStack.empty() && groupStack.back().end < i) groupStack.pop_back();
            context.baseView.groupObject = groupStack.empty() ? nullptr : groupStack.back().object;
        }
        std::shared_ptr<Edit::Object> group = context.baseView.groupObject;
        if (!object->groupControl) context.baseView.groupObject.reset();
        if (cameraObject && rangeEnd(*cameraObject) < i) {
            flushCameraBatch(context, batch);
            cameraObject.reset();
            context.cameraBatch = nullptr;
        }
        // After the camera's batch: the objects it holds may be the ones the run clips.
        if (clipping.isOpen() && clipping.endLayer != 0 && clipping.endLayer < i) flushClippingRun(context, clipping);

        Effect::EffectBase& first = *object->effects[0];
        if (first.kind == Effect::kKindControl) {
            settleClear();
            fixClippingEnd(*object);
            if (isNamed(first, Effect::GroupControl::kName)) {
                // The enclosing group is the one in force for this object: none when its own
                // "group.control" flag is off.
                const std::shared_ptr<Edit::Object>& enclosing = context.baseView.groupObject;
                if (auto* control = dynamic_cast<Effect::GroupControl*>(&first))
                    control->parentLayer = enclosing ? enclosing->layer : -1;
                queueControlTask(context, object);
                context.baseView.groupObject = object;
                groupStack.push_back({object, rangeEnd(*object)});
            } else if (isNamed(first, Effect::CameraControl::kName)) {
                flushCameraBatch(context, batch);
                context.baseView.cameraObject.reset();
                queueControlTask(context, object);
                cameraObject = object;
                context.baseView.cameraObject = object;
                context.cameraBatch = &batch;
            } else if (isNamed(first, Effect::TimeControl::kName)) {
                if (nested) {
                    context.baseView.groupObject = group;
                    continue;
                }
                if (context.timeControlObject) {
                    context.frame = context.baseFrame;
                    context.time = double(context.baseFrame);
                }
                context.setObject(object);
                first.preInputVideo(context);
                context.timeControlObject = object;
                timeControlEnd = controlEnd(*object);
            } else {
                // A filter object or a partial filter splits the camera's batch: what came before
                // it is drawn first, what follows starts a new batch under the same camera.
                const bool splits = cameraObject && (first.filterObject || first.partialFilter);
                if (splits) flushCameraBatch(context, batch);
                queueControlTask(context, object);
                if (splits) context.baseView.cameraObject = cameraObject;
            }
            context.baseView.groupObject = group;
            continue;
        }
        if (first.kind != Effect::kKindInput) continue;
        if (object->effects.size() < 2) continue;
        const uint8_t outputMedia = object->effects[1]->media;
        if (outputMedia != Effect::kMediaVideo && outputMedia != Effect::kMediaBoth) continue;
        if (object->clipping) {
            settleClear();
            addClippingObject(context, clipping, object);
            context.baseView.groupObject = group;
            continue;
        }
        fixClippingEnd(*object);
        // Objects in a camera's range wait in its batch, without a layer offset.
        if (cameraObject) {
            settleClear();
            batch.entries.push_back({context, object, 1000000000.0f});
            context.baseView.groupObject = group;
            continue;
        }
        const Edit::LayerObjectList& record = scene.getLayerObjectList(i);
        if (record.layer->x != 0 || record.layer->y != 0)
            context.baseView.layerMatrix =
                std::make_shared<Media::LayerMatrix>(record.layer->x, record.layer->y, width, height);
        queueObjectTask(context, object, onlyCleared);
        onlyCleared = false;
        context.baseView.groupObject = group;
    }
    flushCameraBatch(context, batch);
    flushClippingRun(context, clipping);

    objectWorker.addTask(0, [this, &target] {
        target.settleClear();  // nothing was drawn
        previousObjectBuffer.reset();
        Media::Direct3DService::Get().context->Flush();
    });
}

}  // namespace Render
