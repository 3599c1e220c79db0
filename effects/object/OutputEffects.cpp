/*
 * Turns the settings of the output effects into a placement for the picture and gains for the
 * sound. The view functions start from the context's base view and lay their own items over it, so
 * whatever the base already holds is added to or scaled, not lost. The video functions then choose
 * between drawObjectAligned, a copy shifted by whole pixels, and drawObject, which draws through
 * the full matrices. For sound, volume and balance go into the context's gains first, and mixAudio
 * then multiplies in the group and layer gains before adding to the output.
 */
#include "effects/object/OutputEffects.h"

#include <algorithm>
#include <cmath>

#include "core/GlobalTables.h"

#include "effect/EffectService.h"
#include "effects/object/AudioEffects.h"
#include "effects/object/ControlEffects.h"
#include "effects/object/InputEffects.h"
#include "media/AudioBuffer.h"
#include "media/LayerMatrix.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "render/RenderObject.h"
#include "core/Singleton.h"

namespace Effect {
namespace {

float valueOf(const EffectItemNumber& item, const Render::RenderObject& context) {
    return float(item.getValue(context));
}

// "通常" keeps the blend id the view carries; any other choice replaces it.
void applyBlend(OutputView& view, const EffectItemSelect& item) {
    // A value beyond the list is brought back into range, so 40 would become 23.
    if (item.value != 0) view.blend = std::clamp(item.value, 0, 23);
}

// The factor is 1 at 100 percent. All three axes are scaled together, so depth keeps its
// proportion.
void applyZoom(OutputView& view, float g) {
    if (g != 1.0f) view.sx *= g, view.sy *= g, view.sz *= g;
}

}  // namespace

const std::shared_ptr<EffectItemSelect::SharedList>& blendModeList() {
    // Built on the first call and then shared, so it is ready whenever an effect's member
    // initialisers ask for it, whatever the order of static initialisation.
    static const std::shared_ptr<EffectItemSelect::SharedList> list =
        std::make_shared<EffectItemSelect::SharedList>(System::Table::kBlendMode);
    return list;
}

// Position, rotation and centre are added to the base view, while scale and opacity multiply it: a
// base alpha of 0.5 with 50 percent transparency gives 0.25.
template <class Self>
void BasicOutput<Self>::getOutputView(OutputView& view, Render::RenderObject& context) {
    view = context.baseView;
    // Set when the position is already in the base view; adding it again would move the object
    // twice.
    if (!context.positionSkip) {
        view.x += valueOf(x, context);
        view.y += valueOf(y, context);
        view.z += valueOf(z, context);
    }
    view.rx += valueOf(rotationX, context);
    view.ry += valueOf(rotationY, context);
    view.rz += valueOf(rotationZ, context);
    view.cx += valueOf(centerX, context);
    view.cy += valueOf(centerY, context);
    view.cz += valueOf(centerZ, context);
    applyZoom(view, valueOf(zoom, context) * 0.01f);
    // Aspect only ever shrinks one axis: 50 halves the width, -50 halves the height, and 0 passes
    // both tests. At 100 or -100 that axis collapses to zero.
    float m = valueOf(aspect, context);
    if (m > 0) view.sx = view.sx * (100 - m) * 0.01f;
    if (m < 0) view.sy = view.sy * (m + 100) * 0.01f;
    view.alpha *= 1 - valueOf(transparency, context) * 0.01f;
    applyBlend(view, blendMode);
}

// The aligned route takes no rotation or scale, only the offset, opacity and blend, so it is kept
// for contexts marked as composed.
template <class Self>
void BasicOutput<Self>::outputVideo(Render::RenderObject& context, Media::RenderBuffer& target,
                                    EffectBase::Buffer& image) {
    if (!image) return;
    if (context.composed)
        drawObjectAligned(context, target, *image);
    else
        drawObject(context, target, *image);
}

template <class Self>
void BasicOutput<Self>::drawAnchor(Render::RenderObject& context, int32_t width, int32_t height) {
    this->publishAnchors(*this, context, width, height);
}

template <class Self>
bool BasicOutput<Self>::anchorEvent(Anchor::AnchorEvent& event) {
    return this->dispatchAnchorEvent(event);
}

// The template's members are defined in this source file, so each class built on BasicOutput needs
// its own instantiation here or it fails to link.
template class BasicOutput<VideoOutput>;
template class BasicOutput<MovieOutput>;

// The position is rounded because a moving item can give fractions: 10.4 becomes 10, and halves go
// away from zero.
void SimpleOutput::getOutputView(OutputView& view, Render::RenderObject& context) {
    view = context.baseView;
    if (!context.positionSkip) {
        view.x += std::round(valueOf(x, context));
        view.y += std::round(valueOf(y, context));
    }
    applyZoom(view, valueOf(zoom, context) * 0.01f);
    view.alpha *= 1 - valueOf(transparency, context) * 0.01f;
    applyBlend(view, blendMode);
}

void SimpleOutput::outputVideo(Render::RenderObject& context, Media::RenderBuffer& target, Buffer& image) {
    if (!image) return;
    const OutputView& v = context.baseView;
    auto whole = [](float f) { return f == std::floor(f); };
    // The comparisons are exact on purpose: any scale, rotation or fractional offset needs
    // resampling and so takes the drawObject route below.
    const bool plain = valueOf(zoom, context) == 100.0f && v.sx == 1 && v.sy == 1 && v.sz == 1 && v.rx == 0 &&
                       v.ry == 0 && v.rz == 0 && whole(v.x) && whole(v.y) && whole(v.z) && whole(v.cx) &&
                       whole(v.cy) && whole(v.cz);
    if (plain) {
        // The one-to-one copy reads its offset from the context's own view.
        Render::RenderObject aligned = context;
        if (!context.positionSkip) {
            aligned.baseView.x += std::round(valueOf(x, context));
            aligned.baseView.y += std::round(valueOf(y, context));
        }
        // v still refers to the caller's view, so the shifts made to the copy do not feed back
        // into this test or the sums.
        if (v.layerMatrix) aligned.baseView.x += float(v.layerMatrix->x), aligned.baseView.y += float(v.layerMatrix->y);
        aligned.positionSkip = 1;  // the position is in the view already
        drawObjectAligned(aligned, target, *image);
        return;
    }
    // Works on a copy so that the caller keeps its camera and group. With cameraObject empty,
    // drawObject takes its flat route without depth or lights.
    Render::RenderObject flat = context;
    flat.baseView.cameraObject.reset();
    flat.baseView.groupObject.reset();
    drawObject(flat, target, *image);
}

}  // namespace Effect

