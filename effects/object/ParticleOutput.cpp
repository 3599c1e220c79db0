/*
 * Rebuilds a whole particle cloud for one moment in time, keeping nothing between frames.
 * outputVideo picks a shape, emitParticles finds the newest emission and walks back through older
 * ones, and emitOne turns an emission index and an age into a matrix and an opacity, or drops the
 * particle. The copies land in the context's vertex list, which a single drawObject call puts on
 * the target. The emitter's position is part of the particle matrices, so outputVideo and
 * getOutputView have to agree on it.
 */
#include "effects/object/ParticleOutput.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "effect/EffectService.h"
#include "effects/object/InputEffects.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/VertexList.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "render/RenderObject.h"

namespace Effect {
namespace {

constexpr float kPi = 3.14159265358979f;

// The particles' random generator: a 64-bit state seeded from the object and the particle index,
// stepped by multiply, modulo and xor-shift rounds; a draw is a number in [0, 1].
class ParticleRandom {
public:
    // The layer is scaled in unsigned arithmetic, where overflow is defined, then sign-extended
    // and mixed with the first frame: layer 2 and frame 100 give 131072 ^ 100 = 131172.
    ParticleRandom(int32_t layer, int32_t firstFrame, int32_t index) {
        const uint64_t s = uint64_t(int64_t(int32_t(uint32_t(layer) * 65536u))) ^ uint64_t(int64_t(firstFrame));
        const uint64_t n = uint64_t(int64_t(index));
        uint64_t u = n * 97553u + s * 135829u;
        u = ((u << 17) ^ u ^ kC1) + s;
        u = ((u >> 19) ^ u ^ kC2) + n;
        u = ((u << 41) ^ u ^ kC3) + s;
        u = ((u >> 47) ^ u ^ kC4) + n;
        state = u;
    }
    // The modulo leaves 0 to 2^32 inclusive and the factor is 2^-32, so 1 itself can come up.
    float next() {
        uint64_t v = state * 97555u - (state / 135829u) * 135829u;
        v = (v << 17) ^ v ^ kC1;
        v = (v >> 19) ^ v ^ kC2;
        v = (v << 41) ^ v ^ kC3;
        v = (v >> 47) ^ v ^ kC4;
        state = v;
        return float(v % 4294967297u) * 2.3283064e-10f;
    }

private:
    static constexpr uint64_t kC1 = 0x137bd137bd137bd1u, kC2 = 0x37bd137bd137bd13u, kC3 = 0x7bd137bd137bd137u,
                              kC4 = 0xbd137bd137bd137bu;
    uint64_t state;
};

using Vec3 = std::array<float, 3>;

// The negated test also catches a NaN length, which gives the zero vector just as a zero length
// does.
Vec3 normalizedOrZero(const Vec3& v) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(length > 0)) return {0, 0, 0};
    return {v[0] / length, v[1] / length, v[2] / length};
}

bool isZero(const Vec3& v) { return v[0] == 0 && v[1] == 0 && v[2] == 0; }

// The rotation by `radians` about a unit axis, for row vectors like rotationZMatrix.
Matrix axisRotation(const Vec3& a, float radians) {
    // The axis must have length 1. A zero axis would give a scaling by the cosine, not the
    // identity, which is why emitOne tests `side` with isZero first.
    const float c = std::cos(radians), s = std::sin(radians), k = 1 - c;
    const float x = a[0], y = a[1], z = a[2];
    return {c + x * x * k,     x * y * k + z * s, x * z * k - y * s, 0,
            x * y * k - z * s, c + y * y * k,     y * z * k + x * s, 0,
            x * z * k + y * s, y * z * k - x * s, c + z * z * k,     0,
            0,                 0,                 0,                 1};
}

// A quad of the image's size centred on the origin, the shape of a particle without geometry.
std::shared_ptr<Media::VertexList> centredQuad(float w, float h) {
    auto quad = std::make_shared<Media::VertexListQuadPosUv>();
    quad->vertices = {{-w / 2, -h / 2, 0, 0, 0, 1, 0},
                      {w / 2, -h / 2, 0, 1, 0, 1, 0},
                      {w / 2, h / 2, 0, 1, 1, 1, 0},
                      {-w / 2, h / 2, 0, 0, 1, 1, 0}};
    return quad;
}

}  // namespace

// One particle to place: its index, its emission time in (fractional) frames and its age in seconds.
struct ParticleOutput::Emission {
    int32_t index;
    double frame;
    float age;
};

ParticleOutput::ParticleOutput() : BuiltinEffect(kKindOutput, kMediaVideo) {
    positionGroup = &position;
    zoomItem = &zoom;
    rotationZItem = &rotation;
}

// The position is added under the same condition as outputVideo subtracts it; changing one without
// the other shifts the whole cloud.
void ParticleOutput::getOutputView(OutputView& view, Render::RenderObject& context) {
    view = context.baseView;
    if (!context.composed) {
        view.x += float(x.getValue(context));
        view.y += float(y.getValue(context));
        view.z += float(z.getValue(context));
    }
    // Blend 0 in the item keeps the mode the view already has.
    if (blendMode.value != 0) view.blend = std::clamp(blendMode.value, 0, 23);
    // Fading particles never leave the object fully opaque.
    if (transparency.getValue(context) > 0) view.alpha *= 0.999999f;
}

