/*
 * Feeds the camera drawing with lights, surface settings and a glow. The two light classes each
 * build a CameraLightSource from their items at the context's time, and appendLight stores it in
 * the target's light list during preInputVideo, before any bloom reads the lit frame. The bloom
 * works later, in controlVideo, on the pixels themselves: it extracts highlights once, blurs them
 * in two scratch buffers and adds them back onto the same frame. The material and option filters
 * hand their input picture on untouched and write only to baseView.
 */
#include "effects/object/CameraEffects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/GlobalTables.h"
#include "effects/object/BloomColumn.h"
#include "effects/object/BloomRow.h"
#include "effects/object/CameraControl.h"
#include "media/RenderBuffer.h"
#include "media/ResourceService.h"
#include "media/Shader.h"
#include "media/ShaderSet.h"
#include "project/UpdateSection.h"
#include "render/RenderObject.h"

namespace Effect {
namespace {

void appendLight(Render::RenderObject& context, const CameraLightSource& light) {
    if (!context.baseView.target) return;
    Media::RenderBuffer::Light record;
    // Copies the struct byte for byte, so the Light record must be at least as large as
    // CameraLightSource, and both must stay plain data with the same layout.
    std::memcpy(record.data(), &light, sizeof light);
    context.baseView.target->addLight(record);
}

// Drops the alpha. The result is not clamped: a brightness of 200 gives a scale of 2, so a white
// light yields 2 in each channel.
std::array<float, 3> scaledColor(const EffectItemColor& color, const Render::RenderObject& context, float scale) {
    const std::array<float, 4> rgba = color.getColorF(&context);
    return {rgba[0] * scale, rgba[1] * scale, rgba[2] * scale};
}

}  // namespace

Vector4 cameraLightDirection(float latitude, float longitude, float tilt) {
    const Matrix m =
        multiplyMatrix(multiplyMatrix(rotationXMatrix(-latitude), rotationYMatrix(-longitude)), rotationZMatrix(tilt));
    const Vector4 p = transformPoint({0, 0, -1, 1}, m);
    const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    // Avoids a division by zero. Otherwise the result has length 1 and w is 0, which marks a
    // direction rather than a point.
    if (length == 0) return {0, 0, 0, 0};
    return {p[0] / length, p[1] / length, p[2] / length, 0};
}

CameraLightSource CameraLight::makeRecord(const Render::RenderObject& context) const {
    CameraLightSource light;
    const Vector4 direction = cameraLightDirection(float(latitude.getValue(context)), float(longitude.getValue(context)),
                                                   float(tilt.getValue(context)));
    std::copy(direction.begin(), direction.begin() + 3, light.direction);
    const float b = float(brightness.getValue(context)) * 0.01f;
    const std::array<float, 3> c = scaledColor(color, context, b);
    std::copy(c.begin(), c.end(), light.color);
    // What the light gains, the ambient part loses: brightness 50 gives b = 0.5 and a scale of
    // 0.5. From 100 upwards b is 1 or more and the clamp holds the scale at 0.
    light.ambientScale = std::max(1 - b, 0.0f);
    light.shadowRange[0] = light.shadowRange[1] = float(shadowRange.value);
    // Type 2 casts a shadow, 1 does not. The shadow range is written in both cases, even while its
    // item is hidden.
    light.type = castShadow.value ? 2 : 1;
    return light;
}

void CameraLight::preInputVideo(Render::RenderObject& context) { appendLight(context, makeRecord(context)); }

bool CameraLight::onItemEvent(ItemEvent& event) {
    if (event.type != ItemEvent::kItemEdited) return false;
    if (auto* section = event.section)
        section->panelRebuild = section->timeControlWindow = section->colorWindow = section->textWindow = 1;
    return true;
}

// Sets the colour only; direction, type, ambient scale and shadow range stay as CameraLightSource
// initialises them.
CameraLightSource CameraLightAmbient::makeRecord(const Render::RenderObject& context) const {
    CameraLightSource light;
    const std::array<float, 3> c = scaledColor(color, context, float(brightness.getValue(context)) * 0.01f);
    std::copy(c.begin(), c.end(), light.color);
    return light;
}

void CameraLightAmbient::preInputVideo(Render::RenderObject& context) { appendLight(context, makeRecord(context)); }

struct CameraLightBloom::CommonResource {
    CommonResource() {
        row.loadFromMemory(kShaderBloomRow, sizeof kShaderBloomRow);
        column.loadFromMemory(kShaderBloomColumn, sizeof kShaderBloomColumn);
        // 16 bytes is the size of the block that blur uploads, and Direct3D wants constant buffers
        // in multiples of 16.
        constants.create(nullptr, 16);
    }
    Media::PixelShader row, column;
    Media::ConstantBufferCommon constants;
};

void CameraLightBloom::controlVideo(Render::RenderObject& context) {
    Media::RenderBuffer* frame = context.baseView.target;
    const float s = float(strength.getValue(context)) * 0.01f;
    const int32_t d = nearestInt(spread.getValue(context));
    if (s <= 0 || d <= 0 || !frame || !frame->texture) return;
    if (!resource) resource = std::make_shared<CommonResource>();
    auto& res = Resource::ResourceService::Get();
    auto& shaders = *res.shaderSet;
    auto* dc = Media::Direct3DService::Get().context.Get();

    // Two frame-sized buffers take turns: b holds the row pass, and a receives the finished blur.
    Media::ResourceBuffer a(frame->width, frame->height), b(frame->width, frame->height);
    const float highlight[4] = {1, 1, 1, 0};  // threshold, ratio, limit
    // Highlights are taken once, before anything is added, so the glow does not feed on itself.
    shaders.setConstants16(highlight);
    shaders.lumaThreshold.draw(a, *frame, shaders.constants16.buffer.GetAddressOf());
    // Grows with both items: the defaults, strength 100 and spread 400, give 400 * 1 / 800 = 0.5
    // per addition.
    const float k = float(d) * s / 800.0f;
    const float factor[4] = {k, k, k, k};
    // One box blur of radius r, averaging 2r + 1 pixels along rows and then columns; r = 25 weighs
    // each pixel by 1/51. It reads and writes a, so each call widens the previous result. Radius
    // 0, as from d / 16 with a spread below 16, leaves a as it is.
    auto blur = [&](int32_t r) {
        if (r <= 0) return;
        struct {
            int32_t range;
            float divive;
            float unused[2];
        } block{r, 1.0f / float(2 * r + 1), {}};
        dc->UpdateSubresource(resource->constants.buffer.Get(), 0, nullptr, &block, 0, 0);
        dc->PSSetConstantBuffers(0, 1, resource->constants.buffer.GetAddressOf());
        resource->row.draw(b, a, nullptr);
        // Bound again so that the column pass reads this block whatever the row draw left in slot
        // 0.
        dc->PSSetConstantBuffers(0, 1, resource->constants.buffer.GetAddressOf());
        resource->column.draw(a, b, nullptr);
    };
    auto add = [&] { shaders.copy.draw(*frame, a, factor, res.blendStateList.get(14)); };
    // For a spread of 400 the radii are 25 twice, then 50, 100 and 200, with an addition after the
    // second, third, fourth and fifth blur. The order matters because the blurs accumulate in a.
    blur(d / 16), blur(d / 16), add();
    blur(d / 8), add();
    blur(d / 4), add();
    blur(d / 2), add();
}

EffectBase::Buffer MaterialSetting::filterVideo(Render::RenderObject& context, Buffer input) {
    // Brings the percentage to 0 to 1, so the default 70 becomes 0.7.
    context.baseView.gloss = float(gloss.getValue(context)) * 0.01f;
    return input;
}

const std::shared_ptr<EffectItemSelect::SharedList>& cameraFacingList() {
    // Built on the first call and shared by each CameraOption, whose facing item asks for it
    // during construction.
    static const std::shared_ptr<EffectItemSelect::SharedList> list =
        std::make_shared<EffectItemSelect::SharedList>(System::Table::kCameraOption);
    return list;
}

EffectBase::Buffer CameraOption::filterVideo(Render::RenderObject& context, Buffer input) {
    context.baseView.culling = hideBack.value ? 1 : 0;
    context.baseView.billboard = facing.value;
    return input;
}

}  // namespace Effect
