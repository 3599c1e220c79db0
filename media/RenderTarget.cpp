/*
 * Draws shapes, text and bitmaps into a Direct2D target within one shared begin/end pair. Nested
 * scopes raise and lower a counter; the outermost end pops leftover clips and lets Direct2D report
 * any error of the whole batch. Clips also move a current origin, which is kept as the target's
 * transform, so most drawing methods pass their coordinates on unchanged. Polygons and curves are
 * built as path geometries whose failures become exceptions, and single triangles are cached by
 * shape and drawn shifted. Drawing needs an open level, since Direct2D accepts draw calls just
 * between BeginDraw and EndDraw.
 */
#include "media/RenderTarget.h"

#include <exception>
#include <utility>

#include "core/Exception.h"
#include "core/Singleton.h"
#include "media/ResourceService.h"

namespace Media {

bool RenderTarget::beginDraw() {
    if (!target_) return false;
    // Without a target the count stays as it was, so a false answer must not be paired with
    // endDraw; Scope remembers the answer in open_ for that.
    if (nesting_++ == 0) {
        target_->BeginDraw();
        originX_ = originY_ = 0;
        clips_ = 0;
        // The target keeps its transform from one draw to the next, so the reset origin has to be
        // applied before the first shape.
        applyOrigin();
    }
    return true;
}

void RenderTarget::endDraw() {
    // The count drops before EndDraw can throw, so after a failed draw it is 0 and the next
    // beginDraw starts afresh. A call with no open level does nothing.
    if (nesting_ <= 0 || --nesting_ > 0) return;
    while (clips_ > 0) popClip();
    // The clips must be balanced by now: one still pushed would make EndDraw fail.
    HRESULT hr = target_->EndDraw();
    if (FAILED(hr)) throw System::makeHResultException("target->EndDraw", "Media::RenderTarget::endDraw", hr);
}

// Destructors are noexcept by default; without noexcept(false) a throwing endDraw would terminate
// the program even when no other exception is under way.
RenderTarget::Scope::~Scope() noexcept(false) {
    if (!open_) return;
    if (std::uncaught_exceptions() > 0) {
        // Another exception is already leaving: a failing end of the draw must not end the program.
        try {
            target_.endDraw();
        } catch (...) {
        }
        return;
    }
    target_.endDraw();
}

// Replaces the whole transform, so one that a caller set on the target itself is lost at the next
// push, pop or single triangle.
void RenderTarget::applyOrigin() { target_->SetTransform(D2D1::Matrix3x2F::Translation(originX_, originY_)); }

void RenderTarget::pushClip(float x, float y, float w, float h) {
    if (clips_ < 16) savedX_[clips_] = originX_, savedY_[clips_] = originY_;
    ++clips_;
    // Offsets add up: at origin (10, 20) a push at (5, 5) gives (15, 25). The transform is set
    // before the clip because Direct2D reads the clip rectangle in the current transform, which
    // puts (0, 0, w, h) at the new origin.
    originX_ += x;
    originY_ += y;
    applyOrigin();
    target_->PushAxisAlignedClip(D2D1::RectF(0, 0, w, h), D2D1_ANTIALIAS_MODE_ALIASED);
}

void RenderTarget::popClip() {
    // A surplus pop is ignored, as Direct2D has no clip of this class left to take off.
    if (clips_ <= 0) return;
    target_->PopAxisAlignedClip();
    // pushClip saved the origin at the old count and then raised it, so the count has to drop
    // before it is used as the index.
    --clips_;
    if (clips_ < 16) originX_ = savedX_[clips_], originY_ = savedY_[clips_];
    applyOrigin();
}

void RenderTarget::fillRect(ID2D1Brush* brush, float x, float y, float w, float h) {
    target_->FillRectangle(D2D1::RectF(x, y, x + w, y + h), brush);
}

void RenderTarget::drawRect(ID2D1Brush* brush, float x, float y, float w, float h, float stroke) {
    // Direct2D centres a stroke on its line. For edges 0 to 10 and a stroke of 2 the line runs
    // from 1 to 9, and the ink covers 0 to 2 and 8 to 10.
    float half = stroke / 2;
    target_->DrawRectangle(D2D1::RectF(x + half, y + half, x + w - half, y + h - half), brush, stroke);
}

void RenderTarget::drawLine(ID2D1Brush* brush, float x0, float y0, float x1, float y1, float stroke) {
    target_->DrawLine(D2D1::Point2F(x0, y0), D2D1::Point2F(x1, y1), brush, stroke);
}

void RenderTarget::drawText(IDWriteTextFormat* format, const std::wstring& text, ID2D1Brush* brush, float x, float y,
                            float w, float h) {
    target_->DrawText(text.c_str(), UINT32(text.size()), format, D2D1::RectF(x, y, x + w, y + h), brush,
                      D2D1_DRAW_TEXT_OPTIONS_CLIP);
}

void RenderTarget::drawBitmap(ID2D1Bitmap* bitmap, float x, float y, float w, float h, float opacity) {
    target_->DrawBitmap(bitmap, D2D1::RectF(x, y, x + w, y + h), opacity, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
}

void RenderTarget::drawBitmapPart(ID2D1Bitmap* bitmap, float x, float y, float w, float h, float sourceX,
                                  float sourceY) {
    // Source and destination have the same size, so nothing is scaled here, and nearest neighbour
    // takes single texels instead of mixing neighbours.
    const D2D1_RECT_F source = D2D1::RectF(sourceX, sourceY, sourceX + w, sourceY + h);
    target_->DrawBitmap(bitmap, D2D1::RectF(x, y, x + w, y + h), 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR,
                        &source);
}

// The map owns the result, so use it before the next call or a change of target, either of which
// may empty the cache. Corners (10, 10), (14, 10), (12, 13) and (50, 30), (54, 30), (52, 33) share
// the key 4, 0, 2, 3 and thus one geometry.
ID2D1PathGeometry* RenderTarget::triangleGeometry(IconShape::Point b, IconShape::Point c) {
    const TriangleKey key{b.x, b.y, c.x, c.y};
    auto found = triangles_.find(key);
    if (found != triangles_.end()) return found->second.Get();
    // Bounds the cache by dropping it whole; this comes before the new triangle is added, so that
    // one stays.
    if (triangles_.size() >= 256) triangles_.clear();
    Microsoft::WRL::ComPtr<ID2D1GeometrySink> sink;
    Microsoft::WRL::ComPtr<ID2D1PathGeometry> path = openPath("Media::RenderTarget::fillTriangle", sink);
    sink->BeginFigure(D2D1::Point2F(0, 0), D2D1_FIGURE_BEGIN_FILLED);
    sink->AddLine(D2D1::Point2F(b.x, b.y));
    sink->AddLine(D2D1::Point2F(c.x, c.y));
    sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    closePath(sink.Get(), "Media::RenderTarget::fillTriangle");
    // Stored only after a successful close, so a geometry that failed is never found by a later
    // call.
    return triangles_.emplace(key, path).first->second.Get();
}

void RenderTarget::fillTriangle(ID2D1Brush* brush, IconShape::Point a, IconShape::Point b, IconShape::Point c) {
    // Fetched before the transform moves: if building the path throws, the origin is still in
    // place.
    ID2D1PathGeometry* path = triangleGeometry({b.x - a.x, b.y - a.y}, {c.x - a.x, c.y - a.y});
    target_->SetTransform(D2D1::Matrix3x2F::Translation(originX_ + a.x, originY_ + a.y));
    target_->FillGeometry(path, brush);
    applyOrigin();
}

void RenderTarget::fillEllipse(ID2D1Brush* brush, float centreX, float centreY, float radiusX, float radiusY) {
    target_->FillEllipse(D2D1::Ellipse(D2D1::Point2F(centreX, centreY), radiusX, radiusY), brush);
}

void RenderTarget::setGradientLine(ID2D1Brush* brush, float x0, float y0, float x1, float y1) {
    Microsoft::WRL::ComPtr<ID2D1LinearGradientBrush> gradient;
    // The query tells a linear gradient from other brushes. The points are stored in the brush
    // itself, so everything drawn with it later uses them until they are set again.
    if (brush && SUCCEEDED(brush->QueryInterface(IID_PPV_ARGS(&gradient)))) {
        gradient->SetStartPoint({x0, y0});
        gradient->SetEndPoint({x1, y1});
    }
}

void RenderTarget::fillTriangles(ID2D1Brush* brush, const std::vector<IconShape::Point>& corners) {
    if (corners.size() < 3) return;
    // Three to five corners hold one whole triangle, which can use the cache; corners left over
    // are ignored, here and in the loop below.
    if (corners.size() < 6) {
        fillTriangle(brush, corners[0], corners[1], corners[2]);
        return;
    }
    Microsoft::WRL::ComPtr<ID2D1GeometrySink> sink;
    Microsoft::WRL::ComPtr<ID2D1PathGeometry> path = openPath("Media::RenderTarget::fillTriangles", sink);
    sink->SetFillMode(D2D1_FILL_MODE_WINDING);  // overlapping triangles fill once
    for (size_t i = 0; i + 2 < corners.size(); i += 3) {
        // One winding direction for all, so overlaps add up instead of cancelling.
        IconShape::Point a = corners[i], b = corners[i + 1], c = corners[i + 2];
        // The sign of the cross product gives the direction. For (0, 0), (0, 4), (4, 0) it is 0 *
        // 0 - 4 * 4 = -16, so the last two corners swap and it becomes 16.
        if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < 0) std::swap(b, c);
        sink->BeginFigure(D2D1::Point2F(a.x, a.y), D2D1_FIGURE_BEGIN_FILLED);
        sink->AddLine(D2D1::Point2F(b.x, b.y));
        sink->AddLine(D2D1::Point2F(c.x, c.y));
        sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    }
    closePath(sink.Get(), "Media::RenderTarget::fillTriangles");
    target_->FillGeometry(path.Get(), brush);
}

void RenderTarget::drawPolyline(ID2D1Brush* brush, const std::vector<D2D1_POINT_2F>& points, float stroke) {
    strokePoints(brush, points, false, stroke, nullptr);
}

void RenderTarget::drawPath(ID2D1Brush* brush, const std::vector<D2D1_POINT_2F>& points, float stroke,
                            ID2D1StrokeStyle* style) {
    strokePoints(brush, points, true, stroke, style);
}

void RenderTarget::strokePoints(ID2D1Brush* brush, const std::vector<D2D1_POINT_2F>& points, bool closed, float stroke,
                                ID2D1StrokeStyle* style) {
    // A single point has no segment to stroke, and the check also keeps the size minus one below
    // from wrapping on an empty list.
    if (points.size() < 2) return;
    const char* place = closed ? "Media::RenderTarget::drawPath" : "Media::RenderTarget::drawPolyline";
    Microsoft::WRL::ComPtr<ID2D1GeometrySink> sink;
    Microsoft::WRL::ComPtr<ID2D1PathGeometry> path = openPath(place, sink);
    sink->BeginFigure(points[0], closed ? D2D1_FIGURE_BEGIN_FILLED : D2D1_FIGURE_BEGIN_HOLLOW);
    sink->AddLines(points.data() + 1, UINT32(points.size() - 1));
    sink->EndFigure(closed ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN);
    closePath(sink.Get(), place);
    target_->DrawGeometry(path.Get(), brush, stroke, style);
}

Microsoft::WRL::ComPtr<ID2D1PathGeometry> RenderTarget::openPath(const char* place,
                                                                 Microsoft::WRL::ComPtr<ID2D1GeometrySink>& sink) const {
    Microsoft::WRL::ComPtr<ID2D1Factory> factory;
    target_->GetFactory(&factory);
    Microsoft::WRL::ComPtr<ID2D1PathGeometry> path;
    // A target that yields no factory is reported as a failed CreatePathGeometry with E_POINTER.
    HRESULT hr = factory ? factory->CreatePathGeometry(&path) : E_POINTER;
    if (FAILED(hr)) throw System::makeHResultException("Direct2D.factory->CreatePathGeometry", place, hr);
    if (FAILED(hr = path->Open(&sink))) throw System::makeHResultException("path->Open", place, hr);
    return path;
}

void RenderTarget::closePath(ID2D1GeometrySink* sink, const char* place) {
    // The sink's figure calls return nothing; their errors surface here, and the geometry cannot
    // be drawn until this succeeds.
    if (const HRESULT hr = sink->Close(); FAILED(hr)) throw System::makeHResultException("slink->Close", place, hr);
}

namespace {

// Whether strokes of this Direct2D draw a round cap past the end of an open line: measured once
// per run by hit-testing a point half a width past the end of a round-capped line.
bool strokesDrawRoundCaps(ID2D1Factory* factory, ID2D1StrokeStyle* round) {
    // The first call's factory and style decide for all later calls. A failure at any step counts
    // as no caps, which makes drawShape add its own discs.
    static const bool draws = [&] {
        Microsoft::WRL::ComPtr<ID2D1PathGeometry> line;
        Microsoft::WRL::ComPtr<ID2D1GeometrySink> sink;
        if (FAILED(factory->CreatePathGeometry(&line)) || FAILED(line->Open(&sink))) return false;
        sink->BeginFigure({0, 0}, D2D1_FIGURE_BEGIN_HOLLOW);
        sink->AddLine({10, 0});
        sink->EndFigure(D2D1_FIGURE_END_OPEN);
        if (FAILED(sink->Close())) return false;
        BOOL inCap = FALSE;  // 12 lies inside the cap of a line 6 wide ending at 10
        return SUCCEEDED(line->StrokeContainsPoint({12, 0}, 6, round, nullptr, 0.25f, &inCap)) && inCap;
    }();
    return draws;
}

}  // namespace

void RenderTarget::drawShape(ID2D1Brush* brush, const IconShape& shape, float x, float y, float w, float h) {
    // Maps unit coordinates into the rectangle: with x = 10 and w = 20, 0.5 becomes 20.
    auto at = [&](IconShape::Point p) { return IconShape::Point{x + p.x * w, y + p.y * h}; };
    for (size_t i = 0; i + 2 < shape.triangles.size(); i += 3)
        fillTriangle(brush, at(shape.triangles[i]), at(shape.triangles[i + 1]), at(shape.triangles[i + 2]));
    for (const auto& box : shape.boxes) {
        IconShape::Point a = at(box.from), b = at(box.to);
        fillRect(brush, a.x, a.y, b.x - a.x, b.y - a.y);
    }
    if (shape.lines.empty()) return;
    // Round caps and joins: an icon's strokes end as soft as its curves. Without the resource
    // service (a bare drawing target) they stay plain.
    auto* resources = System::Singleton<Resource::ResourceService>::instance();
    ID2D1StrokeStyle* round = resources ? resources->strokeStyleList.get(Resource::StrokeStyleList::kRound) : nullptr;
    Microsoft::WRL::ComPtr<ID2D1Factory> factory;
    target_->GetFactory(&factory);
    // Where the stroke leaves the caps out, each end gets its half disc as a filled circle.
    const bool ownCaps = round && factory && !strokesDrawRoundCaps(factory.Get(), round);
    for (const auto& line : shape.lines) {
        IconShape::Point a = at(line.from), b = at(line.to);
        // The width follows the height alone, so it is the same for lines of any direction in a
        // rectangle that is not square: 0.1 at a height of 20 gives 2.
        const float width = line.width * h;
        target_->DrawLine(D2D1::Point2F(a.x, a.y), D2D1::Point2F(b.x, b.y), brush, width, round);
        if (ownCaps)
            for (const IconShape::Point end : {a, b})
                target_->FillEllipse(D2D1::Ellipse(D2D1::Point2F(end.x, end.y), width / 2, width / 2), brush);
    }
}

}  // namespace Media
