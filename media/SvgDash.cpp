#include "media/SvgDash.h"

#include <algorithm>
#include <cmath>

#include "media/Direct2DService.h"

using Microsoft::WRL::ComPtr;

namespace Media::SvgDash {
namespace {

using Polyline = std::vector<D2D1_POINT_2F>;
constexpr double kMaxPeriods = 20000;  // repeats of the pattern along one outline that are cut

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

}  // namespace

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
