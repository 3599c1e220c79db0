#pragma once
// A filter that paints its input blue where it lies, as filters that draw into their input do:
// a picture shared between frames or objects must never reach it.
#include "effect/EffectBase.h"
#include "media/ResourceBuffer.h"

namespace Test {

class PaintingFilter : public Effect::EffectBase {
public:
    PaintingFilter() : EffectBase(L"test painting", Effect::kKindFilter, Effect::kMediaVideo) {}
    std::shared_ptr<EffectBase> create() const override { return nullptr; }
    Buffer filterVideo(Render::RenderObject&, Buffer input) override {
        if (input) input->clear(0, 0, 1, 1);
        return input;
    }
};

}  // namespace Test
