/*
 * Multiplies a picture by a mask shape that can be moved, turned, squeezed, blurred and inverted.
 * The mask item supplies the shape as an image, the shared blur softens it, and one shader pass
 * scales the input in place, so the picture keeps its size. The remaining methods answer questions
 * about the mask's source: which scene it refers to, what time that scene should show, and which
 * files can serve as a mask.
 */
#include <algorithm>
#include <cmath>

#include "core/FileName.h"
#include "core/Singleton.h"
#include "effect/EffectService.h"
#include "effects/filter/BlurFilters.h"
#include "effects/filter/ClipFilters.h"
#include "effects/filter/MaskShape.h"
#include "media/Direct3DService.h"
#include "plugin/InputService.h"
#include "project/Scene.h"

namespace Effect {

using namespace FilterPass;

MaskFilter::CommonResource::CommonResource() {
    constants.create();
    load(shader, kShaderMaskShape);
}

void MaskFilter::preInputVideo(Render::RenderObject& context) { mask.preload(context); }

EffectBase::Buffer MaskFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    const float angle = float(rotation.getValue(context) * 3.141592653589793 / 180);
    const int32_t s = rounded(size, context);
    const float d = value(aspect, context) * 0.01f;
    const bool fit = fitObject.value != 0, inverted = invert.value != 0;
    // Also keeps 1 / mw and 1 / mh finite below, as an aspect of 100 or -100 would make one side
    // zero. When fitting, the aspect is ignored.
    if (s < 1 || (!fit && (d <= -1 || d >= 1))) {
        // An empty mask hides everything, or nothing when inverted.
        if (!inverted) input->clear(0, 0, 0, 0);
        return input;
    }
    Buffer shape = mask.getMaskImage(context, s, s);
    // Without a shape the picture passes through unmasked.
    if (!shape) return input;
    // Measured before the blur, so the blurred margin extends the mask instead of shrinking its
    // shape. A 200x100 shape at size 50 gives 0.25; if the blur widens it to 220, it covers 55
    // pixels.
    const float k = float(s) / float(std::max(shape->width, shape->height));
    if (const int32_t b = rounded(blurSize, context); b > 0)
        shape = EffectService::current().getDefaultEffect<BokashiFilter>().blur(std::move(shape), b, 0, Media::Expand);

    const float W = float(input->width), H = float(input->height);
    float mw = W, mh = H;
    if (!fit) {
        mw = float(shape->width) * k, mh = float(shape->height) * k;
        // Either sign only shrinks: 0.25 leaves 0.75 of the width, -0.25 leaves 0.75 of the
        // height.
        if (d > 0) mw *= 1 - d;
        if (d < 0) mh *= 1 + d;
    }
    CommonResource& c = commonResource(*this);
    // The first pair is the picture's top left corner seen from the mask's centre: width 200 and x
    // 30 give -130.
    c.constants.data = {{-W / 2 - value(x, context), -H / 2 - value(y, context)},
                        {1 / mw, 1 / mh},
                        std::sin(angle),
                        std::cos(angle),
                        {}};
    ID3D11Buffer* const* constants = c.constants.upload();
    Media::Direct3DService::Get().bindPixelSampler0(sampler(0));
    c.shader.draw(*input, *shape, constants, blend(inverted ? 9 : 8));
    return input;
}

bool MaskFilter::hasReferenceScene(const Edit::Scene* scene) const {
    // A negative scene number means that no scene is referred to.
    return scene && mask.scene >= 0 && mask.scene == scene->id;
}

bool MaskFilter::getReferenceSceneTime(const Edit::Scene* scene, int32_t frame, double& time) {
    // Stretched over the object's length (the time given) with the length check on, else at the
    // scene's own pace.
    if (!scene) return true;
    // lastFrame + 1 is the frame count: frame 50 of 100 with 4 seconds given yields 2.
    if (fitSceneLength.value) time = double(frame) / double(scene->lastFrame + 1) * time;
    else if (scene->videoRate > 0) time = double(frame) * scene->videoScale / scene->videoRate;
    return true;
}

bool MaskFilter::isSupportedFile(const std::wstring& path) const {
    auto* input = System::Singleton<Plugin::InputService>::instance();
    // Index 0 counts as no match, and without an input service no file is supported.
    return input && System::FileName::findFilterIndex(input->imageFilter(), path) != 0;
}

}  // namespace Effect
