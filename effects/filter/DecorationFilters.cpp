/*
 * Draws four decorations on the GPU; each filterVideo takes the object's picture and gives it back
 * as it came, gives a new buffer or, when a frame has no room left, null. Border and frame line
 * fill a constant block in their class resource, upload it and draw through drawWithPattern, which
 * takes the tiled shader when a pattern was loaded. Instances of a class share that block, so its
 * values are set again on each call before the upload. The drop shadow has no shaders of its own:
 * it colours the alpha, blurs it and either outputs it separately or merges it beneath the
 * picture.
 */
#include "effects/filter/DecorationFilters.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/FileName.h"
#include "core/Singleton.h"
#include "effect/EffectService.h"
#include "effects/filter/Bevel.h"
#include "effects/filter/BlurFilters.h"
#include "effects/filter/BorderNear.h"
#include "effects/filter/BorderNearPattern.h"
#include "effects/filter/BorderWide.h"
#include "effects/filter/BorderWidePattern.h"
#include "effects/filter/FrameLine.h"
#include "effects/filter/FrameLinePattern.h"
#include "media/Direct3DService.h"
#include "media/ShaderSet.h"
#include "plugin/InputService.h"
#include "project/Scene.h"

namespace Effect {

using namespace FilterPass;

namespace {

void bindConstants(ID3D11Buffer* const* constants) {
    Media::Direct3DService::Get().context->PSSetConstantBuffers(0, 1, constants);
}

// Draws `shader` from the image into the target, with the tiled pattern as the second texture
// when there is one.
void drawWithPattern(Media::PixelShader& plain, Media::PixelShader& patterned, Media::ResourceBuffer& target,
                     Media::ResourceBuffer& image, const Buffer& pattern, ID3D11Buffer* const* constants) {
    // The draws below are handed no constants, so slot 0 is bound first and serves whichever
    // shader is picked.
    bindConstants(constants);
    if (pattern) patterned.draw(target, image, *pattern, nullptr);
    else plain.draw(target, image, nullptr, nullptr);
}

}  // namespace

template <class Self>
bool PatternFilter<Self>::isSupportedFile(const std::wstring& path) const {
    auto* input = System::Singleton<Plugin::InputService>::instance();
    if (!input) return false;
    // An index of 0 means that the filter did not match; a match in either the image or the video
    // filter is enough.
    return System::FileName::findFilterIndex(input->imageFilter(), path) != 0 ||
           System::FileName::findFilterIndex(input->videoFilter(), path) != 0;
}

template <class Self>
bool PatternFilter<Self>::hasReferenceScene(const Edit::Scene* scene) const {
    const int32_t id = static_cast<const Self&>(*this).pattern.scene;
    // A negative id stands for no scene and is refused before the comparison.
    return scene && id >= 0 && id == scene->id;
}

template <class Self>
bool PatternFilter<Self>::getReferenceSceneTime(const Edit::Scene* scene, int32_t frame, double& time) {
    if (!scene) return false;
    // The frame becomes a double first, so the division keeps its fraction: frame 30 at rate 30000
    // and scale 1001 gives 1.001 seconds.
    time = double(frame) * scene->videoScale / scene->videoRate;
    return true;
}

// The member bodies are in this source file, so a class deriving from PatternFilter needs a line
// here or its hooks fail to link.
template class PatternFilter<BorderFilter>;
template class PatternFilter<FrameLineFilter>;

// ---- "縁取り"

BorderFilter::CommonResource::CommonResource() {
    constants.create();
    load(nearColor, kShaderBorderNear);
    load(nearPattern, kShaderBorderNearPattern);
    load(wideColor, kShaderBorderWide);
    load(widePattern, kShaderBorderWidePattern);
}

EffectBase::Buffer BorderFilter::shrink(Media::ResourceBuffer& input, int32_t m) {
    auto& set = shaders();
    // Both sides round up so that a remainder still gets a texel: a width of 1921 with m = 3 gives
    // 641.
    const uint32_t w = (input.width + uint32_t(m) - 1) / uint32_t(m), h = (input.height + uint32_t(m) - 1) / uint32_t(m);
    const int32_t block[2] = {m, 0};
    Buffer rows = draw(set.boxShrinkX, input, w, input.height, shared16(block));
    return draw(set.boxShrinkY, *rows, w, h, shared16(block));
}

EffectBase::Buffer BorderFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    const int32_t s = rounded(size, context);
    if (s <= 0) return input;
    CommonResource& c = commonResource(*this);
    Buffer tile = pattern.loadImage(context, true);
    const int32_t softness = rounded(blur, context);
    const uint32_t w = input->width, h = input->height;
    auto& k = c.constants.data;
    // The block outlives the call and the near branch leaves step and ratio unset, so old values
    // are wiped first.
    k = {};
    const auto rgba = color.getColorF(&context);
    for (int i = 0; i < 4; ++i) k.color[i] = rgba[size_t(i)];
    Buffer output = std::make_shared<Media::ResourceBuffer>(w + 2 * uint32_t(s), h + 2 * uint32_t(s));
    if (s <= 40) {
        k.offset[0] = k.offset[1] = float(-s);
        k.range = s;
        k.inverseRange = 1.0f / float(s);
        // s = 20 with softness 50 gives (20 * 50 / 100 + 1) squared = 121; softness 0 gives 1.
        k.limit = std::pow(float(s) * float(softness) / 100 + 1, 2.0f);
        drawWithPattern(c.nearColor, c.nearPattern, *output, *input, tile, c.constants.upload());
    } else {
        // Past 40 pixels the sums run over an image shrunk by m, so o never passes 40.
        const int32_t m = s / 40 + 1, o = (s + s / 40 + 1) / m;
        // For s = 100, m is 3 and o is 34. The shrinking passes carry constants of their own, so
        // they run before this block is uploaded and bound.
        Buffer shrunk = shrink(*input, m);
        const float span = float((m - 1) * 2 + s);
        // The steps are fractions of the original size, which suit the shrunk image too: s = 100
        // spreads a span of 104 pixels over 34 steps, about 3.06 pixels each.
        k.step[0] = span / float(w) / float(o), k.step[1] = span / float(h) / float(o);
        k.offset[0] = -float(s) / float(w) - float(o) * k.step[0];
        k.offset[1] = -float(s) / float(h) - float(o) * k.step[1];
        k.ratio[0] = 1.0f / float(w), k.ratio[1] = 1.0f / float(h);
        k.range = o;
        k.inverseRange = 1.0f / float(o);
        k.limit = std::pow(float(o) * float(softness) / 100 + 1, 2.0f);
        Media::Direct3DService::Get().bindPixelSampler0(sampler(0));
        drawWithPattern(c.wideColor, c.widePattern, *output, *shrunk, tile, c.constants.upload());
    }
    // The offset is where the target's pixel (0, 0) falls in the input, so -s sets the picture s
    // pixels in from the grown corner, over the border just drawn.
    const int32_t offset[2] = {-s, -s};
    shaders().copyOffset.draw(*output, *input, shared16(offset), blend(0));
    return output;
}

