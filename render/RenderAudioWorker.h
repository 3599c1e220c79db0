#pragma once
// The audio render service: the sound of a scene, one frame at a time. The section thread takes
// requests, holds the model lock shared and walks the frame's layers; the walk queues one task
// per sounding object on the object thread, which runs the object's audio chain and mixes it
// into the frame's buffer. Whole one-second blocks of scenes used as sources are built here too.
#include <cstdint>
#include <functional>
#include <memory>

#include "core/Sync.h"
#include "core/WorkerThread.h"
#include "media/AudioBuffer.h"
#include "render/RenderObject.h"
#include "render/RenderVideoWorker.h"

namespace Edit {
class EditService;
class Scene;
}  // namespace Edit

namespace Render {

class RenderAudioWorker : public RenderWorkerBase {
public:
    using Callback = std::function<void(int32_t frame, Media::AudioBuffer& buffer)>;
    using BlockCallback = std::function<void(std::shared_ptr<Media::AudioBlockBuffer>)>;

    // A frame's samples rendered for a waiting video render: ready once its event is set. The
    // waiting render keeps its shared hold of the model lock; the audio walk takes one beside it.
    class RenderingBuffer : public PreInputBuffer, public Media::AudioBuffer, public Sync::Event {};

    RenderAudioWorker();
    ~RenderAudioWorker();
    RenderAudioWorker(const RenderAudioWorker&) = delete;
    RenderAudioWorker& operator=(const RenderAudioWorker&) = delete;

    // Any thread; returns at once. An edit-preview request replaces the queued ones of its type.
    void requestAudio(RenderTaskType type, int32_t sceneId, int32_t frame, Callback callback);
    // Walks the frames of one second of the scene on the calling thread; the callback gets the
    // block on the object thread.
    void createSceneAudioBlock(Edit::Scene& scene, int32_t blockIndex, BlockCallback callback);
    // The samples of a frame for a render that waits on the buffer's event.
    std::shared_ptr<RenderingBuffer> createRenderingBuffer(Edit::Scene& scene, int32_t frame);
    // Walks the scene at the frame and queues its tasks; callers wait on the object thread.
    void renderSection(Edit::Scene& scene, int32_t frame, Media::AudioBuffer& output);
    void queueObjectTask(RenderObject& context, const std::shared_ptr<Edit::Object>& object);
    void queueControlTask(RenderObject& context, const std::shared_ptr<Edit::Object>& object);
    void waitObjectTasks() { objectWorker.waitAll(); }
    void stop();

    // The first sample of a frame: llround(audio rate × frame × video scale / video rate).
    static int64_t samplePosition(const Edit::Scene& scene, int64_t frame);

    Worker::WorkerThread sectionWorker{"RenderAudioWorker"};
    Edit::EditService* editService;
    Worker::WorkerThread objectWorker{"RenderObjectWorkerAudio"};

private:
    void setFrame(RenderObject& context, int32_t frame);
};

}  // namespace Render
