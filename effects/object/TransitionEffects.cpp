/*
 * Fades and wipes single objects in and out by the seconds since their start and until their end,
 * and draws scene changes between two whole pictures. For a scene change, renderBeforeFrame must
 * run first to store the before picture in the context. controlVideo then gathers that picture,
 * the frame (which already holds the after picture) and the item values into one parameter set,
 * and passes it to a table function or to the pattern wipe. These functions write their result
 * into the frame itself, so one that still needs the after picture copies it first. Several draws
 * share one 16-byte constant buffer, which has to be filled before the draw that reads it.
 */
#include "effects/object/TransitionEffects.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "effects/filter/RegistryBlur.h"
#include "effects/object/SceneChangeRandomLine.h"
#include "effects/object/SceneChangeSlice.h"
#include "media/Direct3DService.h"
#include "media/Shader.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/ResourceService.h"
#include "media/ShaderSet.h"
#include "media/ShaderStateList.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UpdateSection.h"
#include "render/RenderObject.h"
#include "render/RenderVideoWorker.h"

namespace Effect {
namespace {

// The wipe patterns as choices from `firstKey` on, made once per run: patterns added to the
// folder later appear after a restart.
void addPatternChoices(EffectItemSelect::SharedList& list, int32_t firstKey) {
    // The key is the pattern's position plus firstKey: with firstKey 13, position 2 gets key 15.
    // SceneChange::controlVideo subtracts the same 13 to get back to the position.
    for (const auto& [position, name] : Resource::TransitionList::shared().names) list.addItem(firstKey + position, name);
    list.rebuildIndex();
}

// Here the keys start at 0, so the selected value indexes the pattern list directly in
// WipeFilter::filterVideo.
const std::shared_ptr<EffectItemSelect::SharedList>& wipePatternList() {
    static const auto list = [] {
        auto made = EffectItemSelect::SharedList::createSharedList();
        addPatternChoices(*made, 0);
        return made;
    }();
    return list;
}

// These numbers are positions in the blend state list that blendState() reads, so they have to
// follow any reordering of that list.
constexpr int kBlendOver = 0;              // premultiplied source over the frame
constexpr int kBlendFromSecondAlpha = 5;   // source x (1 - second alpha) + frame x second alpha
constexpr int kBlendToSecondAlpha = 6;     // source x second alpha + frame x (1 - second alpha)
constexpr int kBlendByAlpha = 8;           // frame x source alpha
constexpr int kBlendByInverseAlpha = 9;    // frame x (1 - source alpha)
constexpr int kBlendByFactor = 20;         // source x factor + frame x (1 - factor)

Resource::ResourceService& resources() { return Resource::ResourceService::Get(); }
Resource::ShaderSet& shaders() { return *resources().shaderSet; }
ID3D11BlendState* blendState(int position) { return resources().blendStateList.get(position); }

}  // namespace

// Converts frames to seconds: at rate 30 and scale 1, a time 15 frames after the start gives
// elapsed 0.5, and 15 frames before the end gives remaining 0.5. Without an object, a scene or a
// positive rate, the phase keeps its initial values.
TransitionPhase TransitionPhase::of(const Render::RenderObject& context) {
    TransitionPhase phase;
    if (!context.object || !context.scene || context.scene->videoRate <= 0) return phase;
    const double secondsPerFrame = double(context.scene->videoScale) / double(context.scene->videoRate);
    // frameOffset is taken off the elapsed time only; the remaining time below ignores it.
    phase.elapsed = float((context.time - context.object->start - context.frameOffset) * secondsPerFrame);
    phase.remaining = float((context.object->end - context.time) * secondsPerFrame);
    return phase;
}

// The smaller of the two fades wins where they overlap. With a fade-in of 1 s at elapsed 0.25 and
// a fade-out of 0.5 s with 0.1 s remaining, the factors are 0.25 and 0.2, so f is 0.2. A length of
// 0 turns its side off and also avoids the division by zero.
EffectBase::Buffer FadeFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    const TransitionPhase phase = TransitionPhase::of(context);
    const float in = float(fadeIn.getValue(context)), out = float(fadeOut.getValue(context));
    float f = 1;
    if (in > 0 && phase.elapsed < in) f = std::clamp(phase.elapsed / in, 0.0f, 1.0f);
    if (out > 0 && phase.remaining < out) f = std::min(f, std::clamp(phase.remaining / out, 0.0f, 1.0f));
    // The fade is multiplied into the view's alpha, so the pixels of the input stay as they are
    // and an alpha set earlier is kept in proportion.
    context.baseView.alpha *= f;
    return input;
}

