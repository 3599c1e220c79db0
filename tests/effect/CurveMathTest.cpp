/*
 * Checks the curve helpers with inputs whose answers can be worked out by hand. Each test calls
 * free functions with literals and shares no state, so the order of tests does not matter. Exact
 * comparison is used where a special case must return a fixed value, and a tolerance where the
 * result is iterated or rounded.
 */
#include <gtest/gtest.h>

#include "effect/CurveMath.h"

using namespace Effect;

TEST(CurveMath, SolveCubicBezier) {
    // Control values at 0, 1/3, 2/3 and 1 make the curve the identity, so the solved parameter
    // must equal x.
    for (double x : {0.0, 0.1, 0.37, 0.5, 0.9, 1.0})
        EXPECT_NEAR(solveCubicBezier(0, 1.0 / 3, 2.0 / 3, 1, x, 1e-6), x, 1e-6);
    EXPECT_DOUBLE_EQ(solveCubicBezier(0, 0.2, 0.8, 1, -5, 1e-6), 0.0);
    EXPECT_NEAR(solveCubicBezier(0, 0.2, 0.8, 1, 5, 1e-6), 1.0, 1e-9);
    // Both ends are 3, so there is no span to solve over and the result is the fixed 0.5.
    EXPECT_DOUBLE_EQ(solveCubicBezier(3, 0.2, 0.8, 3, 1.7, 1e-6), 0.5);
    // The solved parameter really lands on x for a non-trivial curve.
    double s = solveCubicBezier(0, 0.9, 0.1, 1, 0.3, 1e-9);
    EXPECT_NEAR(bezier(0, 0.9, 0.1, 1, s), 0.3, 1e-7);
}

TEST(CurveMath, InterpolateCurve) {
    Point3 p{1, 2, 3};
    for (double t : {0.0, 0.3, 1.0}) EXPECT_EQ(interpolateCurve(t, {0, 0, 0}, p, p, {9, 9, 9}), p);
    // Collinear, evenly spaced points give a straight line.
    Point3 p0{0, 0, 0}, p1{1, 0, 0}, p2{2, 0, 0}, p3{3, 0, 0};
    for (double t : {0.0, 0.5, 1.0}) {
        Point3 r = interpolateCurve(t, p0, p1, p2, p3);
        EXPECT_NEAR(r[0], 1 + t, 1e-12);
        EXPECT_NEAR(r[1], 0, 1e-12);
    }
}

TEST(CurveMath, RandomControlPoint) {
    EXPECT_DOUBLE_EQ(randomControlPoint(0, 0.25, 0.5), 0.25);
    EXPECT_NEAR(randomControlPoint(0, 10, 20), 10 + 0.5 * 200 * 20 / 600.0, 1e-12);
}

TEST(CurveMath, SpeedPosition) {
    // The lengths total 40, so 0.25 covers 10 and lands on the end of segment 0, not the start of
    // segment 1.
    auto at = speedPosition({10, 30}, 0.25);
    EXPECT_EQ(at.index, 0);
    EXPECT_DOUBLE_EQ(at.t, 1.0);
    // Progress 0.5 covers 20 of 40: 10 for the first segment, then 10 of the next 30.
    at = speedPosition({10, 30}, 0.5);
    EXPECT_EQ(at.index, 1);
    EXPECT_DOUBLE_EQ(at.t, 10.0 / 30);
    at = speedPosition({10}, 0.7);  // one segment: the progress itself
    EXPECT_EQ(at.index, 0);
    EXPECT_DOUBLE_EQ(at.t, 0.7);
    at = speedPosition({0, 0}, 0.5);  // zero lengths give t 0
    EXPECT_EQ(at.index, 0);
    EXPECT_DOUBLE_EQ(at.t, 0.0);
}
