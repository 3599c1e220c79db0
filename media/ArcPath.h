#pragma once
// Elliptical arcs as cubic Bézier curves of at most 30 degrees each, for Direct2D implementations
// whose geometry sinks drop AddArc. A one-time probe decides whether the sink's own arcs are used.
#include <d2d1_1.h>

namespace Media::ArcPath {

// Adds the arc from the sink's current point `from` as AddArc would, through AddBezier calls.
// Equal end points add nothing; a zero radius adds a straight line, as elliptical arcs define.
void addArc(ID2D1GeometrySink* sink, D2D1_POINT_2F from, const D2D1_ARC_SEGMENT& arc);

// Whether the Direct2D factory draws AddArc: the bounds of a path holding one half circle are
// measured once per run.
bool sinkDrawsArcs();

// AddArc where the sink draws arcs, else addArc.
void addArcSegment(ID2D1GeometrySink* sink, D2D1_POINT_2F from, const D2D1_ARC_SEGMENT& arc);

}  // namespace Media::ArcPath
