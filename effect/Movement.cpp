/*
 * Computes an item's value at a given time for each kind of movement. The plain kinds pick their
 * values by the section index and offset; the two time-controlled kinds send the ratio through the
 * easing curve and let speedPosition find the segment from the path lengths. Those lengths are
 * measured over the item and its two linked coordinates, so coordinates that move together change
 * segment together, while each item returns just its own. getSectionIndex and getSectionTimes
 * rebuild the same lengths as getValue and must stay in step with it.
 */
#include "effect/Movement.h"

#include <algorithm>
#include <cmath>

#include "core/Exception.h"
#include "effect/CurveMath.h"
#include "effect/EffectItemNumber.h"

namespace Effect {
namespace {

// The point j of an item and its two linked coordinates.
Point3 pointAt(const EffectItemNumber& item, int32_t j) {
    // Element 0 is the item's own coordinate, the one the curves return; the linked two serve the
    // distances.
    return {item.valueAt(j), item.getLinkedItem(1).valueAt(j), item.getLinkedItem(2).valueAt(j)};
}

double hypot3(const Point3& a, const Point3& b) {
    double x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return std::sqrt(x * x + y * y + z * z);
}

Point3 extrapolate(const Point3& closest, const Point3& next, const Point3& farthest) {
    Point3 r;
    // The weights add up to 1, so shifting all points shifts the result equally. For points at 0,
    // 30 and 60 it gives 0 - 30 + 20 = -10, a third of a step beyond the end.
    for (int k = 0; k < 3; ++k) r[k] = 5.0 / 3.0 * closest[k] - next[k] + 1.0 / 3.0 * farthest[k];
    return r;
}

// Straight line between two values with optional ease-in and ease-out.
double linearValue(double a, double b, double t, bool easeIn, bool easeOut) {
    if (!easeIn && !easeOut) return a + (b - a) * t;
    double m = (a + b) / 2.0;
    // A control point on its own end makes the speed there zero; one at the middle does not. From
    // 0 to 100 with ease-in only, t = 0.5 gives 31.25 instead of 50.
    return bezier(a, easeIn ? a : m, easeOut ? b : m, b, t);
}

// Lengths of the straight segments between the item's points, doubled at eased ends.
std::vector<double> speedSegments(const EffectItemNumber& item) {
    const int32_t n = int32_t(item.values.size());
    std::vector<double> lengths;
    for (int32_t k = 0; k + 1 < n; ++k) lengths.push_back(hypot3(pointAt(item, k + 1), pointAt(item, k)));
    if (!lengths.empty()) {
        // Doubling gives an eased segment twice the share of time: lengths 100 and 100 become 200
        // and 100, so the first takes two thirds. linearValue eases the same segments in
        // LinearSpeed::getValue, so the two places belong together.
        if (item.flags & EffectItemNumber::kAcceleration) lengths.front() *= 2.0;
        if (item.flags & EffectItemNumber::kDeceleration) lengths.back() *= 2.0;
    }
    return lengths;
}

// The point list of the constant-speed spline: P(-1) .. P(n), ends extrapolated.
std::vector<Point3> splinePoints(const EffectItemNumber& item) {
    // Needs at least two values, or q[3] below would not exist; the callers return earlier for
    // fewer. The result has n + 2 points, with value j at q[j + 1].
    const int32_t n = int32_t(item.values.size());
    std::vector<Point3> q;
    for (int32_t j = -1; j <= n; ++j) q.push_back(pointAt(item, j));
    // Both ends are computed before either is stored. With two values q[0] and q[3] are inputs
    // here as well as the slots to be replaced, so an early store would change the other end.
    Point3 first = extrapolate(q[1], q[2], q[3]);
    Point3 last = extrapolate(q[n], q[n - 1], q[n - 2]);
    q[0] = first;
    q[n + 1] = last;
    return q;
}

std::vector<double> chordLengths(const std::vector<Point3>& q) {
    std::vector<double> d;
    for (size_t j = 0; j + 1 < q.size(); ++j) d.push_back(hypot3(q[j + 1], q[j]));
    return d;
}

std::vector<double> runningTimes(const std::vector<double>& lengths, size_t valueCount) {
    std::vector<double> times;
    double total = 0.0;
    for (double l : lengths) total += l;
    // Fewer than three values have no midpoint, and a zero total, when all points coincide, cannot
    // be divided by.
    if (valueCount < 3 || total <= 0.0) return times;
    double sum = 0.0;
    // The last sum would be 1, the end itself, and is left out: lengths 100 and 300 give the
    // single time 0.25.
    for (size_t k = 0; k + 1 < lengths.size(); ++k) times.push_back((sum += lengths[k]) / total);
    return times;
}

// Frames of section k of an object.
int32_t sectionLength(const Edit::Object& object, int32_t k) {
    // Boundaries count in frames from the object's start, so n of them make n + 1 sections. With
    // 100 frames and boundaries 30 and 70 the lengths are 30, 40 and 30.
    const auto& b = object.sections;
    const int32_t n = int32_t(b.size());
    if (n == 0) return object.end - object.start;
    if (k <= 0) return b[0];
    if (k < n) return b[k] - b[k - 1];
    return object.end - object.start - b[n - 1];
}

}  // namespace

MovementBase::MovementBase(std::wstring name, int32_t valueCount, int32_t acceleration, int32_t deceleration,
                           int32_t ignoreMidpoints, uint8_t sectionAnchors, uint8_t inMenu, uint8_t timeControl,
                           std::vector<double> paramDefaults)
    : name(std::move(name)), valueCount(valueCount), paramDefaults(std::move(paramDefaults)),
      acceleration(acceleration), deceleration(deceleration), ignoreMidpoints(ignoreMidpoints),
      sectionAnchors(sectionAnchors), inMenu(inMenu), timeControl(timeControl) {}

// A movement that does not override this throws as soon as a value is asked for.
double MovementBase::getValue(const EffectItemNumber&, const Render::SectionTime&, const Render::RenderObject&) const {
    throw System::makeException("Effect::MovementBase::getValue", "not implement.");
}

// The two time-controlled movements override this, since their segments need not change at the
// object's boundaries.
int32_t MovementBase::getSectionIndex(const EffectItemNumber&, const Render::SectionTime&) const { return -1; }

std::vector<double> MovementBase::getSectionTimes(const Edit::Object& object, const EffectItemNumber&) const {
    std::vector<double> times;
    // At least 1, so an object without length does not divide by zero; being a double, it also
    // keeps the quotient fractional.
    double length = std::max(object.end - object.start, 1);
    for (int32_t b : object.sections) times.push_back(b / length);
    return times;
}

bool MovementBase::isValueEditable(const EffectItemNumber&, int32_t) const { return true; }

NoMove::NoMove() : NoMove(L"移動無し", 1, 1) {}
NoMove::NoMove(std::wstring name, int32_t valueCount, uint8_t inMenu)
    : MovementBase(std::move(name), valueCount, -1, -1, 0, 1, inMenu, 0) {}

double NoMove::getValue(const EffectItemNumber& item, const Render::SectionTime&, const Render::RenderObject&) const {
    return item.valueAt(0);
}

// Inherits getValue from NoMove, so of its two values that call returns the first.
MovieRange::MovieRange() : NoMove(L"再生範囲", 2, 0) {}

LinearMove::LinearMove() : MovementBase(L"直線移動", -1, 0, 0, 0, 1, 1, 0) {}

double LinearMove::getValue(const EffectItemNumber& item, const Render::SectionTime& section,
                            const Render::RenderObject&) const {
    const int32_t i = section.index;
    double t = section.offset / section.length;
    // Easing applies just to the start of the first section and the end of the last; sections
    // between them run at constant speed.
    return linearValue(item.valueAt(i), item.valueAt(i + 1), t,
                       (item.flags & EffectItemNumber::kAcceleration) && i == 0,
                       (item.flags & EffectItemNumber::kDeceleration) && i == section.count - 1);
}

LinearSpeed::LinearSpeed() : MovementBase(L"直線移動(時間制御)", -1, 0, 0, 0, 0, 1, 1) {}

double LinearSpeed::getValue(const EffectItemNumber& item, const Render::SectionTime& section,
                             const Render::RenderObject&) const {
    // Time is shared out by length. With lengths 100 and 300 the boundary lies at 0.25, so an
    // eased ratio of 0.5 is in segment 1 whatever the object's own sections are.
    SpeedPosition at = speedPosition(speedSegments(item), item.applyEasingCurve(section.ratio));
    return linearValue(item.valueAt(at.index), item.valueAt(at.index + 1), at.t,
                       (item.flags & EffectItemNumber::kAcceleration) && at.index == 0,
                       (item.flags & EffectItemNumber::kDeceleration) && at.index == section.count - 1);
}

int32_t LinearSpeed::getSectionIndex(const EffectItemNumber& item, const Render::SectionTime& section) const {
    return speedPosition(speedSegments(item), item.applyEasingCurve(section.ratio)).index;
}

std::vector<double> LinearSpeed::getSectionTimes(const Edit::Object&, const EffectItemNumber& item) const {
    return runningTimes(speedSegments(item), item.values.size());
}

InterpolationMove::InterpolationMove() : MovementBase(L"補間移動", -1, 1, 1, -1, 1, 1, 0) {}

double InterpolationMove::getValue(const EffectItemNumber& item, const Render::SectionTime& section,
                                   const Render::RenderObject& context) const {
    const int32_t i = section.index;
    Point3 p0 = pointAt(item, i - 1), p1 = pointAt(item, i), p2 = pointAt(item, i + 1), p3 = pointAt(item, i + 2);
    // Kept from before the extrapolation: with a single section both ends are replaced, and the
    // second must not be built from the already replaced first.
    const Point3 before = p0, after = p3;
    if (i <= 0 && !(item.flags & EffectItemNumber::kAcceleration)) p0 = extrapolate(p1, p2, after);
    if (i >= section.count - 1 && !(item.flags & EffectItemNumber::kDeceleration)) p3 = extrapolate(p2, p1, before);
    double u = hypot3(p1, p0), v = hypot3(p2, p1), w = hypot3(p3, p2);
    // Each neighbouring step is weighted by the length of the other. For 0, 10 and 40 on one axis,
    // u = 10 and v = 30 give (300 + 300) / 40 / 3 = 5, so the control point is 15. The lower limit
    // on the divisor covers coinciding points.
    double c1 = p1[0] + (u * (p2[0] - p1[0]) + v * (p1[0] - p0[0])) / std::max(u + v, 0.0001) / 3.0;
    double c2 = p2[0] - (v * (p3[0] - p2[0]) + w * (p2[0] - p1[0])) / std::max(v + w, 0.0001) / 3.0;

    const int32_t h = section.length;
    // Without a neighbour or an object the section's own length stands in, which makes e1 0.375
    // and e2 0.625.
    int32_t previous = h, next = h;
    if (context.object) {
        if (i > 0) previous = sectionLength(*context.object, i - 1);
        if (i < section.count - 1) next = sectionLength(*context.object, i + 1);
    }
    // These shape the progress over time so that the rate per frame agrees on both sides of a
    // boundary. Sections of 30 and 90 frames both reach it at 2.25 / 120 per frame; changing the
    // factor in just one of the two lines would cause a jump in speed.
    double e1 = 0.75 * h / std::max(h + previous, 1);
    double e2 = 1.0 - 0.75 * h / std::max(h + next, 1);
    double s = bezier(0.0, e1, e2, 1.0, section.offset / h);
    return bezier(p1[0], c1, c2, p2[0], s);
}

InterpolationSpeed::InterpolationSpeed() : MovementBase(L"補間移動(時間制御)", -1, -1, -1, -1, 0, 1, 1) {}

double InterpolationSpeed::getValue(const EffectItemNumber& item, const Render::SectionTime& section,
                                    const Render::RenderObject&) const {
    const int32_t n = int32_t(item.values.size());
    // A single value has no segment, and splinePoints cannot work with it.
    if (n < 2) return item.valueAt(0);
    std::vector<Point3> q = splinePoints(item);
    std::vector<double> d = chordLengths(q);
    // Of the n + 1 chords the first and last lead to the extrapolated points; only the n - 1
    // between them take up time.
    std::vector<double> lengths(d.begin() + 1, d.begin() + n);
    SpeedPosition at = speedPosition(lengths, item.applyEasingCurve(section.ratio));
    const int32_t k = at.index;
    // Segment k runs from q[k + 1] to q[k + 2], so its own chord is d[k + 1], with the neighbours
    // on either side.
    double lp = d[k], lc = d[k + 1], ln = d[k + 2];
    double x0 = q[k][0], x1 = q[k + 1][0], x2 = q[k + 2][0], x3 = q[k + 3][0];
    // The counterpart of the frame-based shaping in InterpolationMove, with chord lengths in place
    // of frames. Equal chords give 1/3 and 2/3, which leaves at.t unchanged.
    double s = bezier(0.0, 2.0 / 3.0 * lc / std::max(lp + lc, 0.0001), 1.0 - 2.0 / 3.0 * lc / std::max(lc + ln, 0.0001),
                      1.0, at.t);
    double c1 = x1 + ((x2 - x1) * lp + lc * (x1 - x0)) / std::max(lp + lc, 0.0001) / 3.0;
    double c2 = x2 - ((x2 - x1) * ln + lc * (x3 - x2)) / std::max(lc + ln, 0.0001) / 3.0;
    return bezier(x1, c1, c2, x2, s);
}

int32_t InterpolationSpeed::getSectionIndex(const EffectItemNumber& item, const Render::SectionTime& section) const {
    const int32_t n = int32_t(item.values.size());
    if (n < 2) return 0;
    std::vector<double> d = chordLengths(splinePoints(item));
    return speedPosition({d.begin() + 1, d.begin() + n}, item.applyEasingCurve(section.ratio)).index;
}

std::vector<double> InterpolationSpeed::getSectionTimes(const Edit::Object&, const EffectItemNumber& item) const {
    const int32_t n = int32_t(item.values.size());
    if (n < 2) return {};
    std::vector<double> d = chordLengths(splinePoints(item));
    return runningTimes({d.begin() + 1, d.begin() + n}, size_t(n));
}

RandomMove::RandomMove() : MovementBase(L"ランダム移動", -1, -1, -1, 2, 1, 1, 0, {15.0}) {}

double RandomMove::getValue(const EffectItemNumber& item, const Render::SectionTime& section,
                            const Render::RenderObject& context) const {
    // The item's parameters as getMovementParams gives them, read without refreshing the item.
    const auto& params = item.params.size() == paramDefaults.size() ? item.params : paramDefaults;
    // A period is at least one frame, as the offset is divided by it.
    int32_t period = std::max(int32_t(params.empty() ? 0.0 : params[0]), 1);
    double whole = 0.0;
    // Splits the time into a step and the fraction within it: offset 40 with period 15 gives step
    // 2 and about 0.67.
    double f = std::modf(section.offset / period, &whole);
    int32_t k = int32_t(whole);
    double low = item.valueAt(0), range = item.valueAt(1) - item.valueAt(0);
    uint32_t start = context.object ? uint32_t(context.object->start) : 0u;
    // Unsigned arithmetic lets the shifts drop high bits without undefined behaviour. Piece 1,
    // start 2 and layer 3 contribute 65536, 512 and 3, so pieces, objects and layers get different
    // courses from one item seed.
    uint32_t seed = uint32_t(item.getSeed()) ^ ((((uint32_t(context.pieceIndex) << 8) ^ start) << 8)) ^
                    uint32_t(context.layer);
    auto r = [&](int32_t j) { return randomValue(int32_t(seed), j, low, range); };
    // The next step asks for three of these numbers again, so randomValue has to repeat itself for
    // the same seed and index, or the curve would break between steps.
    double r0 = r(k - 1), r1 = r(k), r2 = r(k + 1), r3 = r(k + 2);
    // The second control point is built with the neighbours in reverse order, as seen from the far
    // end.
    return bezier(r1, randomControlPoint(r0, r1, r2), randomControlPoint(r3, r2, r1), r2, f);
}

TeleportationMove::TeleportationMove() : MovementBase(L"瞬間移動", -1, -1, -1, -1, 1, 1, 0) {}

double TeleportationMove::getValue(const EffectItemNumber& item, const Render::SectionTime& section,
                                   const Render::RenderObject&) const {
    return item.valueAt(section.index);
}

bool TeleportationMove::isValueEditable(const EffectItemNumber& item, int32_t index) const {
    // getValue reads the value at the start of each section, so the last one is never shown: with
    // three values, only 0 and 1 count.
    return index < int32_t(item.values.size()) - 1;
}

SpeedMove::SpeedMove() : MovementBase(L"移動量指定", -1, -1, -1, 2, 1, 1, 0) {}

double SpeedMove::getValue(const EffectItemNumber& item, const Render::SectionTime& section,
                           const Render::RenderObject&) const {
    // Value 1 is a rate per frame, not a destination: 100 with a rate of 2 is 160 after 30 frames.
    return item.valueAt(0) + item.valueAt(1) * section.offset;
}

// Only value 0 is a position; value 1 is the rate.
bool SpeedMove::isValueEditable(const EffectItemNumber&, int32_t index) const { return index == 0; }

}  // namespace Effect
