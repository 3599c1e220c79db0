/*
 * Renders a scene's sound frame by frame on two threads. A request takes the model lock shared on
 * the section thread and calls renderSection, which walks the layers with one RenderObject context
 * and queues copies of it; the object thread runs those copies and mixes into the output buffer.
 * Whoever starts a walk must keep that buffer alive until the queued tasks have run, by draining
 * objectWorker or by sharing ownership with them. A per-thread list of scenes under way stops a
 * scene from being rendered inside itself.
 */
#include "render/RenderAudioWorker.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <vector>

#include "core/Log.h"
#include "core/Singleton.h"
#include "effect/EffectBase.h"
#include "effects/object/ControlEffects.h"
#include "project/EditService.h"
#include "project/Scene.h"
#include "project/UpdateSection.h"
#include "render/CacheInstance.h"
#include "render/PreviewPlayback.h"

namespace Render {
namespace {

bool isNamed(const Effect::EffectBase& effect, const wchar_t* name) { return std::wcscmp(effect.name, name) == 0; }
bool hasAudio(uint8_t media) { return media == Effect::kMediaAudio || media == Effect::kMediaBoth; }

// The scenes whose audio walk is under way on this thread, outermost first. Walks run on the
// section thread and on whichever thread asks for a scene block (the video thread too), so each
// has its own. Kept trivially destructible: a thread-local object with a destructor is destroyed
// at thread exit after the toolchain's thread storage has been freed, which corrupts the heap.
struct WalkingScenes {
    static constexpr int32_t kMax = 256;
    int32_t ids[kMax];
    int32_t count;