WipeFilter::WipeFilter()
    : BuiltinEffect(kKindFilter, kMediaVideo, L"切り替え効果"), pattern(items, L"ワイプの種類", 0, wipePatternList()) {}

WipeFilter::Progress WipeFilter::getProgress(const Render::RenderObject& context) const {
    const TransitionPhase phase = TransitionPhase::of(context);
    const float in = float(wipeIn.getValue(context)), out = float(wipeOut.getValue(context));
    Progress progress;
    if (in > 0 && phase.elapsed < in) {
        // elapsed is below in here, so x is under 1 and only the lower bound needs a check.
        const float x = phase.elapsed / in;
        progress.value = x < 0 ? 0 : x;
        progress.inverted = invertIn.value != 0;
    }
    if (out > 0 && phase.remaining < out) {
        const float y = std::clamp(phase.remaining / out, 0.0f, 1.0f);
        // The wipe-out takes over only when it is further along than the wipe-in, and brings its
        // own invert flag. With 2 s each, elapsed 1 and remaining 0.5, the values are 0.5 and
        // 0.25, so the result is 0.25 with invertOut.
        if (y < progress.value) {
            progress.value = y;
            progress.inverted = invertOut.value != 0;
        }
    }
    return progress;
}

// Masks the image in place and returns the same buffer.
EffectBase::Buffer WipeFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    Progress progress = getProgress(context);
    // A progress of exactly 1 means that no wipe is running, so the mask is not built at all.
    if (progress.value == 1 || !input) return input;
    // A pattern that is gone (a removed image) or a mask that cannot be made leaves the object as it is.
    const auto& patterns = transitionList->transitions;
    if (pattern.value < 0 || size_t(pattern.value) >= patterns.size()) return input;
    // An inverted wipe uses the mirrored progress together with the mask's complement: at 0.25 the
    // mask is made for 0.75 and the image is multiplied by 1 minus its alpha.
    const float p = progress.inverted ? 1 - progress.value : progress.value;
    auto mask = patterns[size_t(pattern.value)].createMaskBuffer(int32_t(input->width), int32_t(input->height), p,
                                                                nearestInt(blur.getValue(context)), keepAspect.value != 0);
    if (!mask) return input;
    // The image times the mask's alpha, or times its complement when inverted.
    shaders().copy.draw(*input, *mask, blendState(progress.inverted ? kBlendByInverseAlpha : kBlendByAlpha));
    return input;
}

}  // namespace Effect

// ---- scene change

