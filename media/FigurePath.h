#pragma once
// The path language of figures: a shape described in its own unit box, turned into a Direct2D
// path geometry for any target rectangle, and the eight built-in shape paths.
#include <d2d1_1.h>

#include <array>
#include <memory>
#include <vector>

namespace Resource {

// What a command writes into: the sink, the mapping of the path's box onto the target, and the
// last point written (an arc of our own starts there).
struct PathSinkContext {
    ID2D1GeometrySink* sink = nullptr;
    double offsetX = 0, offsetY = 0, scaleX = 1, scaleY = 1;
    D2D1_POINT_2F current{};

    D2D1_POINT_2F map(float x, float y) const {
        return {float(x * scaleX + offsetX), float(y * scaleY + offsetY)};
    }
};

class PathCommand {
public:
    virtual ~PathCommand() = default;
    virtual void apply(PathSinkContext& context) const = 0;
};

class PathCommandMoveTo : public PathCommand {
public:
    PathCommandMoveTo(float x, float y) : x(x), y(y) {}
    void apply(PathSinkContext& context) const override;
    float x, y;
};

class PathCommandLineTo : public PathCommand {
public:
    PathCommandLineTo(float x, float y) : x(x), y(y) {}
    void apply(PathSinkContext& context) const override;
    float x, y;
};

class PathCommandArcTo : public PathCommand {
public:
    PathCommandArcTo(float x, float y, float radiusX, float radiusY, float rotationAngle, bool largeArc, bool clockwise)
        : x(x), y(y), radiusX(radiusX), radiusY(radiusY), rotationAngle(rotationAngle), largeArc(largeArc),
          clockwise(clockwise) {}
    void apply(PathSinkContext& context) const override;
    float x, y, radiusX, radiusY, rotationAngle;
    bool largeArc, clockwise;
};

class PathCommandBezier2To : public PathCommand {
public:
    PathCommandBezier2To(float x, float y, float controlX, float controlY)
        : x(x), y(y), controlX(controlX), controlY(controlY) {}
    void apply(PathSinkContext& context) const override;
    float x, y, controlX, controlY;
};

class PathCommandClosePath : public PathCommand {
public:
    void apply(PathSinkContext& context) const override;
};

class PathData {
public:
    PathData() = default;
    PathData(float left, float top, float width, float height, float strokeFactor)
        : boxLeft(left), boxTop(top), boxWidth(width), boxHeight(height), strokeFactor(strokeFactor) {}
    PathData(PathData&&) = default;
    PathData& operator=(PathData&&) = default;

    // A new geometry (the caller's) of the path with its box mapped onto the target rectangle.
    ID2D1PathGeometry* createPathGeometry(float x, float y, float width, float height) const;

    void moveTo(float x, float y);
    void lineTo(float x, float y);
    // Always clockwise.
    void arcTo(float radiusX, float radiusY, float rotationAngle, bool largeArc, float x, float y);
    void bezier2To(float controlX, float controlY, float x, float y);
    void closePath();

    float boxLeft = 0, boxTop = 0, boxWidth = 1, boxHeight = 1;
    // How far an outline shrinks the path; 0: the figure is always filled.
    float strokeFactor = 0;
    std::vector<std::unique_ptr<PathCommand>> commands;
};

// The built-in paths by position: circle, square, triangle, pentagon, hexagon, star, heart, diamond.
enum FigurePath : size_t { kPathCircle, kPathSquare, kPathTriangle, kPathPentagon, kPathHexagon, kPathStar, kPathHeart,
                           kPathDiamond, kFigurePathCount };
using FigurePathList = std::array<PathData, kFigurePathCount>;

// The eight paths, built once for the run; they never change afterwards.
const FigurePathList& createFigurePaths();

}  // namespace Resource
