// Where an anchor item shows on the preview and whether a pointer position hits it.
#include <algorithm>
#include <cmath>

#include "core/Exception.h"
#include "effect/AnchorList.h"

namespace Anchor {
namespace {

using Point = std::array<float, 2>;

float length(Point a, Point b) { return std::hypot(a[0] - b[0], a[1] - b[1]); }

// Distance from c to the line through a and b (to a itself when they coincide).
float lineDistance(Point a, Point b, Point c) {
    // The cross product of the edge and the vector from a to c is the edge length times the
    // distance: for a (0,0), b (10,0) and c (5,3) it is 30, divided by 10 gives 3.
    const float dx = b[0] - a[0], dy = b[1] - a[1];
    const float n = std::hypot(dx, dy);
    if (n <= 0) return length(a, c);
    return std::fabs(dx * (c[1] - a[1]) - dy * (c[0] - a[0])) / n;
}

// The mean of the corners, not the centre of the area; an empty list gives the origin, which
// avoids a division by zero.
Point meanOf(const std::vector<Point>& points) {
    Point c{0, 0};
    if (points.empty()) return c;
    for (const Point& p : points) c[0] += p[0], c[1] += p[1];
    return {c[0] / float(points.size()), c[1] / float(points.size())};
}

}  // namespace

// Must run before hitTest, which looks only at the screen points. They are rebuilt from points on
// every call, so the adjustments below do not add up from frame to frame.
void AnchorItem::updateScreenPoints(float centerX, float centerY, float scaleX, float scaleY) {
    screen.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const Vector4& p = points[i];
        // A zero w would divide by zero, so the point is then taken as already divided.
        const float w = p[3] != 0.0f ? p[3] : 1.0f;
        screen[i] = {centerX + scaleX * p[0] / w, centerY + scaleY * p[1] / w};
    }
    screenCenter = meanOf(screen);
    screenRadius = 0;
    if (type == kPolygon && !screen.empty()) {
        bool thin = false;
        for (size_t i = 0; i < screen.size() && !thin; ++i) {
            const Point& previous = screen[(i + screen.size() - 1) % screen.size()];
            // Thin means that the centre lies within 1 pixel of a corner or 8 pixels of an edge's
            // line. A 12 x 100 rectangle has its centre 6 pixels from the long edges and is
            // widened; at 20 x 100 the distance is 10 and it stays.
            thin = length(screen[i], screenCenter) < 1.0f || lineDistance(previous, screen[i], screenCenter) < 8.0f;
        }
        if (thin) inflatePolygon();
        // Measured after the widening, so the radius covers the polygon that hitTest uses.
        for (const Point& p : screen) screenRadius = std::max(screenRadius, length(p, screenCenter));
    } else if (type == kCorner && screen.size() >= 3) {
        // A handle keeps 16 pixels of room from each neighbour, even on a tiny rectangle.
        // Both moves are measured from where the corner was projected.
        const Point c = screen[0];
        for (size_t n = 1; n < 3; ++n) {
            const float distance = length(c, screen[n]);
            if (distance >= 16.0f || distance <= 0.0f) continue;
            // The corner moves away from the neighbour by half of what is missing. At a distance
            // of 6 the step is 10 * 0.5 / 6, which moves it 5 pixels; if the neighbour's own
            // handle does the same, they end up 5 + 6 + 5 = 16 apart.
            const float step = (16.0f - distance) * 0.5f / distance;
            screen[0][0] += (c[0] - screen[n][0]) * step;
            screen[0][1] += (c[1] - screen[n][1]) * step;
        }
    } else if (type == kHandle && screen.size() >= 3) {
        // Point 0 is the base and point 2 gives the scale: the offset of point 1 is divided by the
        // screen distance between them. With base (100,100), point 1 at (150,100) and a distance
        // of 25, point 1 becomes (102,100).
        const Point b = screen[0];
        const float u = length(screen[2], b);
        if (u <= 0) {
            screen[1] = b;
        } else {
            screen[1] = {b[0] + (screen[1][0] - b[0]) / u, b[1] + (screen[1][1] - b[1]) / u};
        }
        const float pixels = length(screen[1], b);
        // In the same example the offset is 2 pixels, so handleLength is 20. A collapsed handle
        // gets 0 instead of a division by zero.
        handleLength = pixels > 0 ? 40.0f / pixels : 0.0f;
    }
}

