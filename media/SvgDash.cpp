#include "media/SvgDash.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "media/Direct2DService.h"

using Microsoft::WRL::ComPtr;

namespace Media::SvgDash {
namespace {

using Polyline = std::vector<D2D1_POINT_2F>;
constexpr double kMaxPeriods = 20000;  // repeats of the pattern along one outline that are cut
constexpr size_t kMaxAreaVertices = 1000;  // corners of an outline whose stroke is made an area

float distance(D2D1_POINT_2F a, D2D1_POINT_2F b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Collects the figures of a simplified geometry as polylines; curves are cut into straight pieces
// here, as a simplification into lines may still hand them over.
class FlatteningSink final : public ID2D1SimplifiedGeometrySink {
public:
    explicit FlatteningSink(float tolerance) : tolerance_(std::max(tolerance, 1e-4f)) {}
    struct Figure {
        Polyline points;
        bool closed = false;
    };
    std::vector<Figure> figures;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
        if (id == __uuidof(IUnknown) || id == __uuidof(ID2D1SimplifiedGeometrySink)) {
            *out = static_cast<ID2D1SimplifiedGeometrySink*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the stack of its user; the counts only keep COM's rules.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    void STDMETHODCALLTYPE SetFillMode(D2D1_FILL_MODE) override {}
    void STDMETHODCALLTYPE SetSegmentFlags(D2D1_PATH_SEGMENT) override {}
    void STDMETHODCALLTYPE BeginFigure(D2D1_POINT_2F start, D2D1_FIGURE_BEGIN) override {
        figures.push_back({{start}, false});
    }
    void STDMETHODCALLTYPE AddLines(const D2D1_POINT_2F* points, UINT32 count) override {
        if (figures.empty()) return;
        figures.back().points.insert(figures.back().points.end(), points, points + count);
    }
    void STDMETHODCALLTYPE AddBeziers(const D2D1_BEZIER_SEGMENT* beziers, UINT32 count) override {
        if (figures.empty()) return;
        Polyline& line = figures.back().points;
        for (UINT32 i = 0; i < count; ++i) {
            const D2D1_POINT_2F p0 = line.back(), p1 = beziers[i].point1, p2 = beziers[i].point2, p3 = beziers[i].point3;
            const float reach = distance(p0, p1) + distance(p1, p2) + distance(p2, p3);
            const int pieces = std::clamp(int(std::ceil(std::sqrt(reach / tolerance_))), 1, 256);
            for (int k = 1; k <= pieces; ++k) {
                const float t = float(k) / float(pieces), u = 1 - t;
                const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
                line.push_back({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
            }
        }
    }
    void STDMETHODCALLTYPE EndFigure(D2D1_FIGURE_END end) override {
        if (!figures.empty()) figures.back().closed = end == D2D1_FIGURE_END_CLOSED;
    }
    HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }

private:
    float tolerance_;
};

// Writes the dashes of one polyline into the sink.
void cutFigure(ID2D1GeometrySink* sink, Polyline line, bool closed, const std::vector<float>& dashes, float offset) {
    if (closed && line.size() > 1) line.push_back(line.front());
    float period = 0;
    for (float d : dashes) period += d;
    size_t index = 0;
    float left = std::fmod(offset, period);  // how far into the pattern the figure starts
    if (left < 0) left += period;
    while (left >= dashes[index]) {
        left -= dashes[index];
        index = (index + 1) % dashes.size();
    }
    left = dashes[index] - left;  // what remains of the current dash or gap
    bool drawing = false;
    auto on = [&] { return index % 2 == 0; };
    auto start = [&](D2D1_POINT_2F p) {
        sink->BeginFigure(p, D2D1_FIGURE_BEGIN_HOLLOW);
        drawing = true;
    };
    if (on()) start(line.front());
    for (size_t i = 1; i < line.size(); ++i) {
        D2D1_POINT_2F from = line[i - 1];
        const D2D1_POINT_2F to = line[i];
        float length = distance(from, to);
        while (length > left) {  // the segment ends the current dash or gap
            const float t = left / length;
            const D2D1_POINT_2F cut{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
            if (drawing) {
                sink->AddLine(cut);
                sink->EndFigure(D2D1_FIGURE_END_OPEN);
                drawing = false;
            }
            length -= left;
            from = cut;
            index = (index + 1) % dashes.size();
            left = dashes[index];
            if (on()) start(cut);
        }
        left -= length;
        if (drawing) sink->AddLine(to);
    }
    if (drawing) sink->EndFigure(D2D1_FIGURE_END_OPEN);
}

// The convex pieces of a stroke's area, each written as a closed figure turning the same way.
class StrokePieces {
public:
    StrokePieces(ID2D1GeometrySink* sink, const StrokeForm& form, float tolerance)
        : sink_(sink), form_(form), half_(form.width / 2), tolerance_(tolerance) {
        // Round parts in steps whose chords stay within the tolerance of the arc, their corners a
        // little outside it so that the chords cross it: the area comes out as large as the arc's.
        const float ratio = std::clamp(1 - tolerance / std::fmax(half_, 1e-6f), -1.0f, 1.0f);
        step_ = std::clamp(2 * std::acos(ratio), 0.05f, 1.5707964f);
        reach_ = 2 / (1 + std::cos(step_ / 2));
    }

    void figure(Polyline line, bool closed) {
        line.erase(std::unique(line.begin(), line.end(),
                               [](D2D1_POINT_2F a, D2D1_POINT_2F b) { return a.x == b.x && a.y == b.y; }),
                   line.end());
        if (closed && line.size() > 1 && line.front().x == line.back().x && line.front().y == line.back().y)
            line.pop_back();
        if (line.empty()) return;
        if (line.size() == 1) {  // a figure of no length: round and square caps still show
            if (form_.cap == D2D1_CAP_STYLE_ROUND) arc(line[0], {0, half_}, 2 * kPi, {});
            else if (form_.cap == D2D1_CAP_STYLE_SQUARE) cap(line[0], {1, 0}), cap(line[0], {-1, 0});
            return;
        }
        const size_t n = line.size(), pieces = closed ? n : n - 1;
        for (size_t i = 0; i < pieces; ++i) segment(line[i], line[(i + 1) % n]);
        for (size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i)
            join(line[(i + n - 1) % n], line[i], line[(i + 1) % n]);
        if (!closed) {
            cap(line[n - 1], direction(line[n - 2], line[n - 1]));
            cap(line[0], direction(line[1], line[0]));
        }
    }

private:
    static constexpr float kPi = 3.14159265f;
    using Vector = D2D1_POINT_2F;

    static Vector direction(D2D1_POINT_2F from, D2D1_POINT_2F to) {
        const float d = distance(from, to);
        return {(to.x - from.x) / d, (to.y - from.y) / d};
    }
    static Vector normal(Vector d) { return {-d.y, d.x}; }
    static D2D1_POINT_2F at(D2D1_POINT_2F p, Vector v, float k) { return {p.x + v.x * k, p.y + v.y * k}; }

    void polygon(Polyline points) {
        float area = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            const D2D1_POINT_2F a = points[i], b = points[(i + 1) % points.size()];
            area += a.x * b.y - b.x * a.y;
        }
        if (area == 0) return;
        if (area < 0) std::reverse(points.begin(), points.end());
        sink_->BeginFigure(points[0], D2D1_FIGURE_BEGIN_FILLED);
        sink_->AddLines(points.data() + 1, UINT32(points.size() - 1));
        sink_->EndFigure(D2D1_FIGURE_END_CLOSED);
    }

    void segment(D2D1_POINT_2F a, D2D1_POINT_2F b) {
        const Vector n = normal(direction(a, b));
        polygon({at(a, n, half_), at(b, n, half_), at(b, n, -half_), at(a, n, -half_)});
    }

    // A pie from the centre: the radius vector `from` (of length half the width) turned by `angle`.
    void arc(D2D1_POINT_2F centre, Vector from, float angle, std::optional<D2D1_POINT_2F> withCentre) {
        const int steps = std::max(1, int(std::ceil(std::fabs(angle) / step_)));
        Polyline points;
        if (withCentre) points.push_back(*withCentre);
        for (int k = 0; k <= steps; ++k) {
            if (!withCentre && k == steps) break;  // a whole disc closes on its first point
            const float t = angle * float(k) / float(steps), c = std::cos(t) * reach_, s = std::sin(t) * reach_;
            points.push_back({centre.x + from.x * c - from.y * s, centre.y + from.x * s + from.y * c});
        }
        polygon(std::move(points));
    }

    // The cap at an end whose stroke leaves in direction d.
    void cap(D2D1_POINT_2F end, Vector d) {
        const Vector n = normal(d);
        if (form_.cap == D2D1_CAP_STYLE_ROUND) {
            arc(end, {n.x * half_, n.y * half_}, -kPi, end);
        } else if (form_.cap == D2D1_CAP_STYLE_SQUARE) {
            const D2D1_POINT_2F out = at(end, d, half_);
            polygon({at(end, n, half_), at(out, n, half_), at(out, n, -half_), at(end, n, -half_)});
        }
    }

    // The join at p between the pieces from `before` and to `after`: it fills the wedge that the
    // two pieces leave open on the outer side of the turn.
    void join(D2D1_POINT_2F before, D2D1_POINT_2F p, D2D1_POINT_2F after) {
        const Vector d1 = direction(before, p), d2 = direction(p, after);
        const float cross = d1.x * d2.y - d1.y * d2.x, dot = d1.x * d2.x + d1.y * d2.y;
        const float turn = std::atan2(std::fabs(cross), dot);
        if (half_ * turn < tolerance_ / 2) return;  // straight on, or a gap too thin to show
        const float side = cross > 0 ? -1.0f : 1.0f;  // the outer side, in normals
        const Vector n1 = normal(d1), n2 = normal(d2);
        const D2D1_POINT_2F a = at(p, n1, side * half_), b = at(p, n2, side * half_);
        if (form_.join == D2D1_LINE_JOIN_ROUND) {
            arc(p, {n1.x * side * half_, n1.y * side * half_}, cross > 0 ? turn : -turn, p);
            return;
        }
        // A miter is as long as the width over the cosine of half the turn.
        const float cosine = std::cos(turn / 2);
        if (form_.join != D2D1_LINE_JOIN_BEVEL && cosine > 0 && 1 / cosine <= form_.miterLimit) {
            const Vector m{n1.x + n2.x, n1.y + n2.y};
            const float k = side * half_ / (1 + n1.x * n2.x + n1.y * n2.y);
            polygon({p, a, at(p, m, k), b});
            return;
        }
        polygon({p, a, b});
    }

    ID2D1GeometrySink* sink_;
    StrokeForm form_;
    float half_, tolerance_, step_ = 0.5f, reach_ = 1;
};

}  // namespace

bool strokesDrawCapsAndJoins() {
    static const bool draws = [] {
        ID2D1Factory1* factory = Direct2DService::Get().factory();
        ComPtr<ID2D1PathGeometry> corner;
        ComPtr<ID2D1GeometrySink> sink;
        if (FAILED(factory->CreatePathGeometry(&corner)) || FAILED(corner->Open(&sink))) return false;
        sink->BeginFigure({0, 0}, D2D1_FIGURE_BEGIN_HOLLOW);  // right, then down: the corner at (10, 0)
        sink->AddLine({10, 0});
        sink->AddLine({10, 10});
        sink->EndFigure(D2D1_FIGURE_END_OPEN);
        if (FAILED(sink->Close())) return false;
        // Each point lies in the stroke 6 wide or outside it only by the cap or join named.
        const struct {
            D2D1_CAP_STYLE cap;
            D2D1_LINE_JOIN join;
            D2D1_POINT_2F point;
            BOOL inside;
        } probes[] = {
            {D2D1_CAP_STYLE_ROUND, D2D1_LINE_JOIN_ROUND, {-2, 0}, TRUE},        // in the round cap
            {D2D1_CAP_STYLE_ROUND, D2D1_LINE_JOIN_ROUND, {-2.5f, 2.5f}, FALSE}, // beyond it
            {D2D1_CAP_STYLE_SQUARE, D2D1_LINE_JOIN_ROUND, {-2.5f, 2.5f}, TRUE}, // in the square cap
            {D2D1_CAP_STYLE_FLAT, D2D1_LINE_JOIN_ROUND, {12, -2}, TRUE},        // in the round join
            {D2D1_CAP_STYLE_FLAT, D2D1_LINE_JOIN_ROUND, {12.8f, -2.8f}, FALSE}, // beyond it
            {D2D1_CAP_STYLE_FLAT, D2D1_LINE_JOIN_BEVEL, {11, -1}, TRUE},        // in the bevel
            {D2D1_CAP_STYLE_FLAT, D2D1_LINE_JOIN_BEVEL, {12.5f, -2.5f}, FALSE}, // beyond it
            {D2D1_CAP_STYLE_FLAT, D2D1_LINE_JOIN_MITER_OR_BEVEL, {12.8f, -2.8f}, TRUE},  // in the miter
        };
        for (const auto& probe : probes) {
            const D2D1_STROKE_STYLE_PROPERTIES properties{probe.cap, probe.cap, probe.cap, probe.join, 4,
                                                          D2D1_DASH_STYLE_SOLID, 0};
            ComPtr<ID2D1StrokeStyle> style;
            BOOL inside = !probe.inside;
            if (FAILED(factory->CreateStrokeStyle(properties, nullptr, 0, &style)) ||
                FAILED(corner->StrokeContainsPoint(probe.point, 6, style.Get(), nullptr, 0.05f, &inside)) ||
                inside != probe.inside)
                return false;
        }
        return true;
    }();
    return draws;
}

ComPtr<ID2D1PathGeometry> strokeArea(ID2D1Geometry* geometry, const StrokeForm& form, float tolerance) {
    if (!(form.width > 0) || !std::isfinite(form.width)) return nullptr;
    FlatteningSink flat(tolerance);
    if (FAILED(geometry->Simplify(D2D1_GEOMETRY_SIMPLIFICATION_OPTION_LINES, nullptr, tolerance, &flat))) return nullptr;
    // Filling overlapping pieces costs some Direct2D the square of their count: long outlines and
    // fine dashes are left to the platform's stroke.
    size_t vertices = 0;
    for (const auto& figure : flat.figures) vertices += figure.points.size();
    if (vertices > kMaxAreaVertices) return nullptr;
    ComPtr<ID2D1PathGeometry> path;
    ComPtr<ID2D1GeometrySink> sink;
    if (FAILED(Direct2DService::Get().factory()->CreatePathGeometry(&path)) || FAILED(path->Open(&sink))) return nullptr;
    sink->SetFillMode(D2D1_FILL_MODE_WINDING);
    StrokePieces pieces(sink.Get(), form, std::max(tolerance / 2, 1e-4f));  // round parts a little finer
    for (auto& figure : flat.figures) pieces.figure(std::move(figure.points), figure.closed);
    if (FAILED(sink->Close())) return nullptr;
    return path;
}

bool strokesDrawDashes() {
    static const bool draws = [] {
        ID2D1Factory1* factory = Direct2DService::Get().factory();
        ComPtr<ID2D1PathGeometry> line;
        ComPtr<ID2D1GeometrySink> sink;
        ComPtr<ID2D1StrokeStyle> style;
        const float pattern[] = {1, 1};  // a width on, a width off
        const D2D1_STROKE_STYLE_PROPERTIES properties{D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT,
                                                      D2D1_LINE_JOIN_MITER, 10, D2D1_DASH_STYLE_CUSTOM, 0};
        if (FAILED(factory->CreatePathGeometry(&line)) || FAILED(line->Open(&sink)) ||
            FAILED(factory->CreateStrokeStyle(properties, pattern, 2, &style)))
            return false;
        sink->BeginFigure({0, 0}, D2D1_FIGURE_BEGIN_HOLLOW);
        sink->AddLine({100, 0});
        sink->EndFigure(D2D1_FIGURE_END_OPEN);
        if (FAILED(sink->Close())) return false;
        BOOL inGap = TRUE, inDash = FALSE;  // 15 lies in the first gap (10 to 20), 5 in the first dash
        return SUCCEEDED(line->StrokeContainsPoint({15, 0}, 10, style.Get(), nullptr, 0.25f, &inGap)) &&
               SUCCEEDED(line->StrokeContainsPoint({5, 0}, 10, style.Get(), nullptr, 0.25f, &inDash)) && !inGap && inDash;
    }();
    return draws;
}

ComPtr<ID2D1PathGeometry> dashedOutline(ID2D1Geometry* geometry, const std::vector<float>& dashes, float offset,
                                        float tolerance) {
    float period = 0;
    for (float d : dashes) period += d;
    if (dashes.empty() || dashes.size() % 2 || !(period > 0) || !std::isfinite(period)) return nullptr;
    FlatteningSink flat(tolerance);
    if (FAILED(geometry->Simplify(D2D1_GEOMETRY_SIMPLIFICATION_OPTION_LINES, nullptr, tolerance, &flat))) return nullptr;
    double outline = 0;
    for (const auto& figure : flat.figures)
        for (size_t i = 1; i < figure.points.size(); ++i) outline += distance(figure.points[i - 1], figure.points[i]);
    if (outline / period > kMaxPeriods) return nullptr;  // dashes too fine to be seen: drawn solid
    ComPtr<ID2D1PathGeometry> path;
    ComPtr<ID2D1GeometrySink> sink;
    if (FAILED(Direct2DService::Get().factory()->CreatePathGeometry(&path)) || FAILED(path->Open(&sink))) return nullptr;
    for (const auto& figure : flat.figures)
        if (figure.points.size() > 1) cutFigure(sink.Get(), figure.points, figure.closed, dashes, offset);
    if (FAILED(sink->Close())) return nullptr;
    return path;
}

bool cutDashes(ID2D1GeometrySink* sink, const std::vector<Polyline>& figures, const std::vector<bool>& closed,
               const std::vector<float>& dashes, float offset) {
    float period = 0;
    for (float d : dashes) period += d;
    if (dashes.empty() || dashes.size() % 2 || !(period > 0) || !std::isfinite(period)) return false;
    double outline = 0;
    for (const auto& figure : figures)
        for (size_t i = 1; i < figure.size(); ++i) outline += distance(figure[i - 1], figure[i]);
    if (outline / period > kMaxPeriods) return false;  // dashes too fine to be seen: drawn solid
    for (size_t f = 0; f < figures.size(); ++f)
        if (figures[f].size() > 1) cutFigure(sink, figures[f], f < closed.size() && closed[f], dashes, offset);
    return true;
}

ComPtr<ID2D1PathGeometry> flattenedOutline(ID2D1Geometry* geometry, float tolerance) {
    FlatteningSink flat(tolerance);
    if (FAILED(geometry->Simplify(D2D1_GEOMETRY_SIMPLIFICATION_OPTION_LINES, nullptr, tolerance, &flat))) return nullptr;
    ComPtr<ID2D1PathGeometry> path;
    ComPtr<ID2D1GeometrySink> sink;
    if (FAILED(Direct2DService::Get().factory()->CreatePathGeometry(&path)) || FAILED(path->Open(&sink))) return nullptr;
    for (const auto& figure : flat.figures) {
        if (figure.points.size() < 2) continue;
        sink->BeginFigure(figure.points[0], D2D1_FIGURE_BEGIN_HOLLOW);
        sink->AddLines(figure.points.data() + 1, UINT32(figure.points.size() - 1));
        sink->EndFigure(figure.closed ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN);
    }
    if (FAILED(sink->Close())) return nullptr;
    return path;
}

}  // namespace Media::SvgDash