const EffectDefine* ParticleOutput::getDefaultInputEffect() const {
    return EffectService::current().tryFindEffect(FigureLoad::kName);
}

void ParticleOutput::drawAnchor(Render::RenderObject& context, int32_t width, int32_t height) {
    // The particles spread over the frame, not over the picture: the anchor is the emitter's point.
    context.fixedSizeAnchor = 1;
    publishAnchors(*this, context, width, height);
}

bool ParticleOutput::anchorEvent(Anchor::AnchorEvent& event) { return dispatchAnchorEvent(event); }

std::shared_ptr<Media::VertexList> ParticleOutput::emitParticles(const Render::RenderObject& context,
                                                                 const Media::VertexList& shape,
                                                                 std::vector<Matrix>* placements) const {
    std::shared_ptr<Media::VertexList> particles = shape.createEmpty();
    // The rate is read at the current time and applied to the whole schedule: emission n lies n /
    // rate seconds after the start, so an animated rate also moves emissions of the past.
    const double perSecond = rate.getValue(context);
    if (perSecond <= 0 || !context.object || !context.scene || context.scene->videoRate <= 0 ||
        context.scene->videoScale <= 0)
        return particles;
    const Edit::Object& object = *context.object;
    const double framesPerSecond = double(context.scene->videoRate) / double(context.scene->videoScale);
    const double period = 1 / perSecond;

    // At 30 frames a second and rate 20, 31 frames after the start give emitted = 20.67: the
    // newest index is 20 and its age 0.67 * 0.05 = 0.033 seconds, one frame.
    const double seconds = (context.time - object.start) / framesPerSecond;
    const double emitted = seconds * perSecond;
    if (emitted < 0) return particles;
    const int32_t newest = int32_t(std::min(std::floor(emitted), 2147483647.0));
    const double newestAge = (emitted - newest) * period;
    // The end frame is inclusive, hence the + 1. With end 99, 30 frames a second and an adjustment
    // of 1 second, emission stops after frame 70.
    const double emissionEnd = double(object.end + 1) - endAdjust.getValue(context) * framesPerSecond;

    for (int32_t i = 0; i < kMaxParticles && newest - i >= 0; ++i) {
        const int32_t n = newest - i;
        const double frame = double(n) * period * framesPerSecond + object.start;
        // Late emissions are skipped rather than ending the loop, because older ones may still be
        // in flight. They use up the kMaxParticles limit all the same.
        if (frame > emissionEnd) continue;
        emitOne(context, {n, frame, float(i * period + newestAge)}, shape, *particles, placements);
    }
    return particles;
}

