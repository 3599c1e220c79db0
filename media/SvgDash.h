#pragma once
// Strokes of SVG drawings made as geometry: the outline is flattened into polylines and, for a
// dashed stroke, cut into the dashes of the pattern, each an open figure that a solid stroke then
// draws with its caps and joins. Dashes are cut where the platform's strokes draw custom dashes
// solid; curves are stroked flattened everywhere. Where the platform's strokes leave caps and
// joins out, the whole stroke becomes an area to fill, its caps and joins made here.
#include <d2d1_1.h>
#include <wrl/client.h>

#include <vector>

namespace Media::SvgDash {

// Whether a stroke style with custom dashes leaves the gaps out of the stroke: measured once per
// run by hit-testing a gap of a dashed line.
bool strokesDrawDashes();

// The geometry's outline cut into dashes: lengths alternate on and off (an even count, in the
// geometry's units), the pattern starts `offset` into itself and restarts on every figure. Curves
// are flattened to within `tolerance`. Null when the geometry cannot be walked.
Microsoft::WRL::ComPtr<ID2D1PathGeometry> dashedOutline(ID2D1Geometry* geometry, const std::vector<float>& dashes,
                                                        float offset, float tolerance);

// Polylines (figures, each closed or open) cut into the dashes of the pattern, written into the
// sink as open figures, as dashedOutline cuts them; false, with nothing written, where the pattern
// is not usable or too fine to be seen, and the stroke is drawn solid.
bool cutDashes(ID2D1GeometrySink* sink, const std::vector<std::vector<D2D1_POINT_2F>>& figures,
               const std::vector<bool>& closed, const std::vector<float>& dashes, float offset);

// The geometry's outline as straight pieces within `tolerance`, its figures kept open or closed:
// strokes of curves that spike where the platform joins curve pieces draw cleanly as polylines.
// Null when the geometry cannot be walked.
Microsoft::WRL::ComPtr<ID2D1PathGeometry> flattenedOutline(ID2D1Geometry* geometry, float tolerance);

// Whether the platform's strokes draw round and square caps and round, bevel and miter joins as
// their style asks: measured once per run by hit-testing points that only those caps and joins cover.
bool strokesDrawCapsAndJoins();

struct StrokeForm {
    float width = 1;
    D2D1_CAP_STYLE cap = D2D1_CAP_STYLE_FLAT;
    D2D1_LINE_JOIN join = D2D1_LINE_JOIN_MITER_OR_BEVEL;  // round, bevel, or miter within the limit
    float miterLimit = 4;
};

// The area that the stroke of the geometry's outline covers, to be filled with the winding rule:
// a quadrilateral for each straight piece and a polygon for each join and cap, all convex and
// turning one way, so that overlaps fill once. Curves and round parts are flattened within
// `tolerance`. Null when the geometry cannot be walked or has too many corners to fill quickly.
Microsoft::WRL::ComPtr<ID2D1PathGeometry> strokeArea(ID2D1Geometry* geometry, const StrokeForm& form, float tolerance);

}  // namespace Media::SvgDash
