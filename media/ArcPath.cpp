/*
 * Adds elliptical arcs to a Direct2D path. addArcSegment asks sinkDrawsArcs, whose answer is kept
 * for the whole run, and uses either the sink's AddArc or addArc. The latter turns the end-point
 * form of the arc into a centre, a start angle and a sweep, then emits one cubic per step of the
 * sweep.
 */
#include "media/ArcPath.h"

#include <wrl/client.h>

#include <algorithm>
#include <cmath>

#include "media/Direct2DService.h"

namespace Media::ArcPath {
namespace {

constexpr double kPi = 3.141592653589793;
// Pieces of at most 30 degrees: a renderer that draws each cubic as one quadratic curve (as Wine's
// Direct2D does) stays within a hundredth of a pixel of a 100-pixel circle, where quarter circles
// fall up to half a pixel inside it.
constexpr double kMaxStep = kPi / 6;

// Signed angle from u to v, from their cross and dot products, within -pi to pi. From (1, 0) to
// (0, 1) it is +pi/2, which is clockwise on Direct2D's downward y axis.
double angleBetween(double ux, double uy, double vx, double vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
}

}  // namespace

void addArc(ID2D1GeometrySink* sink, D2D1_POINT_2F from, const D2D1_ARC_SEGMENT& arc) {
    const double x1 = from.x, y1 = from.y, x2 = arc.point.x, y2 = arc.point.y;
    // Besides adding nothing, this keeps the denominator below from becoming zero.
    if (x1 == x2 && y1 == y2) return;
    double rx = std::fabs(arc.size.width), ry = std::fabs(arc.size.height);
    if (rx == 0 || ry == 0) {
        sink->AddLine(arc.point);
        return;
    }
    const double phi = arc.rotationAngle * kPi / 180, c = std::cos(phi), s = std::sin(phi);
    // The end points in the ellipse's own axes, centred between them.
    const double dx = (x1 - x2) / 2, dy = (y1 - y2) / 2;
    const double px = c * dx + s * dy, py = -s * dx + c * dy;
    // Radii too small to reach both points grow until they just do.
    const double lambda = px * px / (rx * rx) + py * py / (ry * ry);
    // Both radii grow by one factor, which keeps the ellipse's shape. End points 4 apart with
    // radii of 1 give lambda 4, so both radii become 2 and the arc is a half circle.
    if (lambda > 1) rx *= std::sqrt(lambda), ry *= std::sqrt(lambda);
    const bool large = arc.arcSize == D2D1_ARC_SIZE_LARGE, clockwise = arc.sweepDirection == D2D1_SWEEP_DIRECTION_CLOCKWISE;
    const double numerator = rx * rx * ry * ry - rx * rx * py * py - ry * ry * px * px;
    const double denominator = rx * rx * py * py + ry * ry * px * px;
    // For grown radii the quotient is zero in theory; rounding can push it below, and the square
    // root would then be NaN.
    double factor = std::sqrt(std::max(0.0, numerator / denominator));
    // Two ellipses of this size pass through both points, with centres on either side of the
    // chord; the sign picks the one that fits the size and direction flags.
    if (large == clockwise) factor = -factor;
    const double qx = factor * rx * py / ry, qy = -factor * ry * px / rx;
    const double cx = c * qx - s * qy + (x1 + x2) / 2, cy = s * qx + c * qy + (y1 + y2) / 2;
    const double start = angleBetween(1, 0, (px - qx) / rx, (py - qy) / ry);
    double sweep = angleBetween((px - qx) / rx, (py - qy) / ry, (-px - qx) / rx, (-py - qy) / ry);
    // angleBetween gives the short way round, so a clockwise arc measured as -90 degrees really
    // sweeps 270.
    if (clockwise && sweep < 0) sweep += 2 * kPi;
    if (!clockwise && sweep > 0) sweep -= 2 * kPi;

    // A half circle needs 180 / 30 = 6 pieces; the small subtraction stops a rounding error from
    // making it 7. k is the length of the control arms on the unit circle, about 0.1755 for 30
    // degrees, and turns negative with a counterclockwise step.
    const int count = std::max(1, int(std::ceil(std::fabs(sweep) / kMaxStep - 1e-9)));
    const double step = sweep / count, k = 4.0 / 3.0 * std::tan(step / 4);
    auto map = [&](double ux, double uy) {
        return D2D1::Point2F(float(cx + rx * c * ux - ry * s * uy), float(cy + rx * s * ux + ry * c * uy));
    };
    for (int i = 0; i < count; ++i) {
        const double a = start + step * i, b = a + step;
        // The control points lie on the tangents at a and b. The last piece ends on arc.point
        // itself, so rounding leaves no gap before the next segment.
        D2D1_BEZIER_SEGMENT segment{map(std::cos(a) - k * std::sin(a), std::sin(a) + k * std::cos(a)),
                                    map(std::cos(b) + k * std::sin(b), std::sin(b) - k * std::cos(b)),
                                    i + 1 == count ? arc.point : map(std::cos(b), std::sin(b))};
        sink->AddBezier(segment);
    }
}

bool sinkDrawsArcs() {
    static const bool draws = [] {
        Microsoft::WRL::ComPtr<ID2D1PathGeometry> path;
        Microsoft::WRL::ComPtr<ID2D1GeometrySink> sink;
        // Any failure in the probe counts as no arc support, which selects the Bézier route.
        if (FAILED(Direct2DService::Get().factory()->CreatePathGeometry(&path)) || FAILED(path->Open(&sink)))
            return false;
        sink->BeginFigure(D2D1::Point2F(0, 0), D2D1_FIGURE_BEGIN_FILLED);
        sink->AddArc(D2D1::ArcSegment(D2D1::Point2F(2, 0), D2D1::SizeF(1, 1), 0, D2D1_SWEEP_DIRECTION_CLOCKWISE,
                                      D2D1_ARC_SIZE_SMALL));
        sink->EndFigure(D2D1_FIGURE_END_OPEN);
        D2D1_RECT_F bounds{};
        // The bounds can only be read once the sink is closed.
        if (FAILED(sink->Close()) || FAILED(path->GetBounds(nullptr, &bounds))) return false;
        // The half circle of radius 1 is 1 high if it was drawn and 0 if it was dropped.
        return bounds.bottom - bounds.top > 0.9f;
    }();
    return draws;
}

// Which branch runs depends on the Direct2D implementation, so from must be the true current point
// even though AddArc does not need it.
void addArcSegment(ID2D1GeometrySink* sink, D2D1_POINT_2F from, const D2D1_ARC_SEGMENT& arc) {
    if (sinkDrawsArcs())
        sink->AddArc(arc);
    else
        addArc(sink, from, arc);
}

}  // namespace Media::ArcPath