void ParticleOutput::emitOne(const Render::RenderObject& context, const Emission& e, const Media::VertexList& shape,
                             Media::VertexList& particles, std::vector<Matrix>* placements) const {
    // Settings are sampled at the emission frame, not at the current one, so a particle keeps the
    // values it started with and only its age moves it on.
    auto at = [&](const EffectItemNumber& item, double frame) { return float(item.getValueAtTime(context, frame)); };
    const float age = e.age;
    const float life = at(lifetime, e.frame);
    // A lifetime of 0 means no limit.
    if (life > 0 && age > life) return;

    const Edit::Object& object = *context.object;
    // The draws below are taken in a fixed order, and randomSource takes one more before the 3D
    // rotation. An added or moved draw changes the look of existing objects.
    ParticleRandom random(object.layer, object.start, e.index);
    const float scale = at(zoom, e.frame) + at(zoomSpeed, e.frame) * age;
    // A particle that has shrunk to nothing is dropped; a negative scale would bring it back
    // mirrored.
    if (scale <= 0) return;
    // In percent: 20 with a speed of 30 is 80 after 2 seconds, which gives alpha 0.2.
    const float fade = at(transparency, e.frame) + at(transparencySpeed, e.frame) * age;
    if (fade >= 100) return;
    const float alpha = std::clamp(1 - fade * 0.01f, 0.0f, 1.0f);

    // Distance under constant acceleration: speed 400 and acceleration 100 give 800 + 200 = 1000
    // after 2 seconds.
    const float distance = at(speed, e.frame) * age + at(acceleration, e.frame) * 0.5f * age * age;
    const float drop = at(gravity, e.frame) * 0.5f * age * age;
    const float r1 = random.next();
    // The spread is centred on the direction: 30 gives up to 15 degrees to either side. `theta` is
    // in radians, `turn` below stays in degrees.
    float theta = (at(direction, e.frame) + at(spread, e.frame) * (r1 - 0.5f)) * kPi / 180;
    const float turn = at(rotation, e.frame) + at(rotationSpeed, e.frame) * 360 * age;

    double source = e.frame;
    // The position is then read at a random frame of the object's span, while the other settings
    // still come from the emission frame.
    if (randomSource.value) source = float(object.end - object.start) * random.next() + object.start;
    const Vec3 p{at(x, source), at(y, source), at(z, source)};

    Vec3 move{0, 0, 0}, side{0, 0, 0};
    if (directionAlongMove.value || rotationAlongMove.value) {
        // `move` points against the travel, so particles trail behind the emitter: going from x 0
        // to x 10 gives (-1, 0, 0) and `side` (0, 0, -1). A standing emitter gives two zero
        // vectors.
        const Vec3 later{at(x, source + 1), at(y, source + 1), at(z, source + 1)};
        move = normalizedOrZero({p[0] - later[0], p[1] - later[1], p[2] - later[2]});
        side = normalizedOrZero({-move[2], 0, move[0]});  // move x (0, 1, 0)
    }

    const float s = scale * 0.01f;
    // With row vectors each further factor acts after the ones before it: scale, turn, tilt along
    // the move, then flight and position.
    Matrix b = scalingMatrix(s, s, s);
    if (randomRotation3D.value) {
        // An even height on the axis and an even angle around it spread the rotation axes evenly
        // over the sphere. `ra` sets the starting angle and `rb` the share of the rotation speed;
        // `turn` is not used here.
        const float ra = random.next(), rb = random.next(), rc = random.next(), rd = random.next();
        const float axisZ = 2 * rc - 1, phi = (2 * rd - 1) * kPi;
        const float ring = std::sqrt(std::max(0.0f, 1 - axisZ * axisZ));
        const Vec3 axis = normalizedOrZero({std::cos(phi) * ring, std::sin(phi) * ring, axisZ});
        const float degrees = rb * at(rotationSpeed, e.frame) * 360 * age + ra * 360;
        b = multiplyMatrix(b, axisRotation(axis, degrees * kPi / 180));
    } else {
        b = multiplyMatrix(b, rotationZMatrix(turn));
    }
    // Tilts the picture's y axis onto `move`. The clamp keeps acos from returning NaN when
    // rounding takes the component just past 1.
    if (rotationAlongMove.value && !isZero(side))
        b = multiplyMatrix(b, axisRotation(side, -std::acos(std::clamp(move[1], -1.0f, 1.0f))));

    if (directionAlongMove.value) {
        b = multiplyMatrix(b, translationMatrix(distance * move[0], distance * move[1], distance * move[2]));
        // Comes after the flight, so it swings the path about the emitter. The sign follows
        // `side`, since turning by -theta about (0, 0, -1) equals theta about (0, 0, 1): the
        // spread turns alike for travel to the left and right.
        if (!isZero(side)) b = multiplyMatrix(b, axisRotation(side, side[2] < 0 ? -theta : theta));
        b = multiplyMatrix(b, translationMatrix(p[0], p[1] + drop, p[2]));
    } else {
        // Angle 0 flies along positive y and 90 degrees along negative x: distance 100 gives (0,
        // 100) or (-100, 0).
        b = multiplyMatrix(b, translationMatrix(p[0] - distance * std::sin(theta),
                                                p[1] + distance * std::cos(theta) + drop, p[2]));
    }
    particles.append(shape, b.data(), alpha);
    if (placements) placements->push_back(b);
}

void ParticleOutput::outputVideo(Render::RenderObject& context, Media::RenderBuffer& target, Buffer& image) {
    context.notRectangle = 1;
    if (!image || rate.getValue(context) <= 0) return;
    const bool ownQuad = !context.vertexList;
    const float w = float(image->width), h = float(image->height);
    const std::shared_ptr<Media::VertexList> shape = ownQuad ? centredQuad(w, h) : context.vertexList;
    std::vector<Matrix> placements;
    // Placements are wanted for the plain quad only, as the one-to-one test below knows just flat
    // quads of the image's size.
    context.vertexList = emitParticles(context, *shape, ownQuad ? &placements : nullptr);
    if (context.vertexList->isEmpty()) return;

    // Every particle holds the emitter's position already, which the output view adds again.
    OutputView& view = context.baseView;
    const OutputView kept = view;
    if (!context.composed) {
        view.x -= float(x.getValue(context));
        view.y -= float(y.getValue(context));
        view.z -= float(z.getValue(context));
    }
    // Particles that all show the image at a texel a pixel or larger take the single-sample shader.
    bool oneToOne = ownQuad && !view.cameraObject;
    if (oneToOne) {
        // Taken after the subtraction above; otherwise the test would count the emitter's position
        // twice.
        const OutputView drawn = context.getOutputView();
        const Matrix transform = multiplyMatrix(drawn.getWorldMatrix(), drawn.getViewMatrix());
        oneToOne = std::all_of(placements.begin(), placements.end(), [&](const Matrix& b) {
            return quadSamplesOneToOne(multiplyMatrix(b, transform), w, h, target.width, target.height);
        });
    }
    drawObject(context, target, *image, oneToOne);
    view.x = kept.x, view.y = kept.y, view.z = kept.z;
}

}  // namespace Effect