// ---- "枠線"

FrameLineFilter::CommonResource::CommonResource() {
    constants.create();
    load(colorFrame, kShaderFrameLine);
    load(patternFrame, kShaderFrameLinePattern);
}

EffectBase::Buffer FrameLineFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    const int32_t s = rounded(size, context);
    // A negative X or Y pulls the frame inwards: w = 100, X = -20 and s = 10 give ex = -10 and a
    // canvas 80 wide.
    const int32_t ex = rounded(x, context) + s, ey = rounded(y, context) + s;
    const int32_t w = int32_t(input->width), h = int32_t(input->height);
    const int32_t W = w + 2 * ex, H = h + 2 * ey;
    if (W <= 0 || H <= 0) return nullptr;  // the gap swallowed the whole picture
    CommonResource& c = commonResource(*this);
    // Every field is written on each call, so nothing from another instance survives and no reset
    // is needed.
    auto& k = c.constants.data;
    const auto rgba = color.getColorF(nullptr);  // the frame colour is never replaced
    for (int i = 0; i < 4; ++i) k.color[i] = rgba[size_t(i)];
    k.center[0] = float(W) * 0.5f, k.center[1] = float(H) * 0.5f;
    k.offset[0] = float(w - W) * 0.5f, k.offset[1] = float(h - H) * 0.5f;
    // This is half the canvas plus half a pixel: w = 100 and ex = 10 give 60.5, beside a centre of
    // 60 and an offset of -10.
    k.dist[0] = float(w + 1) * 0.5f + float(ex), k.dist[1] = float(h + 1) * 0.5f + float(ey);
    // A radius past half of the shorter side would make the corners overlap.
    k.radius = float(std::min({rounded(roundness, context), W / 2, H / 2}));
    k.len = float(s);
    Buffer tile;
    if (!pattern.path.empty() || pattern.scene >= 0) tile = pattern.loadImage(context, true);
    Buffer output = std::make_shared<Media::ResourceBuffer>(uint32_t(W), uint32_t(H));
    drawWithPattern(c.colorFrame, c.patternFrame, *output, *input, tile, c.constants.upload());
    return output;
}

