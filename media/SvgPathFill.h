#pragma once
// Fills of SVG paths with many points, tessellated here: the path is written into a sink that
// flattens it into polygons, the polygons are cut into triangles under the fill rule in n log n
// (the system's GLU tessellator), and the triangles are filled a few dozen at a time. Closing one
// Direct2D path geometry costs the square of its points where the platform intersects every
// segment with every other and tests each of its triangles against every edge, and a path of more
// than 65,535 points can come out scrambled there. Small paths are filled by the platform from
// their flattened polygons (`polygonGeometry`).
#include <d2d1_1.h>
#include <wrl/client.h>

#include <functional>
#include <vector>

namespace Media::SvgPathFill {

// Paths of more points than this are filled through triangles of our own.
constexpr size_t kOwnFillPoints = 1024;

// A path's figures flattened into polygons, in the path's own units.
struct Polygons {
    std::vector<std::vector<D2D1_POINT_2F>> figures;
    std::vector<bool> closed;  // for each figure: whether its end joins its start (strokes)
    size_t points = 0;
    D2D1_RECT_F bounds{};  // of every point; empty (left > right) without points

    // A geometry sink that takes the path: lines as they come, curves and arcs cut into straight
    // pieces within `tolerance`. Every figure counts as closed for the fill, as SVG fills them.
    class Sink;
};

class Polygons::Sink final : public ID2D1GeometrySink {
public:
    Sink(Polygons& out, float tolerance);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override;
    // Lives on the stack of its user; the counts only keep COM's rules.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    void STDMETHODCALLTYPE SetFillMode(D2D1_FILL_MODE) override {}
    void STDMETHODCALLTYPE SetSegmentFlags(D2D1_PATH_SEGMENT) override {}
    void STDMETHODCALLTYPE BeginFigure(D2D1_POINT_2F start, D2D1_FIGURE_BEGIN) override;
    void STDMETHODCALLTYPE AddLines(const D2D1_POINT_2F* points, UINT32 count) override;
    void STDMETHODCALLTYPE AddBeziers(const D2D1_BEZIER_SEGMENT* beziers, UINT32 count) override;
    void STDMETHODCALLTYPE EndFigure(D2D1_FIGURE_END end) override;
    HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }
    void STDMETHODCALLTYPE AddLine(D2D1_POINT_2F point) override { AddLines(&point, 1); }
    void STDMETHODCALLTYPE AddBezier(const D2D1_BEZIER_SEGMENT* bezier) override { AddBeziers(bezier, 1); }
    void STDMETHODCALLTYPE AddQuadraticBezier(const D2D1_QUADRATIC_BEZIER_SEGMENT* bezier) override {
        AddQuadraticBeziers(bezier, 1);
    }
    void STDMETHODCALLTYPE AddQuadraticBeziers(const D2D1_QUADRATIC_BEZIER_SEGMENT* beziers, UINT32 count) override;
    void STDMETHODCALLTYPE AddArc(const D2D1_ARC_SEGMENT* arc) override;

private:
    void add(D2D1_POINT_2F p);
    Polygons& out_;
    float tolerance_;
};

// The polygons cut into triangles (three corners each) that cover what the fill rule fills, once
// each; nothing when the tessellator is missing or fails.
std::vector<D2D1_POINT_2F> tessellate(const Polygons& polygons, bool evenOdd);

// The polygons as one path geometry of straight figures under the fill rule: curves the platform
// would fill from its own approximation are filled as flattened here. Null where it cannot be made.
Microsoft::WRL::ComPtr<ID2D1PathGeometry> polygonGeometry(ID2D1Factory* factory, const Polygons& polygons, bool evenOdd);

// Fills the triangles with the brush at the target's transform, a bounded number in each path
// geometry so that closing each costs little; false when a geometry could not be made.
bool fillTriangles(ID2D1RenderTarget* target, ID2D1Factory* factory, const std::vector<D2D1_POINT_2F>& corners,
                   ID2D1Brush* brush);

// Fills the polygons, mapped by `transform` into the target's pixels, with the brush at the share
// of each pixel they cover under the fill rule (edges smoothed by their exact area). Worked out a
// band of rows at a time from the edges alone: the time grows with the points and the pixels their
// edges cross, never with how often edges cross each other, and the memory with the target's width.
// Solid colour brushes only: false, with nothing drawn, for other brushes or where the picture of
// the coverage cannot be made.
bool fillCoverage(ID2D1RenderTarget* target, const Polygons& polygons, const D2D1_MATRIX_3X2_F& transform,
                  bool evenOdd, ID2D1Brush* brush);

// Whether the platform's fills cover edge pixels in part: measured once per run by filling a strip
// half a pixel wide into a small bitmap. Where they do not, every pixel is lit or not by its
// centre alone, and detail finer than a pixel comes out as bands, all lit or none.
bool fillsAntialias();

// Calls fill(target, transform) to draw into a picture of the pixels `box` covers at a few times
// the resolution, then draws the picture averaged down onto the target (up to 8 x 8 samples a pixel,
// fewer where the picture would grow too large). False, with nothing drawn, where no picture can be made on
// this target; the caller then fills directly.
using FillCall = std::function<void(ID2D1RenderTarget*, const D2D1_MATRIX_3X2_F&)>;
bool fillSupersampled(ID2D1RenderTarget* target, const D2D1_RECT_F& box, const FillCall& fill);

}  // namespace Media::SvgPathFill
