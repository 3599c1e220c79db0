/*
 * Ends a camera's hold on the objects gathered during the section walk. The flush works out the
 * camera's matrix at once, gives each object drawn in 3-D a depth key from it, sorts those and
 * queues them, then the camera's own control task, then the remaining objects with no camera set.
 * The sorted lists point into the batch's entries, so the batch must neither grow nor be emptied
 * until the last object is queued.
 */
#include "render/CameraBatch.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "effect/EffectBase.h"
#include "effects/object/ControlEffects.h"
#include "effects/object/OutputEffects.h"
#include "media/RenderBuffer.h"
#include "project/Scene.h"
#include "render/RenderVideoWorker.h"

namespace Render {
namespace {

// The size test guards the read of the second effect, whose name decides between 3-D and plain
// drawing.
bool drawnByCamera(const Edit::Object& object) {
    if (!object.camera || object.clipping || object.effects.size() < 2) return false;
    return std::wcscmp(object.effects[1]->name, Effect::SimpleOutput::kName) != 0;
}

// The entry's origin in clip space: its depth over w in front of the eye, the plain depth behind
// it; translucent and blended objects after every opaque one.
float depthKey(CameraBatchEntry& entry, const Effect::Matrix& viewProjection) {
    entry.context.setObject(entry.object);
    const Effect::OutputView view = entry.context.getOutputView();
    const Effect::Matrix m = Effect::multiplyMatrix(view.getWorldMatrix(), viewProjection);
    const Effect::Vector4 p = Effect::transformPoint({0, 0, 0, 1}, m);
    // With depth 5 and w 10 the key is 0.5; with depth -3 it stays -3 and sorts later, since
    // larger keys go first.
    float key = p[2] > 0 ? p[2] / p[3] : p[2];
    // A translucent object with key 0.5 moves to -9999.5, behind opaque ones at ordinary depths.
    if (view.alpha < 1.0f || view.blend != 0) key -= 10000;
    return key;
}

}  // namespace

void sortByDepthKey(std::vector<CameraBatchEntry*>& entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const CameraBatchEntry* a, const CameraBatchEntry* b) {
        // A plain comparison would make NaN equal to every number and break the ordering the sort
        // relies on, so NaN gets a fixed place.
        if (std::isnan(a->key)) return false;
        if (std::isnan(b->key)) return true;
        return a->key > b->key;
    });
}

void RenderVideoWorker::flushCameraBatch(RenderObject& context, CameraBatch& batch) {
    const std::shared_ptr<Edit::Object> cameraObject = context.baseView.cameraObject;
    // Without a camera the batch stays as it is, entries included.
    if (!cameraObject) return;
    Media::RenderBuffer* target = context.baseView.target;

    // The camera's matrix as its set-up pass computes it on the object thread: the keys need it now.
    Effect::Matrix viewProjection = Effect::identityMatrix();
    // If the first effect is no camera control, the identity matrix stays and the keys come from
    // the objects' world matrices alone.
    if (auto* camera = dynamic_cast<Effect::CameraControl*>(cameraObject->effects[0].get())) {
        // Works on a copy, so the walk's context keeps its own layer and object.
        RenderObject cameraContext = context;
        cameraContext.layer = cameraObject->layer;
        cameraContext.setObject(cameraObject);
        const uint32_t width = context.scene ? uint32_t(context.scene->width) : 0;
        const uint32_t height = context.scene ? uint32_t(context.scene->height) : 0;
        viewProjection = camera->computeViewProjection(cameraContext, width, height);
    }

    std::vector<CameraBatchEntry*> drawn, plain;
    for (CameraBatchEntry& entry : batch.entries) {
        if (drawnByCamera(*entry.object)) {
            entry.key = depthKey(entry, viewProjection);
            drawn.push_back(&entry);
        } else {
            entry.context.baseView.cameraObject.reset();
            plain.push_back(&entry);
        }
    }
    sortByDepthKey(drawn);

    // The texture is tested when the task runs, because tasks queued earlier may still change it.
    objectWorker.addTask(0, [target] {
        if (target && target->texture) target->clearSideBuffers();
    });
    for (CameraBatchEntry* entry : drawn) queueObjectTask(entry->context, entry->object);
    queueControlTask(context, cameraObject);
    // Dropped only after the control task is queued with the camera still in the context.
    context.baseView.cameraObject.reset();
    context.firstCameraBatch = 0;
    for (CameraBatchEntry* entry : plain) queueObjectTask(entry->context, entry->object);
    batch.entries.clear();
}

}  // namespace Render
