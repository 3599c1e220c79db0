#pragma once
// A 64 x 48 scene of the edit service rendered one frame at a time through the video worker, for
// filters that draw through the render walk; and an input effect giving a fixed picture.
#include "CpuImage.h"
#include "effect/EffectService.h"
#include "project/EditService.h"
#include "project/Scene.h"
#include "render/RenderVideoWorker.h"

namespace Test {

class PictureInput : public Effect::EffectBase {
public:
    explicit PictureInput(Image picture)
        : EffectBase(L"test picture", Effect::kKindInput, Effect::kMediaVideo), picture(std::move(picture)) {}
    std::shared_ptr<EffectBase> create() const override { return nullptr; }
    Buffer inputVideo(Render::RenderObject&) override { return upload(picture); }
    Image picture;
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
