#include "media/SvgPathFill.h"

#include <windows.h>
#include <GL/glu.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <deque>

#include "media/ArcPath.h"

namespace Media::SvgPathFill {
namespace {

// Triangles in one path geometry: few enough that the platform's pairwise work on them stays small.
constexpr size_t kTrianglesPerGeometry = 32;
// A picture side of at most this many pixels (at the sampling resolution), and the most samples
// along each side of a pixel.
constexpr int kMaxPictureSide = 2048;
constexpr int kMaxSamples = 8;
// Straight pieces of one curve at most.
constexpr int kMaxCurvePieces = 256;

float pathFillDistance(D2D1_POINT_2F a, D2D1_POINT_2F b) { return std::hypot(b.x - a.x, b.y - a.y); }

int curvePieces(float reach, float tolerance) {
    return std::clamp(int(std::ceil(std::sqrt(reach / tolerance))), 1, kMaxCurvePieces);
}

// What the tessellator's callbacks fill: the corners of its triangles, and the points it makes
// where edges cross (kept at stable addresses until it is done).
struct TessellationOutput {
    std::vector<D2D1_POINT_2F> corners;
    std::deque<std::array<GLdouble, 3>> made;
    bool failed = false;
};

void CALLBACK tessVertex(void* vertex, void* data) {
    const auto* p = static_cast<const GLdouble*>(vertex);
    static_cast<TessellationOutput*>(data)->corners.push_back({float(p[0]), float(p[1])});
}

void CALLBACK tessCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data) {
    auto* output = static_cast<TessellationOutput*>(data);
    output->made.push_back({coords[0], coords[1], 0});
    *out = output->made.back().data();
}

// Asking for edge flags makes the tessellator hand out separate triangles only (no fans or strips).
void CALLBACK tessEdgeFlag(GLboolean, void*) {}
void CALLBACK tessBegin(GLenum, void*) {}
void CALLBACK tessEnd(void*) {}
void CALLBACK tessError(GLenum, void* data) { static_cast<TessellationOutput*>(data)->failed = true; }

using TessCallback = void(CALLBACK*)();

}  // namespace

Polygons::Sink::Sink(Polygons& out, float tolerance) : out_(out), tolerance_(std::max(tolerance, 1e-4f)) {
    out_.bounds = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
}

