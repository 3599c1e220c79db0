// "斜めクリッピング" and "扇クリッピング": masks drawn onto the object's own buffer with the blend
// that multiplies it by the mask's alpha, so the size never changes.
#include <algorithm>
#include <cmath>

#include "effects/filter/AngleClipNarrow.h"
#include "effects/filter/AngleClipWide.h"
#include "effects/filter/ClipFilters.h"
#include "effects/filter/LineClipBand.h"
#include "effects/filter/LineClipLine.h"

namespace Effect {

using namespace FilterPass;

namespace {

constexpr float kRadian = 0.017453292f;
constexpr int kMultiplyByAlpha = 8;

}  // namespace

// ---- "斜めクリッピング"

LineClipFilter::CommonResource::CommonResource() {
    constants.create();
    load(line, kShaderLineClipLine);
    load(band, kShaderLineClipBand);
}

void LineClipFilter::drawMask(Media::ResourceBuffer& buffer, float angle, int32_t width, float cx, float cy,
                              int32_t blur) {
    CommonResource& c = commonResource(*this);
    auto& k = c.constants.data;
    // The negated clip centre in pixels, so that adding it to a pixel position gives the position
    // relative to that centre. A 200 x 100 buffer with cx = 10 and cy = 0 gives (-110, -50).
    k.offset[0] = -(float(buffer.width) / 2 + cx), k.offset[1] = -(float(buffer.height) / 2 + cy);
    const float theta = angle * kRadian;
    // A unit vector: angle 0 gives (0, -1), which is up the screen, and 90 gives (1, 0).
    k.direction[0] = std::sin(theta), k.direction[1] = -std::cos(theta);
    // The added 1 keeps the soft edge one pixel long at blur 0 instead of giving the shader a zero
    // length.
    k.length = float(blur + 1);
    // Half the band's width on either side of the centre line; a width of 0 picks the line shader
    // instead.
    k.range = float(width) * 0.5f;
    (width != 0 ? c.band : c.line).draw(buffer, c.constants.upload(), blend(kMultiplyByAlpha));
}

EffectBase::Buffer LineClipFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    drawMask(*input, value(angle, context), rounded(width, context), value(centerX, context), value(centerY, context),
             rounded(blur, context));
    return input;
}

// ---- "扇クリッピング"

AngleClipFilter::CommonResource::CommonResource() {
    constants.create();
    load(narrow, kShaderAngleClipNarrow);
    load(wide, kShaderAngleClipWide);
}

void AngleClipFilter::drawMask(Media::ResourceBuffer& buffer, float a, float r, float cx, float cy, int32_t blur,
                               bool centred) {
    // Turns a centre angle into a start angle. With a = 0, r = 90 the sector runs from -45 to 45.
    // With r = -90, a becomes 180, then 225, and the next step makes it 135 with r = 90: the same
    // sector on the opposite side.
    if (centred) {
        if (r < 0) a += 180;
        a -= r / 2;
    }
    // From here on r is not negative, which the tests and the choice of shader below rely on.
    if (r < 0) a += r, r = -r;
    if (r <= 0) return;
    // A full turn leaves nothing of the object, so no edges need drawing.
    if (r >= 360) {
        buffer.clear(0, 0, 0, 0);
        return;
    }
    CommonResource& c = commonResource(*this);
    auto& k = c.constants.data;
    k.offset[0] = -(float(buffer.width) / 2 + cx), k.offset[1] = -(float(buffer.height) / 2 + cy);
    k.directionS[0] = -std::sin(a * kRadian), k.directionS[1] = std::cos(a * kRadian);
    // The end edge is turned by a half turn so that it faces against the start edge, and l is the
    // sector's middle angle less 90. For a = 0, r = 90 that is 270 and -45 degrees.
    const float e = (a + r + 180) * kRadian, l = ((2 * a + r) / 2 - 90) * kRadian;
    k.directionE[0] = -std::sin(e), k.directionE[1] = std::cos(e);
    k.directionL[0] = -std::sin(l), k.directionL[1] = std::cos(l);
    const float soft = float(blur + 1) * 0.5f;
    k.range = soft;
    // The first term is 0 up to 90 degrees and from 270 on, and peaks at 2 for a half circle. At r
    // = 180 and blur 0 the limit is (2 + 0.5 + 1) * 0.5 = 1.75.
    k.limit = (std::max(0.0f, 90 - std::fabs(r - 180)) / 45 + std::sin(r / 2 * kRadian) * 0.5f + 1) * soft;
    (r < 180 ? c.narrow : c.wide).draw(buffer, c.constants.upload(), blend(kMultiplyByAlpha));
}

EffectBase::Buffer AngleClipFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    drawMask(*input, value(baseAngle, context), value(rangeAngle, context), value(centerX, context),
             value(centerY, context), rounded(blur, context), centred.value);
    return input;
}

}  // namespace Effect
