#pragma once
// The video render service: every picture the program shows or hands on is composed here. The
// frame thread takes requests one at a time, holds the model lock shared and walks the scene's
// layers; the walk queues one task per object on the object thread, which draws into the
// frame's render buffer, and last a completion task that hands the frame to the requester.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/Config.h"
#include "core/Hash.h"
#include "core/WorkerThread.h"
#include "effect/AnchorList.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "render/ClippingRun.h"
#include "render/RenderObject.h"

namespace Edit {
class EditService;
class Scene;
}  // namespace Edit
namespace Media {
class Direct3DService;
class ImageBuffer;
}  // namespace Media

namespace Render {

class ResourceCache;

// The kind of a frame request, also its key in the frame thread's queue.
enum class RenderTaskType : int32_t { EditPreview = 1, ScenePreview = 2, PlayEdit = 3, PlayScene = 4, OneShot = 5 };

// The part the video and audio workers share: the scene keys whose walk is under way.
class RenderWorkerBase {
public:
    struct KeyHash {
        size_t operator()(int32_t key) const { return size_t(System::fnv1a(&key, sizeof key)); }
    };
    RenderWorkerBase() : renderingScenes(8) { renderingScenes.max_load_factor(1.0f); }

    std::unordered_set<int32_t, KeyHash> renderingScenes;
};

class RenderVideoWorker : public RenderWorkerBase {
public:
    using Callback = std::function<void(int32_t frame, Media::RenderBuffer& buffer, Anchor::AnchorList& anchors)>;

    // A frame rendered by a nested walk: ready once the object thread has run the walk's tasks.
    class RenderingBuffer : public PreInputBuffer, public Media::RenderBuffer {
    public:
        RenderingBuffer();
    };

    // A picture a pre-input hook leaves in the render context for the object's later renders.
    class RenderingResourceBuffer : public PreInputBuffer, public Media::ResourceBuffer {
    public:
        RenderingResourceBuffer(uint32_t width, uint32_t height) : Media::ResourceBuffer(width, height) {}
    };

    RenderVideoWorker();
    ~RenderVideoWorker();
    RenderVideoWorker(const RenderVideoWorker&) = delete;
    RenderVideoWorker& operator=(const RenderVideoWorker&) = delete;

    // Any thread; returns at once. Types 1 and 2 replace the queued requests of their type.
    void requestRenderingFrame(RenderTaskType type, int32_t sceneId, int32_t frame, Callback callback);
    // The body of a request, on the frame thread.
    void renderFrame(RenderTaskType type, int32_t sceneId, int32_t frame, const Callback& callback);
    // One frame of a scene as a top-level walk; the callback gets a CPU copy on the object thread.
    void renderSceneFrame(Edit::Scene& scene, int32_t frame,
                          std::function<void(std::shared_ptr<Media::ImageBuffer>)> callback);
    // Layers 0..maxLayer of a scene at a time, as a nested walk into a shared buffer that nobody
    // else holds (one of the few kept from earlier calls when free).
    std::shared_ptr<RenderingBuffer> renderSceneResource(Edit::Scene& scene, int32_t frame, double time,
                                                         int32_t maxLayer);
    void renderTargetObject(Edit::Scene& scene, double time, int32_t maxLayer, Anchor::AnchorList* anchors,
                            std::function<void(Media::RenderBuffer*)> callback);

    // Builds and queues the object task of the context's object (frame thread).
    // onlyCleared: nothing was queued for the frame since its transparent clear.
    void queueObjectTask(RenderObject& context, const std::shared_ptr<Edit::Object>& object,
                         bool onlyCleared = false);
    // Builds and queues the control task of a control object (frame thread).
    void queueControlTask(RenderObject& context, const std::shared_ptr<Edit::Object>& object);
    // Queues the objects a camera held back: those it draws ordered by depth, its finishing task,
    // then the others in walk order (frame thread). Nothing without a camera on the context.
    void flushCameraBatch(RenderObject& context, CameraBatch& batch);
    // A drawable object with the clipping flag: opens a run when none is open (the frame so far
    // kept as its backdrop) and draws the object into the run's mask (frame thread).
    void addClippingObject(RenderObject& context, ClippingRun& run, const std::shared_ptr<Edit::Object>& object);
    // Ends an open run: the frame keeps what was drawn since the backdrop only under the mask, and
    // the edit preview paints the mask in the clipping colour when that option is on (frame thread).
    void flushClippingRun(RenderObject& context, ClippingRun& run);
    // Waits until the object thread has run everything queued so far.
    void waitObjectTasks() { objectWorker.waitAll(); }
    // Stops both threads; requests posted afterwards are dropped.
    void stop();
    // Sets a preview option by its settings key; false for a key it does not have. Called inside
    // an update section, so no frame reads the option while it changes.
    bool setPreviewOption(const char* key, bool enable);
    // Why an object of the frame being completed was left out (object thread: in the frame's
    // completion callback); empty when every object was drawn.
    const std::wstring& frameFailure() const { return frameFailure_; }

    Worker::WorkerThread frameWorker{"RenderVideoWorker"};
    Media::Direct3DService* Direct3D;
    Edit::EditService* editService;
    int32_t temporaryImageCacheSize = 0;
    Buffer previousObjectBuffer;
    int32_t gridXY = 0;
    int32_t cameraGrid = 1;
    int32_t visibleClippingObject = 1;
    int32_t cameraFreeView = 0;
    std::atomic<int32_t> playerFrame{0};
    float clippingMaskColor[4] = {};
    Anchor::AnchorList anchorList;
    Worker::WorkerThread objectWorker{"RenderObjectWorkerVideo"};

private:
    // The section walk of one scene at one frame (frame thread).
    void walk(Edit::Scene& scene, int32_t frame, Media::RenderBuffer& target, ResourceCache& cache,
              Anchor::AnchorList* anchors, int32_t maxLayer, bool nested, double time);

    // An object's drawing failed (object thread): the object is left out of the frame.
    void recordObjectFailure(int32_t layer, const std::string& what);
    // Shows a preview's failure once per distinct text (object thread).
    void reportFrameFailure();

    std::unique_ptr<Media::RenderBuffer> frameBuffer_;  // the top-level frame, reused (frame thread)
    // Buffers of nested walks, reused once their last holder let them go (frame thread).
    std::vector<std::shared_ptr<RenderingBuffer>> sceneBuffers_;
    std::shared_ptr<RenderingBuffer> takeSceneBuffer();
    std::wstring frameFailure_;                         // object thread
    std::unordered_set<std::wstring> reportedFailures_;  // object thread
    System::Config config_{"Render.video"};
};

}  // namespace Render
