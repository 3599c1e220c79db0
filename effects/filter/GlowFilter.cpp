/*
 * Spreads the bright parts of a picture around it. Both filters first take the light out with
 * extractLight, which leaves the input unchanged, then add blurred or streaked copies of it to a
 * buffer that has a margin unless the size is fixed. The glow starts from an empty buffer and
 * draws the source last, while the bloom starts from the source itself. The choice lists built
 * here also serve the flash and the colour shift, whose code tests the same key numbers.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "effect/EffectService.h"
#include "effects/filter/BlurFilters.h"
#include "effects/filter/GlowRay.h"
#include "effects/filter/LightFilters.h"
#include "media/ShaderSet.h"

namespace Effect {

using namespace FilterPass;

namespace {

BokashiFilter& sharedBlur() { return EffectService::current().getDefaultEffect<BokashiFilter>(); }

// Keys count up from 0 in label order, and the filters compare against these numbers, so inserting
// or moving a label changes what the later keys select.
std::shared_ptr<EffectItemSelect::SharedList> makeList(std::initializer_list<const wchar_t*> labels) {
    auto list = EffectItemSelect::SharedList::createSharedList();
    int32_t key = 0;
    for (const wchar_t* label : labels) list->addItem(key++, label);
    list->rebuildIndex();
    return list;
}

// The bright part of an image: amplified by gain above the threshold, recoloured when the
// colour item is set.
Buffer extractLight(Media::ResourceBuffer& image, float threshold, float gain, const EffectItemColor& colour,
                    const Render::RenderObject& context) {
    auto& set = shaders();
    const float block[3] = {threshold, gain, gain};
    Buffer light = draw(set.lumaThreshold, image, image.width, image.height, shared16(block));
    if (!colour.none) {
        auto c = colour.getColorF(&context);
        c[3] = 1;
        set.fillColor.draw(*light, shared16(c), blend(15));
    }
    return light;
}

}  // namespace

const std::shared_ptr<EffectItemSelect::SharedList>& glowShapeList() {
    // Built once, on the first call. Keys 0 to 6 are the cases of the switch in
    // GlowFilter::filterVideo.
    static const auto list = makeList({L"通常", L"クロス(4本)", L"クロス(6本)", L"クロス(8本)", L"クロス(10本)",
                                       L"クロス(12本)", L"ライン"});
    return list;
}

const std::shared_ptr<EffectItemSelect::SharedList>& flashModeList() {
    static const auto list = makeList({L"前方に合成", L"後方に合成", L"光成分のみ"});
    return list;
}

const std::shared_ptr<EffectItemSelect::SharedList>& colorShiftKindList() {
    // The order carries meaning: ColorShiftFilter takes the channel pair from key % 3 and the mode
    // from key / 3.
    static const auto list = makeList({L"赤緑A", L"赤青A", L"緑青A", L"赤緑B", L"赤青B", L"緑青B"});
    return list;
}

// ---- "グロー"

GlowFilter::CommonResource::CommonResource() {
    constants.create();
    load(ray, kShaderGlowRay);
}

void GlowFilter::rayPass(Media::ResourceBuffer& light, Media::ResourceBuffer& target, float x, float q,
                         float degrees) {
    // Spread 0 or ratio 0 can give a zero length. Without this return the minimum of 5 samples
    // would still draw the light, all with a zero step.
    if (x <= 0) return;
    const float w = float(light.width), h = float(light.height);
    const float phi = degrees * 0.017453292f;
    // About one sample per pixel of length, at least 5 and capped by the light's diagonal. For a
    // 300x400 light, x = 50 gives 50 samples, x = 900 gives 500 with steps of 1.8 pixels, and x =
    // 2 gives 5.
    const int32_t n = std::max(5, int32_t(std::ceil(std::min(std::hypot(w, h), x))));
    CommonResource& c = commonResource(*this);
    auto& k = c.constants.data;
    // Angle 0 steps along y and 90 along negative x.
    k.step[0] = -std::sin(phi) * x / float(n), k.step[1] = std::cos(phi) * x / float(n);
    k.stepRatio = q;
    k.sampleNum = n;
    // Centres the light in the target: widths 200 and 300 give -50.
    k.offset[0] = (w - float(target.width)) * 0.5f, k.offset[1] = (h - float(target.height)) * 0.5f;
    c.ray.draw(target, light, c.constants.upload(), blend(12));
}

EffectBase::Buffer GlowFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    const int32_t kind = shape.value;
    // Strength 40 gives 12.8 for the ray shapes and 51.2 for shape 0.
    const float gain = value(strength, context) / 100 * 32 * (kind == 0 ? 4 : 1);
    Buffer light = extractLight(*input, value(threshold, context) / 100, gain, lightColor, context);
    const int32_t r = rounded(spread, context);
    const bool fixed = fixedSize.value || context.filterObjectMode;
    const uint32_t w = input->width, h = input->height;
    Buffer glow = clearBuffer(fixed ? w : w + 2 * uint32_t(r), fixed ? h : h + 2 * uint32_t(r));

    // The ratio has two uses. Shapes 1, 3, 5 and 6 shorten rays to n, so spread 50 and ratio 40
    // give 20; shapes 2 and 4 keep length k and pass m on as the step ratio.
    const float k = float(r), m = value(ratio, context) / 100, n = m * k, theta = value(angle, context);
    struct Ray {
        float length, ratio, angle;
    };
    std::vector<Ray> rays;
    switch (kind) {
        case 0: {
            // The two radii add up to r, for example 12 + 13 = 25. The light is moved away here,
            // which works because this case leaves the ray list empty.
            Buffer first = sharedBlur().blur(std::move(light), r / 2, 0, Media::Expand);
            addCentred(*glow, *first);
            Buffer second = sharedBlur().boxBlur(std::move(first), r - r / 2, Media::Expand);
            addCentred(*glow, *second);
            break;
        }
        // A pass draws both opposite rays, so two angles make four arms.
        case 1: rays = {{k, 1, theta}, {n, 1, theta + 90}}; break;
        case 2: rays = {{k, m, theta}, {k, m, theta + 120}, {k, m, theta - 120}}; break;
        case 3: rays = {{k, 1, theta}, {n, 1, theta + 45}, {k, 1, theta + 90}, {n, 1, theta - 45}}; break;
        case 4:
            rays = {{k, m, theta}, {k, m, theta + 72}, {k, m, theta + 144}, {k, m, theta + 216}, {k, m, theta + 288}};
            break;
        case 5:
            rays = {{k, 1, theta},       {n, 1, theta + 30},  {k, 1, theta + 60},
                    {n, 1, theta + 90}, {k, 1, theta + 120}, {n, 1, theta + 150}};
            break;
        case 6: rays = {{n, 1, theta + 90}}; break;
        default: break;
    }
    for (const Ray& ray : rays) rayPass(*light, *glow, ray.length, ray.ratio, ray.angle);

    const int32_t soft = rounded(blurSize, context);
    if (soft > 0) glow = sharedBlur().boxBlur(std::move(glow), soft, fixed ? Media::Fixed : Media::Expand);
    if (lightOnly.value) return glow;
    // Computed after the soft blur, since that may have enlarged the glow.
    const int32_t offset[2] = {(int32_t(w) - int32_t(glow->width)) / 2, (int32_t(h) - int32_t(glow->height)) / 2};
    shaders().copyOffset.draw(*glow, *input, shared16(offset), blend(13));
    return glow;
}

// ---- "発光"

EffectBase::Buffer BloomFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    const float f = value(strength, context) / 100;
    // The branches meet at f = 1 with gain 1.25; above it the slope triples, so strength 500 gives
    // 1.25 * 13 = 16.25.
    const float gain = 1.25f * (f <= 1 ? f : 3 * f - 2);
    Buffer light = extractLight(*input, value(threshold, context) / 100, gain, lightColor, context);
    const int32_t r = rounded(spread, context);
    const bool fixed = fixedSize.value || context.filterObjectMode;
    const uint32_t w = input->width, h = input->height;
    Buffer bloom = fixed ? Buffer(input->clone())
                         : Buffer(input->createSubBuffer(int32_t(w) + 2 * r, int32_t(h) + 2 * r, r, r));
    // Drops this reference before the blurs; the source now lives on in bloom, and input must not
    // be used below.
    input.reset();

    // Each radius is e percent of the one before, cut to an integer. Spread 250 at speed 0 gives
    // 250, 125, 62, 31; from speed 51 on, e exceeds 100 and the radii can grow.
    const int32_t e = rounded(speed, context) + 50;
    int32_t radii[4] = {r, 0, 0, 0};
    for (int i = 1; i < 4; ++i) radii[i] = e * radii[i - 1] / 100;
    const BlurMode mode = fixed ? Media::Fixed : Media::Expand;
    for (int i = 0; i < 4; ++i) {
        // The last round moves the light instead of cloning it, so it must stay the last use.
        Buffer copy = i < 3 ? Buffer(light->clone()) : std::move(light);
        addCentred(*bloom, *sharedBlur().blur(std::move(copy), radii[i], 0, mode));
    }
    return bloom;
}

}  // namespace Effect