namespace Effect {
namespace {

using Params = SceneChange::SceneChangeParams;
using Define = SceneChange::SceneChangeDefine;

constexpr uint32_t kPatternFlags = 17;

// source x f + frame x (1 - f), colour and alpha alike.
void mixInto(Media::RenderBuffer& frame, Media::ResourceBuffer& source, float f) {
    const float factor[4] = {f, f, f, f};
    shaders().copy.draw(frame, source, factor, blendState(kBlendByFactor));
}

// The source drawn over the frame so that frame pixel (x, y) shows source (x + dx, y + dy);
// outside the source the frame shows through.
void drawOffset(Media::RenderBuffer& frame, Media::ResourceBuffer& source, int32_t dx, int32_t dy) {
    // A positive dx moves the picture left: with dx 100, frame column 0 shows source column 100.
    // The last two values only fill up the 16 bytes.
    const int32_t offset[4] = {dx, dy, 0, 0};
    shaders().setConstants16(offset);
    shaders().copyOffset.draw(frame, source, shaders().constants16.buffer.GetAddressOf(), blendState(kBlendOver));
}

// Needed wherever the after picture is a source, because Direct3D 11 cannot read a texture while
// it is bound as the render target.
std::unique_ptr<Media::ResourceBuffer> copyOf(Media::RenderBuffer& frame) { return frame.createResourceBuffer(true); }

// What moves: the before picture over the after one, or, inverted, the after picture (kept in
// frameCopy) over the before one, which first replaces the frame.
Media::ResourceBuffer* movingSource(Params& p, std::unique_ptr<Media::ResourceBuffer>& frameCopy) {
    // The returned pointer is not owned by the caller: when inverted it points into frameCopy,
    // which must stay alive until the drawing is done. The copy has to be taken before the next
    // draw overwrites the frame.
    if (!p.invert) return p.before;
    frameCopy = copyOf(*p.after);
    shaders().copy.draw(*p.after, *p.before);
    return frameCopy.get();
}

// At progress 0.25 the frame becomes 0.75 of the before picture plus 0.25 of the after one.
void crossFade(Params& p, const Define&) { mixInto(*p.after, *p.before, 1 - p.progress); }

// Into the colour over the first half, out of it over the second.
void dipTo(Params& p, float c) {
    // x runs from 0 to 2 over the transition. Progress 0.25 gives half before picture and half
    // colour; progress 0.75 gives half colour and half after picture.
    const float x = 2 * p.progress;
    if (x < 1) {
        p.after->clear(c, c, c, 1);
        mixInto(*p.after, *p.before, 1 - x);
    } else {
        // The before buffer is no longer needed in the second half, so it is overwritten to serve
        // as the plain colour source.
        p.before->clear(c, c, c, 1);
        mixInto(*p.after, *p.before, 1 - (x - 1));
    }
}
void dipToBlack(Params& p, const Define&) { dipTo(p, 0); }
void dipToWhite(Params& p, const Define&) { dipTo(p, 1); }

void slide(Params& p, const Define&) {
    // When inverted, q runs from 1 to 0: the after picture starts fully outside and comes to rest
    // over the before one. Both directions thus begin with the before picture and end with the
    // after one.
    const float q = p.invert ? 1 - p.progress : p.progress;
    const float w = float(p.after->width), h = float(p.after->height);
    const float theta = float(p.angle) * 0.017453292f;
    const float c = std::cos(theta), s = std::sin(theta);
    float dx, dy;
    // Finds the offset along the angle at which the picture has just left the frame, through
    // whichever side it clears first. In a 1920x1080 frame, angle 0 gives (1920, 0), while angle
    // 30 takes the other branch (935 against 960) and gives about (1871, 1080). The choice also
    // keeps the divisor away from zero.
    if (std::fabs(h * c) > std::fabs(w * s)) {
        dx = c <= 0 ? -w : w;
        dy = w * s / std::fabs(c);
    } else {
        dx = h * c / std::fabs(s);
        dy = s <= 0 ? -h : h;
    }
    std::unique_ptr<Media::ResourceBuffer> frameCopy;
    Media::ResourceBuffer* source = movingSource(p, frameCopy);
    drawOffset(*p.after, *source, nearestInt(dx * q), nearestInt(dy * q));
}

SceneChange::CommonResource& classResource(Params& p) {
    if (!p.effect->resource) p.effect->createResource();  // an instance made outside the registry
    // Called on each use; the shaders themselves are loaded on the first call for a given
    // resource.
    p.effect->resource->load();
    return *p.effect->resource;
}

void randomLines(Params& p, const Define&) {
    const int32_t h = int32_t(p.after->height);
    // The inner max keeps the upper limit at 1 or more, since std::clamp requires its bounds to be
    // in order even for a frame one pixel high.
    const int32_t n = std::clamp(p.divisions, 1, std::max(h / 2, 1));
    // Must stay 16 bytes in this field order, as it is copied whole into the constant buffer. The
    // direction not in use gets a count of 0.
    struct {
        float ratio;
        uint32_t divideX, divideY, unused;
    } constants{p.progress, uint32_t(p.vertical ? n : 0), uint32_t(p.vertical ? 0 : n), 0};
    auto& resource = classResource(p);
    const auto& random = Resource::ResourceService::Get().randomTexture.get();
    // Without the random texture nothing is drawn and the frame keeps showing the after picture.
    if (!random) return;
    shaders().setConstants16(&constants);
    // This form of draw takes a second texture and no constant buffer, so the buffer is bound to
    // pixel shader slot 0 by hand.
    Media::Direct3DService::Get().context->PSSetConstantBuffers(0, 1, shaders().constants16.buffer.GetAddressOf());
    resource.randomLine->draw(*p.after, *p.before, *random, blendState(kBlendOver));
}

void slice(Params& p, const Define&) {
    const float q = p.invert ? 1 - p.progress : p.progress;
    const int32_t w = int32_t(p.after->width), h = int32_t(p.after->height);
    const int32_t n = std::clamp(p.divisions, 1, std::max(h / 2, 1));
    const int32_t d = int32_t(float(w) * q);
    const uint32_t constants[4] = {uint32_t(p.vertical ? 0 : d), uint32_t(p.vertical ? d : 0), uint32_t(n), 0};
    std::unique_ptr<Media::ResourceBuffer> frameCopy;
    // The picture is chosen as in slide, and frameCopy has to outlive the draw below.
    Media::ResourceBuffer* source = movingSource(p, frameCopy);
    auto& resource = classResource(p);
    shaders().setConstants16(constants);
    resource.slice->draw(*p.after, *source, shaders().constants16.buffer.GetAddressOf(), blendState(kBlendOver));
}

// Both pictures move together, one frame length apart. At width 1920 and progress 0.25 the before
// picture has offset 480 and ends at column 1440, while the after one has offset -1440 and begins
// there. Vertical moves them down, and invert reverses either direction.
void push(Params& p, const Define&) {
    const float w = float(p.after->width), h = float(p.after->height);
    float a = p.vertical ? 0 : w, b = p.vertical ? -h : 0;
    if (p.invert) a = -a, b = -b;
    // The after picture has to be saved before the clear, which wipes it from the frame.
    auto frameCopy = copyOf(*p.after);
    p.after->clear(0, 0, 0, 0);
    const float q = p.progress;
    drawOffset(*p.after, *p.before, nearestInt(a * q), nearestInt(b * q));
    drawOffset(*p.after, *frameCopy, nearestInt(a * (q - 1)), nearestInt(b * (q - 1)));
}

// A picture drawn flat or turned through the scene change's own object drawing.
void drawView(Params& p, Media::ResourceBuffer& source, const OutputView& view, bool over) {
    p.effect->drawToRenderBuffer(view, *p.after, source, over);
}

void swap(Params& p, const Define&) {
    // The pictures go round half a circle, phi running from 0 to 180 degrees, and trade places in
    // depth.
    const float phi = 180.0f * p.progress * 0.017453292f;
    const float s = p.invert ? std::sin(phi) : -std::sin(phi), c = std::cos(phi);
    const float length = float(p.vertical ? p.after->height : p.after->width);
    const float ex = p.vertical ? 0 : s, ey = p.vertical ? -s : 0;
    auto frameCopy = copyOf(*p.after);
    p.after->clear(0, 0, 0, 0);
    OutputView afterView, beforeView;
    // Depth goes from 1024 to 0 for the after picture and from 0 to 1024 for the before one.
    // Halfway both are at 512 and furthest apart sideways, at 0.33 of the length each way: about
    // 634 pixels for a width of 1920.
    afterView.x = -ex * length * 0.33f, afterView.y = -ey * length * 0.33f, afterView.z = (1 + c) * 1024 * 0.5f;
    beforeView.x = ex * length * 0.33f, beforeView.y = ey * length * 0.33f, beforeView.z = (1 - c) * 1024 * 0.5f;
    // The nearer picture is drawn last.
    if (p.progress < 0.5f) {
        drawView(p, *frameCopy, afterView, false);
        drawView(p, *p.before, beforeView, false);
    } else {
        drawView(p, *p.before, beforeView, false);
        drawView(p, *frameCopy, afterView, false);
    }
}

void shrinkTurn(Params& p, const Define&) {
    const float q = p.invert ? 1 - p.progress : p.progress;
    std::unique_ptr<Media::ResourceBuffer> frameCopy;
    Media::ResourceBuffer* source = movingSource(p, frameCopy);
    OutputView view;
    // Depth and fading follow the square of q, so they start slowly, while the rotation is even.
    // At q 0.5 the picture is at depth 2048, turned by 180 degrees, with alpha 0.75.
    view.z = q * q * 1024 * 8;
    view.rz = q * 360;
    view.alpha = 1 - q * q;
    drawView(p, *source, view, true);
}

void turn(Params& p, const Define&) {
    auto frameCopy = copyOf(*p.after);
    p.after->clear(0, 0, 0, 0);
    const float a = (p.invert ? -p.progress : p.progress) * 180;
    // The pictures change over at 90 degrees, where both are edge-on. The extra 180 degrees keep
    // the after picture from ending up mirrored: at progress 0.75 it stands at 315 degrees and at
    // 1 it reaches 360, facing front.
    const bool first = p.progress < 0.5f;
    OutputView view;
    (p.vertical ? view.rx : view.ry) = first ? a : a + 180;
    drawView(p, first ? *p.before : *frameCopy, view, true);
}

void cubeTurn(Params& p, const Define&) {
    auto frameCopy = copyOf(*p.after);
    p.after->clear(0, 0, 0, 0);
    const float length = float(p.vertical ? p.after->height : p.after->width);
    const float d = p.invert ? -90.0f : 90.0f;
    auto face = [&](Media::ResourceBuffer& source, float degrees) {
        OutputView view;
        view.z = view.cz = length / 2;  // turning about an axis half the side behind the screen
        (p.vertical ? view.rx : view.ry) = degrees;
        drawView(p, source, view, true);
    };
    // The faces stay 90 degrees apart: at progress 0.25 the before one is at 22.5 and the after
    // one at -67.5. The face turned less towards the side is drawn last, so it covers the other.
    if (p.progress < 0.5f) {
        face(*frameCopy, (p.progress - 1) * d);
        face(*p.before, p.progress * d);
    } else {
        face(*p.before, p.progress * d);
        face(*frameCopy, (p.progress - 1) * d);
    }
}

// Blurred hardest at the middle: the before picture in the first half, the after one in the second.
float blurStrength(const Params& p) { return 1 - std::fabs(2 * p.progress - 1); }

void radialBlurThrough(Params& p, const Define&) {
    // Only the second half needs a copy; in the first half the before picture is a separate buffer
    // and can be read directly. Strength is 0.5 at progress 0.25, which gives a blur of 40, and
    // the peak at the middle is 80.
    auto frameCopy = p.progress < 0.5f ? nullptr : copyOf(*p.after);
    Media::ResourceBuffer& source = frameCopy ? *frameCopy : *p.before;
    float centreX = 0, centreY = 0;
    RegistryBlur blurs;  // the registered "放射ブラー" does the blurring
    auto result = blurs.radialBlur(source, centreX, centreY, blurStrength(p) * 80, 0, 0, true);
    // If the blur yields nothing, the frame is left with the after picture.
    if (result) shaders().copy.draw(*p.after, *result);
}

void blurThrough(Params& p, const Define&) {
    // The blur takes a shared pointer, whereas p.before is a plain one without ownership, so the
    // before picture is cloned. At progress 0.25 the blur size is 200, at the middle 400.
    std::shared_ptr<Media::ResourceBuffer> source = p.progress < 0.5f ? p.before->clone()
                                                                          : std::shared_ptr<Media::ResourceBuffer>(copyOf(*p.after));
    RegistryBlur blurs;  // the registered "ぼかし" does the blurring
    auto result = blurs.blur(std::move(source), nearestInt(blurStrength(p) * 400), 0, Media::FixedClamp);
    if (result) shaders().copy.draw(*p.after, *result);
}

const std::shared_ptr<EffectItemSelect::SharedList>& sceneChangeList() {
    static const auto list = [] {
        auto made = EffectItemSelect::SharedList::createSharedList();
        const auto& table = SceneChange::transitions();
        // The keys are the row numbers of the table, 0 to 12, and the patterns follow from 13. A
        // row added to the table therefore shifts the pattern keys.
        for (size_t i = 0; i < table.size(); ++i) made->addItem(int32_t(i), table[i].name);
        addPatternChoices(*made, int32_t(table.size()));
        return made;
    }();
    return list;
}

}  // namespace

// The last value of a row is a bit mask of the items shown for that transition, in the bit order
// set by updateItemState. For example 0x25 has bits 0, 2 and 5: invert, divisions and vertical.
const std::vector<SceneChange::SceneChangeDefine>& SceneChange::transitions() {
    // Entries without a function are transitions this program does not draw yet.
    static const std::vector<SceneChangeDefine> table = {
        {L"クロスフェード", crossFade, 0}, {L"暗転", dipToBlack, 0},     {L"ホワイトアウト", dipToWhite, 0},
        {L"スライス", slice, 0x25},     {L"ランダムライン", randomLines, 0x24}, {L"スライド", slide, 3},
        {L"押し出し", push, 0x21},        {L"スワップ", swap, 0x21},     {L"縮小回転", shrinkTurn, 1},
        {L"回転", turn, 0x21},            {L"キューブ回転", cubeTurn, 0x21}, {L"放射ブラー", radialBlurThrough, 0},
        {L"ぼかし", blurThrough, 0},
    };
    return table;
}

SceneChange::SceneChange()
    : BuiltinEffect(kKindControl, kMediaVideo, L"シーンチェンジ"), kind(items, L"種類", 0, sceneChangeList()) {
    objectMedia = kMediaNone;
    filterObject = 1;
    partialFilter = 1;
    kind.notify = 1;
}

// A thread that arrives during loading waits until it is finished. If loading throws,
// std::call_once leaves the flag unset and the next call tries again.
void SceneChange::CommonResource::load() {
    // Render threads of two scenes may meet here: the set is published once, whole.
    std::call_once(loaded, [this] {
        slice = std::make_unique<Media::PixelShader>();
        slice->loadFromMemory(kShaderSceneChangeSlice, sizeof kShaderSceneChangeSlice);
        randomLine = std::make_unique<Media::PixelShader>();
        randomLine->loadFromMemory(kShaderSceneChangeRandomLine, sizeof kShaderSceneChangeRandomLine);
    });
}

// Creates the holder only; the shaders are filled in by load() when slice or randomLines first
// needs them.
void SceneChange::createResource() { resource = std::make_shared<CommonResource>(); }

void SceneChange::shareResource(const EffectBase& templ) {
    // Both effects then hold the same resource, so its shaders are loaded once for them together.
    // The reference cast throws std::bad_cast if the template is another kind of effect.
    resource = dynamic_cast<const SceneChange&>(templ).resource;
}

void SceneChange::renderBeforeFrame(Render::RenderObject& context) {
    if (!context.videoWorker || !context.scene || !context.object) return;
    // Asks for the frame just before the object's start and for the layer above it in number
    // order, object->layer - 1. On the early return the buffer is not set here.
    context.preInputBuffer = context.videoWorker->renderSceneResource(*context.scene, context.object->start - 1,
                                                                      context.time, context.object->layer - 1);
}

// On each early return the frame is left untouched, so the after picture shows without a
// transition.
void SceneChange::controlVideo(Render::RenderObject& context) {
    constexpr const char* kPlace = "Effect::SceneChange::controlVideo";
    context.baseView.cameraObject.reset();
    context.baseView.groupObject.reset();
    if (!context.preInputBuffer) {
        System::Log::warn(kPlace, "no before frame buffer");
        return;
    }
    auto* rendered = dynamic_cast<Render::RenderVideoWorker::RenderingBuffer*>(context.preInputBuffer.get());
    Media::RenderBuffer* frame = context.baseView.target;
    if (!rendered || !rendered->texture || !frame || !frame->texture) {
        System::Log::warn(kPlace, "invalid before frame buffer");
        return;
    }
    // The before picture is this frame's own: a single-sample one in the effect format is read and
    // written in place; any other is copied (resolved) into a buffer kept from frame to frame, as a
    // new frame-sized texture per frame costs more than the copy.
    std::unique_ptr<Media::ResourceBuffer> inPlace;
    Media::ResourceBuffer* before;
    if (rendered->sampleDesc.Count == 1 && rendered->format == Media::Direct3DService::Get().pixelFormat) {
        // Created with size 0 and then given the rendered texture, so it shares that texture: what
        // a transition writes to the before picture lands in the rendered buffer.
        inPlace = std::make_unique<Media::ResourceBuffer>(0, 0, rendered->format);
        inPlace->texture = rendered->texture;
        inPlace->width = rendered->width, inPlace->height = rendered->height;
        before = inPlace.get();
    } else {
        // The kept copy is replaced only when the size of the rendered picture changes.
        if (!beforeCopy_ || beforeCopy_->width != rendered->width || beforeCopy_->height != rendered->height)
            beforeCopy_ = std::make_unique<Media::ResourceBuffer>(rendered->width, rendered->height);
        rendered->copyTo(*beforeCopy_);
        before = beforeCopy_.get();
    }
    // The set holds plain pointers to buffers owned elsewhere, so it is valid only during this
    // call.
    SceneChangeParams params;
    params.effect = this;
    params.before = before;
    params.after = frame;
    const Edit::Object& object = *context.object;
    // An object from 100 to 130 at time 115 gives 0.5. The max avoids dividing by zero when start
    // and end are the same frame.
    params.progress =
        std::clamp(float((context.time - object.start) / std::max(object.end - object.start, 1)), 0.0f, 1.0f);
    params.angle = nearestInt(angle.getValue(context));
    params.divisions = nearestInt(divisions.getValue(context));
    params.blur = nearestInt(blur.getValue(context));
    params.vertical = vertical.value, params.invert = invert.value, params.keepAspect = keepAspect.value;

    const auto& table = transitions();
    if (kind.value >= 0 && size_t(kind.value) < table.size()) {
        const SceneChangeDefine& define = table[size_t(kind.value)];
        if (define.function)
            define.function(params, define);
        else
            System::Log::warn(kPlace, "no scene change func");
    } else {
        // Kind 15 becomes pattern 2 with the 13 rows of the table. A negative kind also arrives
        // here, and wipe rejects its negative index.
        wipe(params, kind.value - int32_t(table.size()));
    }
}

void SceneChange::wipe(SceneChangeParams& p, int32_t index) {
    const auto& patterns = Resource::TransitionList::shared().transitions;
    // Invert mirrors the progress and also swaps the blend below, so progress 0.25 uses the mask
    // for 0.75 with the roles of the two pictures exchanged.
    const float q = p.invert ? 1 - p.progress : p.progress;
    std::shared_ptr<Media::ResourceBuffer> mask;
    if (index >= 0 && size_t(index) < patterns.size())
        mask = patterns[size_t(index)].createMaskBuffer(int32_t(p.after->width), int32_t(p.after->height), q, p.blur,
                                                         p.keepAspect != 0);
    // Reached for an index outside the pattern list as well as for a mask that could not be made;
    // the frame then keeps the after picture.
    if (!mask) {
        System::Log::warn("Effect::SceneChange::wipe", "no scene change mask");
        return;
    }
    // The before picture with the mask as second output: where the mask has uncovered, the
    // after picture shows (the other way round when inverted).
    shaders().copyDual.draw(*p.after, *p.before, *mask, blendState(p.invert ? kBlendToSecondAlpha : kBlendFromSecondAlpha));
}

// An edit raises four flags on its section, if there is one, and counts as handled even without a
// section. Other events are passed over with false.
bool SceneChange::onItemEvent(ItemEvent& event) {
    if (event.type != ItemEvent::kItemEdited) return false;
    if (auto* section = event.section)
        section->panelRebuild = section->timeControlWindow = section->colorWindow = section->textWindow = 1;
    return true;
}

void SceneChange::updateItemState() {
    const auto& table = transitions();
    const uint32_t flags =
        kind.value >= 0 && size_t(kind.value) < table.size() ? table[size_t(kind.value)].itemFlags : kPatternFlags;
    // The order sets the meaning of the itemFlags bits, bit 0 being invert and bit 5 vertical, so
    // it must match the values in the table. Slide's value 3 shows invert and angle and hides the
    // other four.
    EffectItem* shown[] = {&invert, &angle, &divisions, &blur, &keepAspect, &vertical};
    for (int bit = 0; bit < 6; ++bit) shown[bit]->hide = (flags >> bit) & 1 ? 0 : 1;
}

}  // namespace Effect