    // False when the scene is being walked already (or the nesting is absurdly deep).
    bool enter(int32_t id) {
        if (count >= kMax || std::find(ids, ids + count, id) != ids + count) return false;
        ids[count++] = id;
        return true;
    }
    void leave(int32_t id) {
        int32_t* end = std::remove(ids, ids + count, id);
        count = int32_t(end - ids);
    }
    void clear() { count = 0; }
    bool contains(int32_t id) const { return std::find(ids, ids + count, id) != ids + count; }
};

WalkingScenes& walkingScenes() {
    thread_local WalkingScenes scenes{};
    return scenes;
}

// Waits for the object thread when it leaves scope: queued tasks point at buffers on the stack.
struct WaitTasks {
    Worker::WorkerThread& worker;
    ~WaitTasks() { worker.waitAll(); }
};

}  // namespace

RenderAudioWorker::RenderAudioWorker() : editService(System::Singleton<Edit::EditService>::instance()) {
    objectWorker.setMax(10);
}

RenderAudioWorker::~RenderAudioWorker() { stop(); }

// The section thread stops first because its tasks queue work on objectWorker and wait for it; the
// other order would leave them queuing to a stopped worker.
void RenderAudioWorker::stop() {
    sectionWorker.stop();
    objectWorker.stop();
}

// Each position is rounded from the frame number itself, not summed, so rounding errors do not add
// up and frames adjoin without gaps. At 44100 Hz with rate 30000 and scale 1001, frames 0 to 3
// start at 0, 1471, 2943 and 4414, so their lengths vary between 1471 and 1472 samples.
int64_t RenderAudioWorker::samplePosition(const Edit::Scene& scene, int64_t frame) {
    if (scene.videoRate <= 0) return 0;
    return std::llround(double(scene.audioRate) * double(frame) * scene.videoScale / scene.videoRate);
}

void RenderAudioWorker::setFrame(RenderObject& context, int32_t frame) {
    context.frame = frame;
    context.time = double(frame);
    context.frameSamplePosition = samplePosition(*context.scene, frame);
    context.frameSampleCount = int32_t(samplePosition(*context.scene, int64_t(frame) + 1) - context.frameSamplePosition);
}

void RenderAudioWorker::requestAudio(RenderTaskType type, int32_t sceneId, int32_t frame, Callback callback) {
    const int key = int(type);
    if (type == RenderTaskType::EditPreview) sectionWorker.cancelTask(key);
    sectionWorker.addTask(key, [this, type, sceneId, frame, callback = std::move(callback)] {
        if (type == RenderTaskType::EditPreview && scenePreviewShowsOther(sceneId))
            if (auto* caches = System::Singleton<Cache::CacheSet>::instance()) caches->audioCache().clearSceneCache();
        Edit::EditService& edit = editService ? *editService : *System::Singleton<Edit::EditService>::instance();
        Media::AudioBuffer buffer;
        {
            // Declaration order matters: wait is destroyed before scene and read, so the object
            // tasks have finished when the model lock is released. A scene that is gone throws,
            // and the callback is then not reached.
            Edit::ReadSection read(edit);
            std::shared_ptr<Edit::Scene> scene = edit.findSceneOrThrow(sceneId);
            // Only the section-thread requests clear the list. createSceneAudioBlock may run
            // inside a walk on the same thread and must still see the outer scenes.
            walkingScenes().clear();
            WaitTasks wait{objectWorker};  // before the lock goes
            renderSection(*scene, frame, buffer);
        }
        // The buffer lives on this stack, so the callback must copy what it wants to keep.
        callback(frame, buffer);
    });
}

std::shared_ptr<RenderAudioWorker::RenderingBuffer> RenderAudioWorker::createRenderingBuffer(Edit::Scene& scene,
                                                                                             int32_t frame) {
    auto buffer = std::make_shared<RenderingBuffer>();
    const int32_t sceneId = scene.id;
    // The waiter is released once the task is done with: run to its end, failed, or dropped
    // unrun by a stopped worker.
    std::shared_ptr<void> signal(nullptr, [buffer](void*) { buffer->set(); });
    // shared_ptr calls its deleter for a null pointer too, once the last copy is gone. The task
    // holds a copy after this function returns, so the event is set when the task is destroyed,
    // not when it is queued.
    sectionWorker.addTask(int(RenderTaskType::OneShot), [this, buffer, signal, sceneId, frame] {
        Edit::EditService& edit = editService ? *editService : *System::Singleton<Edit::EditService>::instance();
        // The requester keeps its shared hold while it waits; this walk takes its own beside it.
        Edit::ReadSection read(edit);
        std::shared_ptr<Edit::Scene> target = edit.project.findScene(sceneId);
        if (!target) return;
        walkingScenes().clear();
        WaitTasks wait{objectWorker};
        renderSection(*target, frame, *buffer);
    });
    return buffer;
}

void RenderAudioWorker::createSceneAudioBlock(Edit::Scene& scene, int32_t blockIndex, BlockCallback callback) {
    // A scene asked for inside its own walk shows itself: it gets no block (a silent one would
    // be stored and heard where the scene plays at the top).
    if (walkingScenes().contains(scene.id)) {
        System::Log::warnW("Render::RenderAudioWorker::createSceneAudioBlock", L"recursive scene. index=%d num=%d",
                           scene.id, walkingScenes().count);
        // Called at once on the calling thread, unlike the completion below.
        callback(nullptr);
        return;
    }
    const int32_t rate = scene.audioRate;
    auto block = std::make_shared<Media::AudioBlockBuffer>(rate, 2);
    block->clear();
    auto frameBuffer = std::make_shared<Media::AudioBuffer>();
    const int64_t first = int64_t(blockIndex) * rate;
    // Rounds down to the frame the block starts in. For block 1 at 44100 Hz with rate 30000 and
    // scale 1001, first is 44100 and firstFrame 29; that frame starts at 42673, so offset is 1427
    // and its last 44 samples open the block. Frame 30 starts at 44144, which equals first +
    // filled, so its offset is 0.
    const int64_t firstFrame = first * scene.videoRate / (int64_t(rate) * std::max(scene.videoScale, 1));
    int32_t filled = 0;
    // Every task a frame's walk queues writes into the frame buffer: the tasks that follow keep it,
    // the completion too, and when a walk throws a task of its own.
    try {
        // One frame buffer serves all frames: this relies on the object thread running tasks in
        // queue order, so that a frame is copied out before the next walk's first task clears it.
        for (int64_t i = firstFrame; i <= scene.lastFrame && filled < rate; ++i) {
            renderSection(scene, int32_t(i), *frameBuffer);
            const int64_t at = samplePosition(scene, i);
            const int32_t offset = int32_t(first + filled - at);
            const int32_t count = int32_t(samplePosition(scene, i + 1) - at);
            // The unsigned comparison also catches a negative offset, which wraps to a huge value.
            // An offset equal to count passes: rounding can put the block's start at the very end
            // of the first frame, which then adds nothing.
            if (uint32_t(offset) > uint32_t(count)) {
                System::Log::error("Render::RenderAudioWorker::createSceneAudioBlock", "invalid rendering sample position.");
                break;
            }
            objectWorker.addTask(0, [block, frameBuffer, offset, count, filled] {
                if (frameBuffer->sampleNum != count) {
                    System::Log::error("Render::RenderAudioWorker::createSceneAudioBlock::<lambda_1>::operator ()",
                                       "invalid rendering sample num.");
                    return;
                }
                block->copy(filled, *frameBuffer, offset, count);
            });
            filled += count - offset;
        }
    } catch (...) {
        objectWorker.addTask(0, [frameBuffer] {});
        throw;
    }
    objectWorker.addTask(0, [block, frameBuffer, callback = std::move(callback)] { callback(block); });
}

void RenderAudioWorker::renderSection(Edit::Scene& scene, int32_t frame, Media::AudioBuffer& output) {
    RenderObject context;
    context.scene = &scene;
    context.baseFrame = context.sectionFrame = frame;
    setFrame(context, frame);
    context.sampleRate = scene.audioRate;
    context.audioOutput = &output;
    context.audioWorker = this;
    const int32_t count = context.frameSampleCount;
    // Queued before the recursion test, so even a refused walk leaves a cleared buffer of the
    // right length. The count is that of the section frame, whatever a time control does to the
    // context later.
    objectWorker.addTask(0, [&output, count] {
        output.allocate(count, 2);
        output.clear();
    });

    WalkingScenes& scenes = walkingScenes();
    const int32_t key = scene.id;
    if (!scenes.enter(key)) {
        System::Log::warnW("Render::RenderWorkerBase::RenderSection::RenderSection", L"recursive scene. index=%d num=%d",
                           key, scenes.count);
        return;
    }
    // Built only after enter succeeded: a refused inner walk must not take out the entry of the
    // outer walk of the same scene.
    struct LeaveScene {
        WalkingScenes& scenes;
        int32_t key;
        ~LeaveScene() { scenes.leave(key); }
    } leaveScene{scenes, key};

    struct GroupEntry {
        std::shared_ptr<Edit::Object> object;
        int32_t end;
    };
    std::vector<GroupEntry> groupStack;
    int32_t timeControlEnd = 0;
    auto endTimeControl = [&] {
        context.timeControlObject.reset();
        setFrame(context, context.sectionFrame);
        timeControlEnd = 0;
    };
    for (int32_t layer = 0; layer <= scene.lastLayer; ++layer) {
        if (context.timeControlObject && timeControlEnd < layer) endTimeControl();
        std::shared_ptr<Edit::Object> object = findLayerObject(scene, layer, context.frame, Effect::kMediaAudio);
        if (!object) continue;
        context.layer = layer;
        context.layerVolume.reset();
        while (!groupStack.empty() && groupStack.back().end < layer) groupStack.pop_back();
        // The innermost open group applies, and only to objects with groupControl set. A group on
        // layer 2 with end 5 covers layers 3 to 5; at layer 6 its entry is popped because 5 < 6.
        context.groupAudioObject = groupStack.empty() || !object->groupControl ? nullptr : groupStack.back().object;

        Effect::EffectBase& first = *object->effects[0];
        if (first.kind == Effect::kKindControl) {
            if (isNamed(first, Effect::GroupAudioControl::kName)) {
                if (auto* control = dynamic_cast<Effect::GroupAudioControl*>(&first))
                    control->parentLayer = context.groupAudioObject ? context.groupAudioObject->layer : -1;
                queueControlTask(context, object);
                context.groupAudioObject = object;
                groupStack.push_back({object, rangeEnd(*object)});
            } else if (isNamed(first, Effect::TimeControl::kName)) {
                // Time controls replace one another instead of nesting, so the context returns to
                // sectionFrame before the new one acts on it.
                if (context.timeControlObject) endTimeControl();
                context.setObject(object);
                first.preInputAudio(context);
                context.timeControlObject = object;
                timeControlEnd = controlEnd(*object);
            } else {
                queueControlTask(context, object);
            }
            continue;
        }
        if (first.kind != Effect::kKindInput || !hasAudio(first.media)) continue;
        const Edit::Layer& settings = *scene.getLayerObjectList(layer).layer;
        // Default settings leave layerVolume null. Volume 80 with balance 50 gives left 0.4 and
        // right 0.8; with balance -25 it gives left 0.8 and right 0.6. A new Volume is made for
        // each layer because queued copies may still hold the earlier one.
        if (settings.volume != 100.0f || settings.balance != 0.0f) {
            auto volume = std::make_shared<Media::Volume>();
            volume->left = volume->right = settings.volume * 0.01f;
            const float b = settings.balance * 0.01f;
            if (b > 0) volume->left *= 1.0f - b;
            if (b < 0) volume->right *= 1.0f + b;
            context.layerVolume = std::move(volume);
        }
        queueObjectTask(context, object);
    }
}

// preInputTargetAudio runs here on the walking thread, before the context is copied, so the task
// carries whatever the effects put into it. Resetting targets afterwards touches only the walk's
// own context.
void RenderAudioWorker::queueObjectTask(RenderObject& context, const std::shared_ptr<Edit::Object>& object) {
    context.setObject(object);
    context.objectSampleOffset = context.frameSamplePosition - samplePosition(*context.scene, object->start);
    context.collectTargetObjects(Effect::kMediaAudio);
    context.preInputTargetAudio();
    objectWorker.addTaskCopy(0, [task = context]() mutable { task.renderAudio(); });
    context.targets.reset();
}

// A control runs without collected targets: only its head effect is called, preInputAudio now and
// controlAudio later on the object thread, in queue order with the objects around it.
void RenderAudioWorker::queueControlTask(RenderObject& context, const std::shared_ptr<Edit::Object>& object) {
    context.setObject(object);
    context.objectSampleOffset = context.frameSamplePosition - samplePosition(*context.scene, object->start);
    object->effects[0]->preInputAudio(context);
    objectWorker.addTaskCopy(0, [task = context]() mutable { task.object->effects[0]->controlAudio(task); });
    context.targets.reset();
}

}  // namespace Render