// ---- "ドロップシャドウ"

EffectBase::Buffer DropShadowFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    auto& set = shaders();
    const float density = value(this->density, context) / 100;
    auto rgba = color.getColorF(&context);
    // All four components are scaled, so the colour fades together with its alpha.
    for (float& v : rgba) v *= density;
    Buffer shadow = draw(set.alphaToColor, *input, input->width, input->height, shared16(rgba));
    const int32_t grow = rounded(spread, context);
    // The offsets further down count on the shadow being wider by grow pixels on each side after
    // this.
    if (grow > 0)
        shadow = EffectService::current().getDefaultEffect<BokashiFilter>().blur(std::move(shadow), grow, 0,
                                                                                BlurMode::Expand);
    const int32_t X = rounded(x, context), Y = rounded(y, context);

    if (separate.value) {
        // The shadow goes into the frame now, through the object's own output, before the object.
        context.baseView.x += float(X), context.baseView.y += float(Y);
        context.outputVideo(shadow);
        // The shift is taken back because the object itself is still to be drawn through the same
        // view.
        context.baseView.x -= float(X), context.baseView.y -= float(Y);
        return input;
    }
    // With X = -40, grow = 10 and an input 100 wide, the shadow is 120 wide and the target 160;
    // the shadow starts at 0 and the object at 50.
    Buffer target = clearBuffer(uint32_t(std::abs(X)) + shadow->width, uint32_t(std::abs(Y)) + shadow->height);
    int32_t offset[2] = {X < 0 ? 0 : -X, Y < 0 ? 0 : -Y};
    set.copyOffset.draw(*target, *shadow, shared16(offset), nullptr);
    // For a shift to the right the X terms cancel and leave -grow, so the object starts at grow;
    // for a shift to the left it starts at grow - X.
    offset[0] += X - grow, offset[1] += Y - grow;
    set.copyOffset.draw(*target, *input, shared16(offset), blend(0));
    // The buffer grew towards the shadow; the centre moves so the object stays in place.
    context.baseView.cx -= float(X) * 0.5f;
    // For Y = 24, grow = 10 and a height of 100, the target is 144 high with its middle at 72
    // while the object's is at 60, so cy falls by 12.
    context.baseView.cy -= float(Y) * 0.5f;
    return target;
}

// ---- "凸エッジ"

BevelFilter::CommonResource::CommonResource() {
    constants.create();
    load(shader, kShaderBevel);
}

EffectBase::Buffer BevelFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    // Bevels from opposite sides meet at half the picture at most. A picture 1 pixel wide gives n
    // = 0 and passes through, which also keeps 0 out of the division below.
    const int32_t n = std::min({rounded(width, context), int32_t(input->width / 2), int32_t(input->height / 2)});
    if (n <= 0) return input;
    CommonResource& c = commonResource(*this);
    auto& k = c.constants.data;
    const float a = -value(angle, context) * 0.017453292f;
    // A unit vector: an angle of 45 gives about (-0.71, 0.71).
    k.step[0] = std::sin(a), k.step[1] = std::cos(a);
    // Divided by n so that n steps add up to half the height whatever the width: height 1 and n =
    // 4 give 0.125.
    k.depth = value(height, context) * 0.5f / float(n);
    k.sampleNum = n;
    return draw(c.shader, *input, input->width, input->height, c.constants.upload());
}

}  // namespace Effect
