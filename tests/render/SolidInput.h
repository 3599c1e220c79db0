/*
 * Supplies a picture of known size and colour, built anew from the public fields on every
 * inputVideo call, so changed fields show in the next one.
 */
#pragma once
// An input effect for render tests: a solid premultiplied rectangle, with an optional pre-input hook.
#include <functional>
#include <memory>

#include "effect/EffectBase.h"
#include "media/GpuFixture.h"

namespace Test {

class SolidInput : public Effect::EffectBase {
public:
    // The colour reaches clear() unconverted, so it must already be premultiplied: half-opaque red
    // is {0.5, 0, 0, 0.5}.
    SolidInput(uint32_t w, uint32_t h, Float4 c)
        : EffectBase(L"test solid", Effect::kKindInput, Effect::kMediaVideo), width(w), height(h), color(c) {}
    // Yields null, so instances have to be constructed directly.
    std::shared_ptr<EffectBase> create() const override { return nullptr; }
    Buffer inputVideo(Render::RenderObject&) override {
        auto image = std::make_shared<Media::ResourceBuffer>(width, height);
        image->clear(color[0], color[1], color[2], color[3]);
        return image;
    }
    // The check matters because calling an empty std::function throws.
    void preInputVideo(Render::RenderObject& context) override {
        if (preInput) preInput(context);
    }
    uint32_t width, height;
    Float4 color;
    std::function<void(Render::RenderObject&)> preInput;
};

}  // namespace Test
