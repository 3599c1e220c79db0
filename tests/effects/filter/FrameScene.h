#pragma once
// A 64 x 48 scene of the edit service rendered one frame at a time through the video worker, for
// filters that draw through the render walk; a scene shown as a filter's source; and an input
// effect giving a fixed picture.
#include <functional>
#include <vector>

#include "CpuImage.h"
#include "effect/EffectService.h"
#include "effects/object/OutputEffects.h"
#include "project/EditService.h"
#include "project/Scene.h"
#include "render/CacheInstance.h"
#include "render/ImageCache.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"

namespace Test {

class PictureInput : public Effect::EffectBase {
public:
    explicit PictureInput(Image picture)
        : EffectBase(L"test picture", Effect::kKindInput, Effect::kMediaVideo), picture(std::move(picture)) {}
    std::shared_ptr<EffectBase> create() const override { return nullptr; }
    Buffer inputVideo(Render::RenderObject&) override { return upload(picture); }
    void preInputVideo(Render::RenderObject& context) override {
        if (preInput) preInput(context);
    }
    Image picture;
    std::function<void(Render::RenderObject&)> preInput;
};

// A scene of the edit service showing a picture on every frame, for filters that take a scene as
// their source: the program's own scene source renders it through the render service when a
// filter's pre-load asks; `asked` gets each frame it rendered.
struct SourceScene {
    SourceScene(int32_t id, Image picture, int32_t lastFrame) : id(id) {
        auto scene = System::Singleton<Edit::EditService>::instance()->project.getOrCreateScene(id);
        scene->width = picture.w, scene->height = picture.h;
        scene->background = {0, 0, 0, 0};
        scene->videoRate = 30, scene->videoScale = 1, scene->lastFrame = lastFrame;
        auto input = std::make_shared<PictureInput>(std::move(picture));
        input->preInput = [this](Render::RenderObject& context) { asked.push_back(context.frame); };
        auto object = scene->createEmptyObject(0, 0, lastFrame);
        object->effects = {input, std::make_shared<Effect::VideoOutput>()};
        scene->refreshObjectList();
    }
    ~SourceScene() {
        System::Singleton<Edit::EditService>::instance()->project.scenes.erase(id);
        Cache::CacheInstance::caches().imageCache().removeSceneSources();
    }
    SourceScene(const SourceScene&) = delete;
    SourceScene& operator=(const SourceScene&) = delete;
    // Waits until the renders a pre-load queued have stored their frames.
    void waitRendered() { System::Singleton<Render::RenderService>::instance()->videoWorker.objectWorker.waitAll(); }

    System::Singleton<Edit::EditService>::Holder edit;
    System::Singleton<Render::RenderService>::Holder render;
    int32_t id;
    std::vector<int> asked;
};

template <class T>
std::shared_ptr<T> registryInstance() {
    return std::dynamic_pointer_cast<T>(Effect::EffectService::current().createEffect(T::kName));
}

struct FrameScene : ::testing::Test {
    void SetUp() override {
        System::Singleton<Edit::EditService>::acquire();
        edit = System::Singleton<Edit::EditService>::instance();
        scene = edit->project.getOrCreateScene(7);
        scene->width = 64, scene->height = 48;
        scene->background = {0, 0, 0, 0};
        worker = std::make_unique<Render::RenderVideoWorker>();
    }
    void TearDown() override {
        worker.reset();
        edit->project.scenes.erase(7);
        System::Singleton<Edit::EditService>::release();
    }
    std::shared_ptr<Edit::Object> addObject(int32_t layer, std::vector<std::shared_ptr<Effect::EffectBase>> effects) {
        auto object = scene->createEmptyObject(layer, 0, 99);
        object->effects = std::move(effects);
        scene->refreshObjectList();
        return object;
    }
    Image render() {
        Image frame(scene->width, scene->height);
        worker->requestRenderingFrame(Render::RenderTaskType::OneShot, scene->id, 0,
                                      [&](int32_t, Media::RenderBuffer& buffer, Anchor::AnchorList&) {
                                          frame.px = readBack(buffer.texture.Get());
                                      });
        worker->frameWorker.waitAll();
        return frame;
    }

    Edit::EditService* edit = nullptr;
    std::shared_ptr<Edit::Scene> scene;
    std::unique_ptr<Render::RenderVideoWorker> worker;
};

}  // namespace Test