HRESULT Polygons::Sink::QueryInterface(REFIID id, void** out) {
    if (id == __uuidof(IUnknown) || id == __uuidof(ID2D1SimplifiedGeometrySink) || id == __uuidof(ID2D1GeometrySink)) {
        *out = static_cast<ID2D1GeometrySink*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

void Polygons::Sink::add(D2D1_POINT_2F p) {
    out_.figures.back().push_back(p);
    ++out_.points;
    out_.bounds = {std::fmin(out_.bounds.left, p.x), std::fmin(out_.bounds.top, p.y), std::fmax(out_.bounds.right, p.x),
                   std::fmax(out_.bounds.bottom, p.y)};
}

void Polygons::Sink::BeginFigure(D2D1_POINT_2F start, D2D1_FIGURE_BEGIN) {
    out_.figures.emplace_back();
    add(start);
}

void Polygons::Sink::EndFigure(D2D1_FIGURE_END end) {
    if (out_.figures.empty()) return;
    out_.closed.resize(out_.figures.size());
    out_.closed.back() = end == D2D1_FIGURE_END_CLOSED;
}

void Polygons::Sink::AddLines(const D2D1_POINT_2F* points, UINT32 count) {
    if (out_.figures.empty()) return;
    for (UINT32 i = 0; i < count; ++i) add(points[i]);
}

void Polygons::Sink::AddBeziers(const D2D1_BEZIER_SEGMENT* beziers, UINT32 count) {
    if (out_.figures.empty()) return;
    for (UINT32 i = 0; i < count; ++i) {
        const D2D1_POINT_2F p0 = out_.figures.back().back(), p1 = beziers[i].point1, p2 = beziers[i].point2,
                            p3 = beziers[i].point3;
        const int pieces =
            curvePieces(pathFillDistance(p0, p1) + pathFillDistance(p1, p2) + pathFillDistance(p2, p3), tolerance_);
        for (int k = 1; k <= pieces; ++k) {
            const float t = float(k) / float(pieces), u = 1 - t;
            const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
            add({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
        }
    }
}

void Polygons::Sink::AddQuadraticBeziers(const D2D1_QUADRATIC_BEZIER_SEGMENT* beziers, UINT32 count) {
    if (out_.figures.empty()) return;
    for (UINT32 i = 0; i < count; ++i) {
        const D2D1_POINT_2F p0 = out_.figures.back().back(), p1 = beziers[i].point1, p2 = beziers[i].point2;
        const int pieces = curvePieces(pathFillDistance(p0, p1) + pathFillDistance(p1, p2), tolerance_);
        for (int k = 1; k <= pieces; ++k) {
            const float t = float(k) / float(pieces), u = 1 - t;
            const float a = u * u, b = 2 * u * t, c = t * t;
            add({a * p0.x + b * p1.x + c * p2.x, a * p0.y + b * p1.y + c * p2.y});
        }
    }
}

void Polygons::Sink::AddArc(const D2D1_ARC_SEGMENT* arc) {
    if (out_.figures.empty()) return;
    ArcPath::addArc(this, out_.figures.back().back(), *arc);  // arrives here as curves
}

std::vector<D2D1_POINT_2F> tessellate(const Polygons& polygons, bool evenOdd) {
    TessellationOutput output;
    GLUtesselator* tess = gluNewTess();
    if (!tess) return {};
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<TessCallback>(tessVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<TessCallback>(tessCombine));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<TessCallback>(tessEdgeFlag));
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<TessCallback>(tessBegin));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<TessCallback>(tessEnd));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<TessCallback>(tessError));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, evenOdd ? GLU_TESS_WINDING_ODD : GLU_TESS_WINDING_NONZERO);
    gluTessNormal(tess, 0, 0, 1);  // all points lie in one plane: no normal to compute
    // The tessellator reads the points when the polygon ends: they stay here until then.
    std::vector<std::array<GLdouble, 3>> points;
    points.reserve(polygons.points);
    gluTessBeginPolygon(tess, &output);
    for (const auto& figure : polygons.figures) {
        if (figure.size() < 3) continue;
        gluTessBeginContour(tess);
        for (const D2D1_POINT_2F& p : figure) {
            points.push_back({p.x, p.y, 0});
            gluTessVertex(tess, points.back().data(), points.back().data());
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    if (output.failed) return {};
    output.corners.resize(output.corners.size() / 3 * 3);
    return std::move(output.corners);
}

Microsoft::WRL::ComPtr<ID2D1PathGeometry> polygonGeometry(ID2D1Factory* factory, const Polygons& polygons, bool evenOdd) {
    Microsoft::WRL::ComPtr<ID2D1PathGeometry> path;
    Microsoft::WRL::ComPtr<ID2D1GeometrySink> sink;
    if (FAILED(factory->CreatePathGeometry(&path)) || FAILED(path->Open(&sink))) return nullptr;
    sink->SetFillMode(evenOdd ? D2D1_FILL_MODE_ALTERNATE : D2D1_FILL_MODE_WINDING);
    for (const auto& figure : polygons.figures) {
        if (figure.size() < 3) continue;  // no area
        sink->BeginFigure(figure[0], D2D1_FIGURE_BEGIN_FILLED);
        sink->AddLines(figure.data() + 1, UINT32(figure.size() - 1));
        sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    }
    if (FAILED(sink->Close())) return nullptr;
    return path;
}

bool fillTriangles(ID2D1RenderTarget* target, ID2D1Factory* factory, const std::vector<D2D1_POINT_2F>& corners,
                   ID2D1Brush* brush) {
    const size_t perGeometry = 3 * kTrianglesPerGeometry;
    for (size_t first = 0; first + 2 < corners.size(); first += perGeometry) {
        Microsoft::WRL::ComPtr<ID2D1PathGeometry> path;
        Microsoft::WRL::ComPtr<ID2D1GeometrySink> sink;
        if (FAILED(factory->CreatePathGeometry(&path)) || FAILED(path->Open(&sink))) return false;
        // The triangles do not overlap; one winding direction keeps shared edges from cancelling.
        sink->SetFillMode(D2D1_FILL_MODE_WINDING);
        const size_t end = std::min(corners.size(), first + perGeometry);
        for (size_t i = first; i + 2 < end; i += 3) {
            D2D1_POINT_2F a = corners[i], b = corners[i + 1], c = corners[i + 2];
            if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < 0) std::swap(b, c);
            sink->BeginFigure(a, D2D1_FIGURE_BEGIN_FILLED);
            sink->AddLine(b);
            sink->AddLine(c);
            sink->EndFigure(D2D1_FIGURE_END_CLOSED);
        }
        if (FAILED(sink->Close())) return false;
        target->FillGeometry(path.Get(), brush, nullptr);
    }
    return true;
}

