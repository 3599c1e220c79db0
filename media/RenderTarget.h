#pragma once
// Drawing into a Direct2D render target in nested scopes: the outermost scope begins and ends
// the draw, inner scopes only count; a scope may move the drawing origin and clip to a
// rectangle. Lines, rectangles, text and bitmaps are drawn in pixels relative to the origin.
#include <d2d1_1.h>
#include <dwrite.h>
#include <windows.h>

#include <wrl/client.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Media {

// A small icon in unit coordinates (0..1 of the drawn square): filled triangles and
// rectangles, and lines whose width is a fraction of the drawn height.
struct IconShape {
    struct Point {
        float x, y;
    };
    struct Line {
        Point from, to;
        float width;
    };
    struct Box {
        Point from, to;
    };
    std::vector<Point> triangles;  // three corners each
    std::vector<Box> boxes;
    std::vector<Line> lines;
};

class RenderTarget {
public:
    RenderTarget() = default;
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    void setTarget(ID2D1RenderTarget* target) {
        if (target != target_) triangles_.clear();
        target_ = target;
    }
    ID2D1RenderTarget* target() const { return target_; }
    // The window the target presents to (none for an off-screen target).
    void setWindow(HWND window) { window_ = window; }
    HWND window() const { return window_; }
    int32_t nesting() const { return nesting_; }

    // Begins the draw at the outermost level; false when there is no target.
    bool beginDraw();
    // Ends the draw at the outermost level; a failing EndDraw throws "target->EndDraw".
    void endDraw();

    // Moves the origin and clips to (x, y, w, h) relative to the current origin until popped.
    void pushClip(float x, float y, float w, float h);
    void popClip();
    float originX() const { return originX_; }
    float originY() const { return originY_; }

    void fillRect(ID2D1Brush* brush, float x, float y, float w, float h);
    // A rectangle outline whose stroke lies inside the given edges.
    void drawRect(ID2D1Brush* brush, float x, float y, float w, float h, float stroke = 1.0f);
    void drawLine(ID2D1Brush* brush, float x0, float y0, float x1, float y1, float stroke = 1.0f);
    void drawText(IDWriteTextFormat* format, const std::wstring& text, ID2D1Brush* brush, float x, float y, float w,
                  float h);
    void drawBitmap(ID2D1Bitmap* bitmap, float x, float y, float w, float h, float opacity = 1.0f);
    // Copies the part of a 96-DPI bitmap from (sourceX, sourceY) pixel for pixel to (x, y, w, h).
    void drawBitmapPart(ID2D1Bitmap* bitmap, float x, float y, float w, float h, float sourceX, float sourceY);
    void fillTriangle(ID2D1Brush* brush, IconShape::Point a, IconShape::Point b, IconShape::Point c);
    void fillEllipse(ID2D1Brush* brush, float centreX, float centreY, float radiusX, float radiusY);
    // Lays a linear gradient brush from (x0, y0) to (x1, y1); any other brush stays as it is.
    // Style gradients are made without points and fill nothing sensible until given them.
    static void setGradientLine(ID2D1Brush* brush, float x0, float y0, float x1, float y1);
    // Triangles of three corners each filled as their union in one call (each call costs more
    // than its shape where Direct2D is slow, as under Wine).
    void fillTriangles(ID2D1Brush* brush, const std::vector<IconShape::Point>& corners);
    // An open line through the points, drawn at once (a curve of many samples).
    void drawPolyline(ID2D1Brush* brush, const std::vector<D2D1_POINT_2F>& points, float stroke = 1.0f);
    // The outline of the closed polygon through the points; a null style draws plain joins.
    void drawPath(ID2D1Brush* brush, const std::vector<D2D1_POINT_2F>& points, float stroke,
                  ID2D1StrokeStyle* style = nullptr);
    // The shape scaled into the rectangle (x, y, w, h); lines with round caps and joins. A failed
    // path geometry throws here, as in drawPath and fillTriangle.
    void drawShape(ID2D1Brush* brush, const IconShape& shape, float x, float y, float w, float h);

    // Ends every open level: a scope that leaves by an exception still closes the draw.
    class Scope {
    public:
        explicit Scope(RenderTarget& target) : target_(target), open_(target.beginDraw()) {}
        ~Scope() noexcept(false);
        explicit operator bool() const { return open_; }

    private:
        RenderTarget& target_;
        bool open_;
    };

private:
    void applyOrigin();
    void strokePoints(ID2D1Brush* brush, const std::vector<D2D1_POINT_2F>& points, bool closed, float stroke,
                      ID2D1StrokeStyle* style);
    ID2D1PathGeometry* triangleGeometry(IconShape::Point b, IconShape::Point c);
    // A new path geometry of the target's factory and its open sink; a failing call throws,
    // naming the call, with the place given.
    Microsoft::WRL::ComPtr<ID2D1PathGeometry> openPath(const char* place,
                                                       Microsoft::WRL::ComPtr<ID2D1GeometrySink>& sink) const;
    static void closePath(ID2D1GeometrySink* sink, const char* place);

    // Triangles by the offsets of their second and third corner from the first: a shape is
    // built and triangulated once and drawn moved, as section marks repeat a few shapes.
    struct TriangleKey {
        float bx, by, cx, cy;
        bool operator<(const TriangleKey& o) const {
            return bx != o.bx ? bx < o.bx : by != o.by ? by < o.by : cx != o.cx ? cx < o.cx : cy < o.cy;
        }
    };
    std::map<TriangleKey, Microsoft::WRL::ComPtr<ID2D1PathGeometry>> triangles_;

    ID2D1RenderTarget* target_ = nullptr;
    HWND window_ = nullptr;
    int32_t nesting_ = 0;
    int32_t clips_ = 0;
    float originX_ = 0, originY_ = 0;
    float savedX_[16] = {}, savedY_[16] = {};
};

}  // namespace Media
