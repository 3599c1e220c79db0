#pragma once
// Strokes of SVG drawings made as geometry: the outline is flattened into polylines and, for a
// dashed stroke, cut into the dashes of the pattern, each an open figure that a solid stroke then
// draws with its caps and joins. Dashes are cut where the platform's strokes draw custom dashes
// solid; curves are stroked flattened everywhere.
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

// The geometry's outline as straight pieces within `tolerance`, its figures kept open or closed:
// strokes of curves that spike where the platform joins curve pieces draw cleanly as polylines.
// Null when the geometry cannot be walked.
Microsoft::WRL::ComPtr<ID2D1PathGeometry> flattenedOutline(ID2D1Geometry* geometry, float tolerance);

}  // namespace Media::SvgDash