namespace {

// Cells of one band of rows for the coverage fill, doubles: a row may be crossed by millions of
// edges, each adding a little.
constexpr size_t kCoverageBandCells = size_t(1) << 22;

// Signed area that the edges cover in each cell of a band of rows, laid out so that a row's
// running sum from the left is the winding of each pixel, in fractions where an edge crosses it.
class CoverageBand {
public:
    CoverageBand(int width, int rows) : width_(width), cells_(size_t(width + 2) * size_t(rows)) {}

    void start(int top, int rows) {
        top_ = top, rows_ = rows;
        std::fill(cells_.begin(), cells_.end(), 0.0);
    }

    // An edge in pixels of the fill's box; downward edges add, upward ones take away.
    void addEdge(double x0, double y0, double x1, double y1) {
        if (!(y0 != y1) || !std::isfinite(x0 + y0 + x1 + y1)) return;  // level or unusable
        double direction = 1;
        if (y0 > y1) std::swap(x0, x1), std::swap(y0, y1), direction = -1;
        const double top = std::max(y0, double(top_)), bottom = std::min(y1, double(top_ + rows_));
        if (top >= bottom) return;
        const double slope = (x1 - x0) / (y1 - y0);
        double x = x0 + (top - y0) * slope;
        for (int row = int(std::floor(top)); row < bottom; ++row) {
            const double height = std::min(double(row + 1), bottom) - std::max(double(row), top);
            const double next = x + slope * height;
            addSpan(cells_.data() + size_t(row - top_) * size_t(width_ + 2), x, next, height * direction);
            x = next;
        }
    }

    // The coverage of each pixel of a row under the fill rule, 0 to 1.
    template <class Out>
    void resolveRow(int row, bool evenOdd, Out&& out) const {
        const double* cells = cells_.data() + size_t(row - top_) * size_t(width_ + 2);
        double winding = 0;
        for (int x = 0; x < width_; ++x) {
            winding += cells[x];
            double a = std::fabs(winding);
            if (evenOdd) {
                a = std::fmod(a, 2.0);
                if (a > 1) a = 2 - a;
            }
            out(x, std::min(a, 1.0));
        }
    }

private:
    // The part of one row that an edge crosses from x to next: each cell gets the share of the
    // row's area right of the edge that starts in it. Parts beyond the box are laid on its sides.
    void addSpan(double* row, double x, double next, double d) const {
        const double right = std::clamp(std::max(x, next), 0.0, double(width_));
        const double left = std::clamp(std::min(x, next), 0.0, double(width_));
        const int i0 = int(left), i1 = int(std::ceil(right));
        if (i1 <= i0 + 1) {  // within one column
            const double middle = 0.5 * (left + right) - i0;
            row[i0] += d * (1 - middle);
            row[i0 + 1] += d * middle;
            return;
        }
        const double s = 1 / (right - left), f0 = left - i0, f1 = right - i1 + 1;
        const double a0 = 0.5 * s * (1 - f0) * (1 - f0), am = 0.5 * s * f1 * f1;
        row[i0] += d * a0;
        if (i1 == i0 + 2) {
            row[i0 + 1] += d * (1 - a0 - am);
        } else {
            const double a1 = s * (1.5 - f0);
            row[i0 + 1] += d * (a1 - a0);
            for (int i = i0 + 2; i < i1 - 1; ++i) row[i] += d * s;
            const double a2 = a1 + (i1 - i0 - 3) * s;
            row[i1 - 1] += d * (1 - a2 - am);
        }
        row[i1] += d * am;
    }

    int width_, top_ = 0, rows_ = 0;
    std::vector<double> cells_;
};

}  // namespace

