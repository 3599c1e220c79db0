/*
 * Stateless numeric routines: Newton's method inverts a Bezier, interpolateCurve and
 * randomControlPoint derive control points from neighbouring points, randomValue scales the word
 * from mixRandom, and speedPosition finds the segment that holds a progress value.
 */
#include "effect/CurveMath.h"

#include <cmath>

namespace Effect {

double solveCubicBezier(double x0, double x1, double x2, double x3, double x, double tolerance) {
    double d = x3 - x0;
    if (d <= 0.0) return 0.5;
    auto unit = [](double v) { return v > 1.0 ? 1.0 : v < 0.0 ? 0.0 : v; };
    // Scaled so that the ends become 0 and 1. Clamping the inner values to that range keeps the
    // curve from turning back, so a single solution exists.
    double u = unit((x - x0) / d), c1 = unit((x1 - x0) / d), c2 = unit((x2 - x0) / d);
    double s = u;
    for (int step = 0; step < 64; ++step) {
        double r = 1.0 - s;
        double f = 3.0 * c1 * s * r * r + 3.0 * c2 * r * s * s + s * s * s - u;
        if (std::fabs(f) < tolerance) break;
        // The derivative of f, for Newton's step. Control values 0, 0, 0, 8 with x = 1 give u =
        // 0.125, and s settles near 0.5.
        double slope = (9.0 * s * s - 12.0 * s + 3.0) * c1 + (6.0 * s - 9.0 * s * s) * c2 + 3.0 * s * s;
        if (slope == 0.0) break;
        s -= f / slope;
    }
    return s;
}

Point3 interpolateCurve(double t, const Point3& p0, const Point3& p1, const Point3& p2, const Point3& p3) {
    auto distance = [](const Point3& a, const Point3& b) {
        return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
    };
    double r = distance(p1, p0), u = distance(p2, p1), w = distance(p3, p2);
    // Past this test both denominators below are positive, even when p0 equals p1.
    if (u <= 0.0) return p1;
    Point3 result;
    for (int k = 0; k < 3; ++k) {
        // The preceding segment's c2 mirrors this offset, which keeps the joint at p1 smooth.
        // Points 0, 1, 2, 3 on a line give c1 = c2 = 1.5.
        double c1 = p1[k] + ((p2[k] - p1[k]) * r + (p1[k] - p0[k]) * u) / (2.0 * (u + r));
        double c2 = p2[k] - ((p3[k] - p2[k]) * u + (p2[k] - p1[k]) * w) / (2.0 * (w + u));
        result[k] = bezier(p1[k], c1, c2, p2[k], t);
    }
    return result;
}

double randomControlPoint(double a, double b, double c) {
    double d = (a - b) * (a - b) + (b - c) * (b - c);
    double e = (c - a) * (c - a) + d;
    // Nearly equal values return b, which also avoids a division by zero.
    if (e < 1.0) return b;
    return b + 0.5 * d * (c - a) / e;
}

uint64_t mixRandom(int32_t seed, int32_t j) {
    // Unsigned 64-bit words with wrap-around; seed and index widened with their sign.
    const uint64_t s = uint64_t(int64_t(seed)), k = uint64_t(int64_t(j));
    uint64_t u = k * 97553u + s * 135829u;
    u = ((u << 17) ^ u ^ 0x137bd137bd137bd1ull) + s;
    u = ((u >> 19) ^ u ^ 0x37bd137bd137bd13ull) + k;
    u = ((u << 41) ^ u ^ 0x7bd137bd137bd137ull) + s;
    u = ((u >> 47) ^ u ^ 0xbd137bd137bd137bull) + k;
    // Equals u * 97554 + u % 135829 with wrap-around.
    u = u * 97555u - (u / 135829u) * 135829u;
    u = (u << 17) ^ u ^ 0x137bd137bd137bd1ull;
    u = (u >> 19) ^ u ^ 0x37bd137bd137bd13ull;
    u = (u << 41) ^ u ^ 0x7bd137bd137bd137ull;
    return (u >> 47) ^ u ^ 0xbd137bd137bd137bull;
}

double randomValue(int32_t seed, int32_t j, double low, double range) {
    // The remainder can be 2^32 itself, so r can reach exactly 1.
    float r = float(mixRandom(seed, j) % 4294967297ull) * (1.0f / 4294967296.0f);
    return low + double(r) * range;
}

SpeedPosition speedPosition(const std::vector<double>& lengths, double p) {
    const size_t m = lengths.size();
    if (m < 2) return {0, p};
    double total = 0.0;
    for (double l : lengths) total += l;
    double d = p * total;
    for (size_t k = 0; k < m; ++k) {
        // Lengths 2, 3, 5 with p = 0.4 start at d = 4; 2 remain after the first segment, giving
        // index 1 and t = 2/3.
        if (d <= lengths[k]) return {int32_t(k), lengths[k] == 0.0 ? 0.0 : d / lengths[k]};
        d -= lengths[k];
    }
    double last = lengths[m - 1];
    // Reached when p exceeds 1 or rounding leaves a remainder; lengths 2, 2 with p = 1.5 give t =
    // 2.
    return {int32_t(m - 1), last == 0.0 ? 1.0 : d / last + 1.0};
}

}  // namespace Effect
