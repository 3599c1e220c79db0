#pragma once
// Small numeric routines shared by the movements and the time-control curve.
#include <array>
#include <cstdint>
#include <vector>

namespace Effect {

using Point3 = std::array<double, 3>;

// One-dimensional cubic Bezier with control values p0..p3 at t.
inline double bezier(double p0, double p1, double p2, double p3, double t) {
    double r = 1.0 - t;
    return p0 * r * r * r + 3.0 * p1 * t * r * r + 3.0 * p2 * t * t * r + p3 * t * t * t;
}

// The curve parameter at which the Bezier with control values x0..x3 reaches x.
double solveCubicBezier(double x0, double x1, double x2, double x3, double x, double tolerance);

// The point at t on the curve from p1 to p2 shaped by the neighbours p0 and p3.
Point3 interpolateCurve(double t, const Point3& p0, const Point3& p1, const Point3& p2, const Point3& p3);

// The inner control point next to b of a curve through a, b, c.
double randomControlPoint(double a, double b, double c);

// The fixed mixing chain of a seed and an index behind every random number of the program: the
// same pair gives the same word on every machine.
uint64_t mixRandom(int32_t seed, int32_t j);

// The random movement's value j of a seed: low + r * range with r in [0, 1].
double randomValue(int32_t seed, int32_t j, double low, double range);

// Where progress p (0..1) falls along segments of the given lengths.
struct SpeedPosition {
    int32_t index;
    double t;
};
SpeedPosition speedPosition(const std::vector<double>& lengths, double p);

}  // namespace Effect