bool fillCoverage(ID2D1RenderTarget* target, const Polygons& polygons, const D2D1_MATRIX_3X2_F& transform,
                  bool evenOdd, ID2D1Brush* brush) {
    const D2D1::Matrix3x2F& m = D2D1::Matrix3x2F::ReinterpretBaseType(&transform)[0];
    // The box of the points in pixels, within the target.
    double left = DBL_MAX, top = DBL_MAX, right = -DBL_MAX, bottom = -DBL_MAX;
    for (const auto& figure : polygons.figures)
        for (const D2D1_POINT_2F& p : figure) {
            const D2D1_POINT_2F q = m.TransformPoint(p);
            left = std::min(left, double(q.x)), right = std::max(right, double(q.x));
            top = std::min(top, double(q.y)), bottom = std::max(bottom, double(q.y));
        }
    const D2D1_SIZE_U size = target->GetPixelSize();
    const int x0 = int(std::clamp(std::floor(left), 0.0, double(size.width)));
    const int y0 = int(std::clamp(std::floor(top), 0.0, double(size.height)));
    const int x1 = int(std::clamp(std::ceil(right), 0.0, double(size.width)));
    const int y1 = int(std::clamp(std::ceil(bottom), 0.0, double(size.height)));
    if (x1 <= x0 || y1 <= y0) return true;  // nothing of it on the target
    const int width = x1 - x0, height = y1 - y0;
    const int bandRows = int(std::clamp(kCoverageBandCells / size_t(width + 2), size_t(1), size_t(height)));

    // One mask pixel a unit: the drawing's units are the target's pixels.
    const auto properties =
        D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96, 96);
    D2D1_MATRIX_3X2_F saved;
    target->GetTransform(&saved);
    const D2D1_ANTIALIAS_MODE savedMode = target->GetAntialiasMode();
    target->SetTransform(D2D1::Matrix3x2F::Identity());
    target->SetAntialiasMode(D2D1_ANTIALIAS_MODE_ALIASED);  // the picture's edges are smoothed already

    // The colour is laid into the picture itself: masks of other brushes are not drawn by every Direct2D.
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> solid;
    if (FAILED(brush->QueryInterface(IID_PPV_ARGS(&solid)))) return false;
    D2D1_COLOR_F color = solid->GetColor();
    color.a *= solid->GetOpacity();
    auto pixel = [&color](double a) {
        const double alpha = a * color.a;
        auto channel = [alpha](double v) { return uint32_t(std::lround(std::clamp(v * alpha, 0.0, 1.0) * 255)); };
        return channel(color.b) | channel(color.g) << 8 | channel(color.r) << 16 | channel(1) << 24;
    };
    CoverageBand band(width, bandRows);
    std::vector<uint32_t> mask(size_t(width) * size_t(bandRows));
    bool drawn = true;
    for (int first = 0; first < height && drawn; first += bandRows) {
        const int rows = std::min(bandRows, height - first);
        band.start(first, rows);
        for (const auto& figure : polygons.figures) {
            if (figure.size() < 2) continue;
            D2D1_POINT_2F from = m.TransformPoint(figure.back());  // every figure is closed for its fill
            for (const D2D1_POINT_2F& p : figure) {
                const D2D1_POINT_2F to = m.TransformPoint(p);
                band.addEdge(double(from.x) - x0, double(from.y) - y0, double(to.x) - x0, double(to.y) - y0);
                from = to;
            }
        }
        for (int row = first; row < first + rows; ++row) {
            uint32_t* out = mask.data() + size_t(row - first) * size_t(width);
            band.resolveRow(row, evenOdd, [out, &pixel](int x, double a) { out[x] = pixel(a); });
        }
        Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap;
        if (FAILED(target->CreateBitmap(D2D1::SizeU(UINT32(width), UINT32(rows)), mask.data(), UINT32(width) * 4,
                                        properties, &bitmap))) {
            drawn = false;
            break;
        }
        const D2D1_RECT_F place{float(x0), float(y0 + first), float(x1), float(y0 + first + rows)};
        target->DrawBitmap(bitmap.Get(), place, 1, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, nullptr);
    }
    target->SetAntialiasMode(savedMode);
    target->SetTransform(saved);
    return drawn;
}

