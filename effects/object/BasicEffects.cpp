/*
 * Applies the basic placement and image effects to one object's picture. The placement filters
 * accumulate into context.baseView and return the input untouched, so they cost no drawing and
 * also work without a picture. The image filters go through pass(), which draws the input into a
 * pooled buffer with a shader and a small constant block. Rotation and inversion keep their
 * shaders in a shared resource that must be loaded before the draw; filterVideo does this itself
 * each time.
 */
#include "effects/object/BasicEffects.h"

#include <cmath>

#include "effects/object/BasicIndexMap.h"
#include "effects/object/BasicIndexMapTransposed.h"
#include "effects/object/BasicInvertAlpha.h"
#include "effects/object/BasicInvertColor.h"
#include "media/ResourceBuffer.h"
#include "media/ResourceService.h"
#include "media/ShaderSet.h"
#include "render/RenderObject.h"

namespace Effect {
namespace {

float valueOf(const EffectItemNumber& item, const Render::RenderObject& context) {
    return float(item.getValue(context));
}

// Settings can take fractional values while they move, but pixel counts and quarter turns must be
// whole. Halves round away from zero: 0.5 gives 1 and -0.5 gives -1.
int32_t roundedValue(const EffectItemNumber& item, const Render::RenderObject& context) {
    return int32_t(std::round(item.getValue(context)));
}

Resource::ShaderSet& shaders() { return *Resource::ResourceService::Get().shaderSet; }

// The array reference lets the compiler deduce N, so the length passed on cannot differ from the
// size of the code.
template <size_t N>
void loadShader(std::unique_ptr<Media::PixelShader>& shader, const unsigned char (&code)[N]) {
    shader = std::make_unique<Media::PixelShader>();
    shader->loadFromMemory(code, N);
}

// One full-image pass of a shader that reads texture 0 with the shared 16-byte constants. It
// writes every pixel, so it draws into a kept buffer instead of making one each frame.
EffectBase::Buffer pass(Media::PixelShader& shader, Media::ResourceBuffer& source, uint32_t width, uint32_t height,
                        const void* constants) {
    EffectBase::Buffer result = Resource::ResourceService::Get().bufferPool->take(width, height);
    auto& set = shaders();
    ID3D11Buffer* const* block = nullptr;
    if (constants) {
        // The block is shared with other passes, so it is filled right before the draw that reads
        // it. The pointer is untyped: what a caller passes must be 16 bytes long, as IndexMap and
        // the four-element arrays below are.
        set.setConstants16(constants);
        block = set.constants16.buffer.GetAddressOf();
    }
    shader.draw(*result, source, block, nullptr);
    return result;
}

// Four 32-bit integers fill the 16-byte block exactly. A step of -1 with an offset of size - 1
// walks an axis backwards: for width 100, pixel 0 takes source 99 and pixel 99 takes source 0.
struct IndexMap {
    int32_t offsetX, offsetY, stepX, stepY;
};

}  // namespace

EffectBase::Buffer BasicMove::filterVideo(Render::RenderObject& context, Buffer input) {
    context.baseView.x += valueOf(x, context);
    context.baseView.y += valueOf(y, context);
    context.baseView.z += valueOf(z, context);
    return input;
}

EffectBase::Buffer BasicScale::filterVideo(Render::RenderObject& context, Buffer input) {
    const float s = valueOf(zoom, context) * 0.01f;
    auto& v = context.baseView;
    // Percentages multiply: zoom 200 with X 50 gives 2 * 0.5, which leaves the width unchanged.
    v.sx = v.sx * s * valueOf(x, context) * 0.01f;
    v.sy = v.sy * s * valueOf(y, context) * 0.01f;
    v.sz = v.sz * s * valueOf(z, context) * 0.01f;
    return input;
}

EffectBase::Buffer BasicAlpha::filterVideo(Render::RenderObject& context, Buffer input) {
    // Repeated use multiplies the opacity that is left: two effects at 50 leave 0.25, not 0.
    context.baseView.alpha *= 1 - valueOf(transparency, context) * 0.01f;
    return input;
}

EffectBase::Buffer BasicAngle::filterVideo(Render::RenderObject& context, Buffer input) {
    context.baseView.rx += valueOf(x, context);
    context.baseView.ry += valueOf(y, context);
    context.baseView.rz += valueOf(z, context);
    return input;
}

EffectBase::Buffer BasicExpand::filterVideo(Render::RenderObject& context, Buffer input) {
    const int32_t t = roundedValue(top, context), b = roundedValue(bottom, context);
    const int32_t l = roundedValue(left, context), r = roundedValue(right, context);
    if (!input || (t <= 0 && b <= 0 && l <= 0 && r <= 0)) return input;
    // The offset leads from an output pixel back to its source pixel, hence the minus signs. A 100
    // x 50 picture with left 10, right 20 and top 5 becomes 130 x 55, and source pixel (0, 0)
    // lands at (10, 5).
    const int32_t offset[4] = {-l, -t, 0, 0};
    auto& set = shaders();
    return pass(fill.value ? set.copyOffsetClamp : set.copyOffset, *input, input->width + l + r,
                input->height + t + b, offset);
}

void BasicRotate::CommonResource::load() {
    // Render threads of two scenes may meet here: the set is published once, whole.
    std::call_once(loaded, [this] {
        loadShader(indexMap, kShaderBasicIndexMap);
        loadShader(indexMapTransposed, kShaderBasicIndexMapTransposed);
    });
}

void BasicRotate::createResource() { resource = std::make_shared<CommonResource>(); }

void BasicRotate::shareResource(const EffectBase& templ) {
    // The reference cast throws std::bad_cast if the template is of another class. A template
    // without a resource hands over null, which filterVideo fills in on the first draw.
    resource = dynamic_cast<const BasicRotate&>(templ).resource;
}

EffectBase::Buffer BasicRotate::filterVideo(Render::RenderObject& context, Buffer input) {
    const int32_t n = roundedValue(turns, context);
    // Whole turns (-4, 0 and 4) need no pass.
    if (!input || n % 4 == 0) return input;
    if (!resource) createResource();
    resource->load();
    const int32_t w = int32_t(input->width), h = int32_t(input->height);
    if (n == 2 || n == -2) {
        IndexMap map{w - 1, h - 1, -1, -1};
        return pass(*resource->indexMap, *input, w, h, &map);
    }
    const bool clockwise = n == 1 || n == -3;
    // Width and height swap, so source X follows output Y and source Y follows output X.
    // Clockwise, output (0, 0) takes source (0, h - 1): the bottom left corner moves to the top
    // left. Three turns one way equal one the other way, which is why -3 counts as clockwise.
    IndexMap map = clockwise ? IndexMap{0, h - 1, 1, -1} : IndexMap{w - 1, 0, -1, 1};
    return pass(*resource->indexMapTransposed, *input, h, w, &map);
}

void BasicInvert::CommonResource::load() {
    std::call_once(loaded, [this] {
        loadShader(indexMap, kShaderBasicIndexMap);
        loadShader(color, kShaderBasicInvertColor);
        loadShader(alpha, kShaderBasicInvertAlpha);
    });
}

void BasicInvert::createResource() { resource = std::make_shared<CommonResource>(); }

void BasicInvert::shareResource(const EffectBase& templ) {
    resource = dynamic_cast<const BasicInvert&>(templ).resource;
}

EffectBase::Buffer BasicInvert::filterVideo(Render::RenderObject&, Buffer input) {
    if (!input) return input;
    const bool flip = flipVertical.value || flipHorizontal.value;
    const bool colour = invertLuminance.value || invertHue.value;
    if (!flip && !colour && !invertAlpha.value) return input;
    if (!resource) createResource();
    resource->load();
    const uint32_t w = input->width, h = input->height;
    Buffer image = std::move(input);
    if (flip) {
        // The map starts as the identity, and each flip reverses its own axis, so both together
        // still take a single pass.
        IndexMap map{0, 0, 1, 1};
        if (flipHorizontal.value) map.offsetX = int32_t(w) - 1, map.stepX = -1;
        if (flipVertical.value) map.offsetY = int32_t(h) - 1, map.stepY = -1;
        image = pass(*resource->indexMap, *image, w, h, &map);
    }
    if (colour) {
        // The starting values change nothing. Luminance switches the first pair from 0 + v to 1 -
        // v, and hue negates the third value; both fit in one pass.
        float block[4] = {0, 1, 1, 0};
        if (invertLuminance.value) block[0] = 1, block[1] = -1;
        if (invertHue.value) block[2] = -1;
        image = pass(*resource->color, *image, w, h, block);
    }
    // Each stage reads the image the previous one left, so the passes can be skipped
    // independently.
    if (invertAlpha.value) image = pass(*resource->alpha, *image, w, h, nullptr);
    return image;
}

}  // namespace Effect
