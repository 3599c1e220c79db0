/*
 * Describes shapes as lists of commands in a small box of their own and replays them into a
 * Direct2D geometry at any size. Building a path only stores commands; createPathGeometry sets up
 * the mapping and applies them in order, with the context carrying the last point from one command
 * to the next. The built-in paths are made once and then only read, so one path serves every size.
 */
#include "media/FigurePath.h"

#include <bit>
#include <cmath>

#include "core/Exception.h"
#include "media/ArcPath.h"
#include "media/ComResource.h"
#include "media/Direct2DService.h"

namespace Resource {

void PathCommandMoveTo::apply(PathSinkContext& context) const {
    // The mapped point is kept because an arc needs its start point, which its own segment does
    // not hold.
    context.current = context.map(x, y);
    context.sink->BeginFigure(context.current, D2D1_FIGURE_BEGIN_FILLED);
}

void PathCommandLineTo::apply(PathSinkContext& context) const {
    context.current = context.map(x, y);
    context.sink->AddLine(context.current);
}

void PathCommandArcTo::apply(PathSinkContext& context) const {
    // Radii are lengths, so they take the scale but not the offset.
    D2D1_ARC_SEGMENT arc{context.map(x, y),
                         {float(radiusX * context.scaleX), float(radiusY * context.scaleY)},
                         rotationAngle,
                         clockwise ? D2D1_SWEEP_DIRECTION_CLOCKWISE : D2D1_SWEEP_DIRECTION_COUNTER_CLOCKWISE,
                         largeArc ? D2D1_ARC_SIZE_LARGE : D2D1_ARC_SIZE_SMALL};
    Media::ArcPath::addArcSegment(context.sink, context.current, arc);
    context.current = arc.point;
}

void PathCommandBezier2To::apply(PathSinkContext& context) const {
    D2D1_QUADRATIC_BEZIER_SEGMENT segment{context.map(controlX, controlY), context.map(x, y)};
    context.sink->AddQuadraticBezier(segment);
    context.current = segment.point2;
}

void PathCommandClosePath::apply(PathSinkContext& context) const { context.sink->EndFigure(D2D1_FIGURE_END_CLOSED); }

ID2D1PathGeometry* PathData::createPathGeometry(float x, float y, float width, float height) const {
    constexpr const char* place = "Resource::PathData::createPathGeometry";
    Media::ComResource<ID2D1PathGeometry> path;
    System::checkHResult(Media::Direct2DService::Get().factory()->CreatePathGeometry(&path.object),
                         "Direct2DService::Get().factory->CreatePathGeometry", place);
    Media::ComResource<ID2D1GeometrySink> sink;
    System::checkHResult(path.object->Open(&sink.object), "path->Open", place);
    PathSinkContext context;
    context.sink = sink.object;
    context.scaleX = double(width) / boxWidth;
    context.scaleY = double(height) / boxHeight;
    // Places the box's left edge at x. For a box from -1 of width 2 and a target at 10 of width
    // 100, the scale is 50 and the offset 60, so -1 lands on 10 and 1 on 110.
    context.offsetX = x - double(boxLeft) * width / boxWidth;
    context.offsetY = y - double(boxTop) * height / boxHeight;
    for (const auto& command : commands) command->apply(context);
    // The geometry is usable only after Close, which also reports errors of the earlier Add calls,
    // as those return nothing.
    System::checkHResult(sink.object->Close(), "slink->Close", place);
    ID2D1PathGeometry* result = path.object;
    // Emptying the holder hands its reference to the caller, who must release it.
    path.object = nullptr;
    return result;
}

void PathData::moveTo(float x, float y) { commands.push_back(std::make_unique<PathCommandMoveTo>(x, y)); }
void PathData::lineTo(float x, float y) { commands.push_back(std::make_unique<PathCommandLineTo>(x, y)); }
void PathData::arcTo(float radiusX, float radiusY, float rotationAngle, bool largeArc, float x, float y) {
    commands.push_back(std::make_unique<PathCommandArcTo>(x, y, radiusX, radiusY, rotationAngle, largeArc, true));
}
void PathData::bezier2To(float controlX, float controlY, float x, float y) {
    commands.push_back(std::make_unique<PathCommandBezier2To>(x, y, controlX, controlY));
}
void PathData::closePath() { commands.push_back(std::make_unique<PathCommandClosePath>()); }

namespace {

constexpr double kPi = 3.141592653589793;

// The polygon vertex of an angle in degrees on the unit circle: first at the top, clockwise on screen.
void vertex(PathData& path, double degrees, bool first) {
    const double r = degrees * kPi / 180;
    const float x = float(std::sin(r)), y = -float(std::cos(r));
    if (first) path.moveTo(x, y); else path.lineTo(x, y);
}

// The step must divide 360 for equal sides. Callers pass the sine of half the corner angle as
// strokeFactor, because a mitred corner reaches half the stroke divided by that sine beyond its
// vertex. A triangle has sin 30° = 0.5: a stroke of 10 reaches 10 past the corner, and the inset
// of 20 moves the top corner in by 10.
PathData polygon(int step, double strokeFactor) {
    PathData path(-1, -1, 2, 2, float(strokeFactor));
    path.moveTo(0, -1);
    for (int a = step; a < 360; a += step) vertex(path, a, false);
    path.closePath();
    return path;
}

// A closed four-corner path in the unit box.
PathData quadrilateral(const std::array<D2D1_POINT_2F, 4>& corners) {
    PathData path(0, 0, 1, 1, 1.0f);
    path.moveTo(corners[0].x, corners[0].y);
    for (size_t i = 1; i < 4; ++i) path.lineTo(corners[i].x, corners[i].y);
    path.closePath();
    return path;
}

FigurePathList buildPaths() {
    FigurePathList paths;
    auto& circle = paths[kPathCircle] = PathData(0, 0, 1, 1, 1.0f);
    // Two half circles, since an arc that ends where it starts has no defined centre.
    circle.moveTo(1, 0.5f);
    circle.arcTo(0.5f, 0.5f, 0, true, 0, 0.5f);
    circle.arcTo(0.5f, 0.5f, 0, true, 1, 0.5f);
    circle.closePath();

    paths[kPathSquare] = quadrilateral({{{0, 0}, {1, 0}, {1, 1}, {0, 1}}});

    paths[kPathTriangle] = polygon(120, std::sin(kPi / 6));
    paths[kPathPentagon] = polygon(72, std::sin(0.9424777960769379));
    paths[kPathHexagon] = polygon(60, std::sin(kPi / 3));

    auto& star = paths[kPathStar] = PathData(-1, -1, 2, 2, float(std::sin(kPi / 10)));
    // The ratio is about -0.382. Its minus sign turns the angle a + 216 into a + 36, midway
    // between two tips: for a = 0 the inner corner is near (0.22, -0.31).
    const float k = float(-std::cos(0.4 * kPi) / std::cos(0.2 * kPi));
    for (int a = 0; a < 360; a += 72) {
        vertex(star, a, a == 0);
        const double b = (a + 216) * kPi / 180;
        star.lineTo(k * float(std::sin(b)), -k * float(std::cos(b)));
    }
    star.closePath();

    const float heartSide = std::bit_cast<float>(0x3F51EB86u);
    auto& heart = paths[kPathHeart] = PathData(0.09f, 0.09f, heartSide, heartSide, 0.6666f);
    // Two arcs form the lobes from left to right, then two curves run down to the tip at (0.5,
    // 0.9) and back to the start.
    heart.moveTo(0.1f, 0.35f);
    heart.arcTo(0.2f, 0.2f, 0, false, 0.5f, 0.3f);
    heart.arcTo(0.2f, 0.2f, 0, false, 0.9f, 0.35f);
    heart.bezier2To(0.9f, 0.5f, 0.5f, 0.9f);
    heart.bezier2To(0.1f, 0.5f, 0.1f, 0.35f);
    heart.closePath();

    paths[kPathDiamond] = quadrilateral({{{0.5f, 0}, {1, 0.5f}, {0.5f, 1}, {0, 0.5f}}});
    return paths;
}

}  // namespace

// Figures keep pointers into this array, so it must stay in place for the whole run.
const FigurePathList& createFigurePaths() {
    static const FigurePathList paths = buildPaths();
    return paths;
}

}  // namespace Resource