// ---- sound

namespace Effect {

// Gains multiply: a context gain of 0.5, a group gain of 0.8 and a layer gain of 0.5 mix the sound
// in at 0.2. The group counts only when its first effect is a GroupAudioControl; otherwise the
// cast gives null and the gains stay.
void OutputAudioEffect::mixAudio(Render::RenderObject& context, Media::AudioBuffer& output,
                                 const Media::AudioBuffer& audio) {
    float left = context.leftGain, right = context.rightGain;
    if (context.groupAudioObject && !context.groupAudioObject->effects.empty())
        if (auto* group = dynamic_cast<GroupAudioControl*>(context.groupAudioObject->effects[0].get())) {
            left *= group->leftGain;
            right *= group->rightGain;
        }
    if (context.layerVolume) {
        left *= context.layerVolume->left;
        right *= context.layerVolume->right;
    }
    output.mixFrom(audio, left, right);
}

// applyVolume must come before mixAudio, which reads the gains from the context. Without audio
// both are skipped and the gains stay untouched.
void OutputAudioEffect::outputVolumeAudio(Render::RenderObject& context, Media::AudioBuffer& output,
                                          EffectBase::Audio& audio, float volume, float balance) {
    if (!audio) return;
    applyVolume(context, volume, balance);
    mixAudio(context, output, *audio);
}

void MovieOutput::outputAudio(Render::RenderObject& context, Media::AudioBuffer& output, Audio& audio) {
    outputVolumeAudio(context, output, audio, float(volume.getValue(context)), float(balance.getValue(context)));
}

void AudioOutput::outputAudio(Render::RenderObject& context, Media::AudioBuffer& output, Audio& audio) {
    outputVolumeAudio(context, output, audio, float(volume.getValue(context)), float(balance.getValue(context)));
}

}  // namespace Effect