bool fillsAntialias() {
    static const bool antialias = [] {
        using Microsoft::WRL::ComPtr;
        ComPtr<IWICImagingFactory> wic;
        ComPtr<ID2D1Factory> factory;
        ComPtr<IWICBitmap> bitmap;
        ComPtr<ID2D1RenderTarget> target;
        ComPtr<ID2D1SolidColorBrush> brush;
        if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic))) ||
            FAILED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, factory.GetAddressOf())) ||
            FAILED(wic->CreateBitmap(4, 1, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &bitmap)) ||
            FAILED(factory->CreateWicBitmapRenderTarget(bitmap.Get(), D2D1::RenderTargetProperties(), &target)) ||
            FAILED(target->CreateSolidColorBrush(D2D1::ColorF(1, 1, 1, 1), &brush)))
            return true;  // nothing to measure with: the platform's fill stays
        target->BeginDraw();
        target->Clear(D2D1::ColorF(0, 0, 0, 0));
        target->FillRectangle(D2D1::RectF(1, 0, 1.5f, 1), brush.Get());  // half of the second pixel
        if (FAILED(target->EndDraw())) return true;
        BYTE pixels[16] = {};
        const WICRect all{0, 0, 4, 1};
        if (FAILED(bitmap->CopyPixels(&all, 16, 16, pixels))) return true;
        const BYTE alpha = pixels[4 + 3];
        return alpha > 32 && alpha < 224;
    }();
    return antialias;
}

bool fillSupersampled(ID2D1RenderTarget* target, const D2D1_RECT_F& box, const FillCall& fill) {
    using Microsoft::WRL::ComPtr;
    ComPtr<ID2D1DeviceContext> context;
    ComPtr<ID2D1Image> previous;
    if (FAILED(target->QueryInterface(IID_PPV_ARGS(&context)))) return false;
    context->GetTarget(&previous);
    if (!previous) return false;
    const D2D1_SIZE_U size = context->GetPixelSize();
    auto clampTo = [](float v, UINT32 limit) { return int(std::clamp(v, 0.0f, float(limit))); };
    const int x0 = clampTo(std::floor(box.left), size.width), y0 = clampTo(std::floor(box.top), size.height);
    const int x1 = clampTo(std::ceil(box.right), size.width), y1 = clampTo(std::ceil(box.bottom), size.height);
    if (!(box.left <= box.right && box.top <= box.bottom)) return false;  // bounds that say nothing
    if (x1 <= x0 || y1 <= y0) return true;                                // nothing of it on the target
    const int w = x1 - x0, h = y1 - y0;
    int factor = kMaxSamples;
    while (factor > 1 && std::max(w, h) * factor > kMaxPictureSide) factor /= 2;
    if (factor == 1) return false;
    // The picture at each resolution from the finest down to twice the target's.
    D2D1_BITMAP_PROPERTIES1 properties{context->GetPixelFormat(), 96, 96, D2D1_BITMAP_OPTIONS_TARGET, nullptr};
    std::vector<ComPtr<ID2D1Bitmap1>> pictures;
    for (int f = factor; f > 1; f /= 2) {
        ComPtr<ID2D1Bitmap1> picture;
        if (FAILED(context->CreateBitmap(D2D1::SizeU(UINT32(w * f), UINT32(h * f)), nullptr, 0, properties, &picture)))
            return false;
        pictures.push_back(picture);
    }
    D2D1_MATRIX_3X2_F transform;
    context->GetTransform(&transform);
    const D2D1_COLOR_F transparent{0, 0, 0, 0};
    context->SetTarget(pictures[0].Get());
    context->SetTransform(D2D1::Matrix3x2F::Identity());
    context->Clear(transparent);
    fill(context.Get(), D2D1::Matrix3x2F::ReinterpretBaseType(&transform)[0] *
                            D2D1::Matrix3x2F::Translation(float(-x0), float(-y0)) *
                            D2D1::Matrix3x2F::Scale(float(factor), float(factor)));
    // Each halving reads every pixel between four of the finer picture's: their mean.
    context->SetTransform(D2D1::Matrix3x2F::Identity());
    for (size_t i = 1; i < pictures.size(); ++i) {
        const D2D1_SIZE_U half = pictures[i]->GetPixelSize();
        context->SetTarget(pictures[i].Get());
        context->Clear(transparent);
        context->DrawBitmap(pictures[i - 1].Get(), D2D1::RectF(0, 0, float(half.width), float(half.height)), 1,
                            D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
    }
    context->SetTarget(previous.Get());
    context->DrawBitmap(pictures.back().Get(), D2D1::RectF(float(x0), float(y0), float(x1), float(y1)), 1,
                        D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
    context->SetTransform(transform);
    return true;
}

}  // namespace Media::SvgPathFill