// Replaces the polygon by a box around it, aligned to its longest edge and at least 16 pixels
// along both sides. Only called with at least one screen point.
void AnchorItem::inflatePolygon() {
    Point longest{0, 0};
    float best = -1;
    for (size_t i = 0; i < screen.size(); ++i) {
        const Point& previous = screen[(i + screen.size() - 1) % screen.size()];
        const Point e{screen[i][0] - previous[0], screen[i][1] - previous[1]};
        const float n = e[0] * e[0] + e[1] * e[1];
        if (n > best) best = n, longest = e;
    }
    const Point c = screenCenter;
    // best is a squared length; below 1 no edge gives a usable direction, so an upright 16 x 16
    // square around the centre is used.
    if (best < 1.0f) {
        screen = {{c[0] - 8, c[1] - 8}, {c[0] + 8, c[1] - 8}, {c[0] + 8, c[1] + 8}, {c[0] - 8, c[1] + 8}};
        return;
    }
    // Turn the longest edge parallel to the y axis, take the box there and turn it back.
    const float a = std::atan2(longest[0], longest[1]);
    const float s = std::sin(a), co = std::cos(a);
    // Sign 1 turns the longest edge onto the y axis and sign -1 is the exact inverse.
    auto turn = [&](Point p, float sign) { return Point{p[0] * co - sign * p[1] * s, sign * p[0] * s + p[1] * co}; };
    Point lo{INFINITY, INFINITY}, hi{-INFINITY, -INFINITY};
    for (const Point& p : screen) {
        const Point r = turn(p, 1.0f);
        lo = {std::min(lo[0], r[0]), std::min(lo[1], r[1])};
        hi = {std::max(hi[0], r[0]), std::max(hi[1], r[1])};
    }
    // Half of the missing width goes to each side: a box 4 wide and 100 high gets 6 pixels left
    // and right and none above or below.
    const float px = std::max(0.0f, 16.0f - (hi[0] - lo[0])) / 2, py = std::max(0.0f, 16.0f - (hi[1] - lo[1])) / 2;
    lo = {lo[0] - px, lo[1] - py};
    hi = {hi[0] + px, hi[1] + py};
    screen = {turn(lo, -1.0f), turn({hi[0], lo[1]}, -1.0f), turn(hi, -1.0f), turn({lo[0], hi[1]}, -1.0f)};
}

bool AnchorItem::hitTest(int32_t xi, int32_t yi) const {
    const float x = float(xi), y = float(yi);
    // Compares squared distances, so 25 means 5 pixels. A point that has not been projected yet is
    // never hit.
    auto within = [&](size_t i, float squared) {
        if (i >= screen.size()) return false;
        const float dx = x - screen[i][0], dy = y - screen[i][1];
        return dx * dx + dy * dy <= squared;
    };
    switch (type) {
    case kImage:
        return screen.size() >= 2 && screen[0][0] <= x && x <= screen[1][0] && screen[0][1] <= y && y <= screen[1][1];
    case kHandle: return within(1, 25);
    case kCorner:
        return !screen.empty() && std::fabs(screen[0][0] - x) <= 6 && std::fabs(screen[0][1] - y) <= 6;
    case kPoint: return within(0, 400);
    case kSmallPoint: return within(0, 100);
    case kLargePoint: return within(0, 1296);
    case kPolygon: {
        // Counts the edges crossing the pointer's row to its right, up and down with opposite
        // signs, so either corner order works and any result other than 0 is inside.
        int winding = 0;
        for (size_t i = 0; i < screen.size(); ++i) {
            const Point& q = screen[(i + screen.size() - 1) % screen.size()];
            const Point& p = screen[i];
            auto rightOf = [&] { return (y - q[1]) * (p[0] - q[0]) / (p[1] - q[1]) > x - q[0]; };
            // The ranges include one end only, so a corner shared by two edges is not counted
            // twice. A horizontal edge fits neither range, so rightOf never divides by zero.
            if (q[1] <= y && y < p[1] && rightOf()) ++winding;
            else if (p[1] <= y && y < q[1] && rightOf()) --winding;
        }
        return winding != 0;
    }
    default: return false;
    }
}

ID2D1Bitmap* AnchorItem::getImageBitmap(const std::function<ID2D1Bitmap*(int32_t resource)>& bitmapOf) const {
    // Edit view (free movement), camera view, camera view not editable, clipping shown, hidden.
    static constexpr int32_t resources[] = {137, 136, 138, 147, 148};
    // The kind indexes the table directly, so the table's order is fixed by the imageKind values:
    // 3 picks 147 for clipping shown, matching the 3 that onAnchorClick reads as on.
    if (imageKind < 0 || imageKind >= int32_t(std::size(resources)))
        throw System::makeException("Anchor::AnchorItem::getImageBitmap", "invalid anchor image");
    return bitmapOf(resources[imageKind]);
}

}  // namespace Anchor
