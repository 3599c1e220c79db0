// The drawing half of the project's SVG renderer: shapes as Direct2D geometries, paints as solid
// and gradient brushes (see-through gradients as bitmaps), strokes as stroke styles
// (dashes cut as geometry where strokes draw them solid, the whole stroke an area with its caps
// and joins where strokes leave those out), <use> and symbols, <image> pictures placed as their
// preserveAspectRatio says, and clip paths and group opacity through a picture drawn apart that
// is then composited once, inside the clip geometry and at the group's opacity.
#include <wrl/client.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cmath>
#include <cwctype>
#include <deque>

#include "core/Log.h"
#include "media/ArcPath.h"
#include "media/Direct2DService.h"
#include "media/SvgDash.h"
#include "media/ImageService.h"
#include "media/ResourceBuffer.h"
#include "media/SvgGradient.h"
#include "media/SvgImage.h"
#include "media/SvgPathFill.h"
#include "media/SvgRenderer.h"

using Microsoft::WRL::ComPtr;

namespace Media {
namespace {

using Element = SvgRenderer::Element;
using Paint = SvgRenderer::Paint;
using SvgPaint::lower;
using SvgPaint::number;
using SvgPaint::NumberReader;
using SvgPaint::trim;

// Coordinates of shapes beyond this are not read (the shape or path ends there), and shapes that
// reach past it once transformed are left out: Direct2D's tessellation of a radius of 1e38 never ends.
constexpr float kMaxExtent = 1e6f;
constexpr int kMaxReferenceDepth = 16;  // <use> inside <use>, gradient href chains
constexpr int kSpreadPeriods = 41;      // periods of a reflected or repeated gradient that are drawn

std::wstring attribute(const Element& e, const wchar_t* name) {
    for (const auto& [key, value] : e.geometry)
        if (key == name) return value;
    return {};
}

bool hasAttribute(const Element& e, const wchar_t* name) {
    for (const auto& entry : e.geometry)
        if (entry.first == name) return true;
    return false;
}

// "href" or "xlink:href" naming an element of the document ("#id").
const Element* reference(const SvgRenderer& doc, const Element& e) {
    const std::wstring href = trim(attribute(e, L"href"));
    if (href.size() < 2 || href[0] != L'#') return nullptr;
    const auto it = doc.ids.find(href.substr(1));
    return it == doc.ids.end() ? nullptr : it->second;
}

bool isShape(const std::wstring& name) {
    return name == L"path" || name == L"rect" || name == L"circle" || name == L"ellipse" || name == L"line" ||
           name == L"polyline" || name == L"polygon";
}

// A length: a number, or a percentage of the reference.
float length(const std::wstring& text, float reference, float fallback = 0) {
    const float v = number(text, fallback);
    return text.find(L'%') != std::wstring::npos ? v / 100 * reference : v;
}

bool samePoint(D2D1_POINT_2F a, D2D1_POINT_2F b) { return a.x == b.x && a.y == b.y; }

// A cubic curve whose control points sit on its end points (editors write straight lines so) has
// no direction at those ends, and strokes of Wine's Direct2D then spike out of the picture: such
// a curve is written as the line it is, a control point on one end is moved a little towards the
// other control point.
void addCurve(ID2D1GeometrySink* sink, D2D1_POINT_2F from, D2D1_BEZIER_SEGMENT b) {
    const bool startFlat = samePoint(b.point1, from), endFlat = samePoint(b.point2, b.point3);
    if (startFlat && endFlat) {
        sink->AddLine(b.point3);
        return;
    }
    auto toward = [](D2D1_POINT_2F p, D2D1_POINT_2F q) {
        return D2D1::Point2F(p.x + (q.x - p.x) * 0.01f, p.y + (q.y - p.y) * 0.01f);
    };
    if (startFlat) b.point1 = toward(from, b.point2);
    if (endFlat) b.point2 = toward(b.point3, b.point1);
    sink->AddBezier(b);
}

// Writes SVG path data into the sink; ends at the first malformed command.
void writePathData(ID2D1GeometrySink* sink, const std::wstring& data) {
    NumberReader r(data, kMaxExtent);
    D2D1_POINT_2F current{}, start{}, lastControl{};
    wchar_t command = 0, previous = 0;
    bool open = false;
    auto begin = [&](D2D1_POINT_2F p) {
        if (open) sink->EndFigure(D2D1_FIGURE_END_OPEN);
        sink->BeginFigure(p, D2D1_FIGURE_BEGIN_FILLED);
        open = true;
        start = p;
    };
    auto ensureOpen = [&] {
        if (!open) begin(current);
    };
    for (;;) {
        r.skip();
        const wchar_t c = *r.position();
        if (!c) break;
        if (std::iswalpha(c) && c != L'e' && c != L'E') {
            command = c;
            r.advance();
            if (command == L'Z' || command == L'z') {
                if (open) sink->EndFigure(D2D1_FIGURE_END_CLOSED);
                open = false;
                current = start;
                previous = command;
                continue;
            }
        } else if (!command || command == L'Z' || command == L'z') {
            break;
        }
        const bool relative = std::iswlower(command);
        const float ox = relative ? current.x : 0, oy = relative ? current.y : 0;
        float v[7];
        auto read = [&](int n) {
            for (int i = 0; i < n; ++i)
                if (!r.next(v[i])) return false;
            return true;
        };
        const wchar_t upper = wchar_t(std::towupper(command));
        D2D1_POINT_2F control = current;
        switch (upper) {
            case L'M':
                if (!read(2)) return;
                current = {v[0] + ox, v[1] + oy};
                begin(current);
                command = relative ? L'l' : L'L';  // further pairs are lines
                break;
            case L'L':
                if (!read(2)) return;
                ensureOpen();
                current = {v[0] + ox, v[1] + oy};
                sink->AddLine(current);
                break;
            case L'H':
                if (!read(1)) return;
                ensureOpen();
                current.x = v[0] + ox;
                sink->AddLine(current);
                break;
            case L'V':
                if (!read(1)) return;
                ensureOpen();
                current.y = v[0] + oy;
                sink->AddLine(current);
                break;
            case L'C':
            case L'S': {
                D2D1_POINT_2F c1;
                if (upper == L'C') {
                    if (!read(6)) return;
                    c1 = {v[0] + ox, v[1] + oy};
                    v[0] = v[2], v[1] = v[3], v[2] = v[4], v[3] = v[5];
                } else {
                    if (!read(4)) return;
                    const wchar_t p = wchar_t(std::towupper(previous));
                    c1 = p == L'C' || p == L'S' ? D2D1::Point2F(2 * current.x - lastControl.x, 2 * current.y - lastControl.y)
                                                : current;
                }
                ensureOpen();
                D2D1_BEZIER_SEGMENT b{c1, {v[0] + ox, v[1] + oy}, {v[2] + ox, v[3] + oy}};
                lastControl = b.point2;
                addCurve(sink, current, b);
                current = b.point3;
                break;
            }
            case L'Q':
            case L'T': {
                if (upper == L'Q') {
                    if (!read(4)) return;
                    control = {v[0] + ox, v[1] + oy};
                    v[0] = v[2], v[1] = v[3];
                } else {
                    if (!read(2)) return;
                    const wchar_t p = wchar_t(std::towupper(previous));
                    control = p == L'Q' || p == L'T' ? D2D1::Point2F(2 * current.x - lastControl.x, 2 * current.y - lastControl.y)
                                                     : current;
                }
                ensureOpen();
                D2D1_QUADRATIC_BEZIER_SEGMENT q{control, {v[0] + ox, v[1] + oy}};
                sink->AddQuadraticBezier(q);
                lastControl = control;
                current = q.point2;
                break;
            }
            case L'A': {
                bool large = false, sweep = false;
                if (!read(3) || !r.flag(large) || !r.flag(sweep) || !r.next(v[5]) || !r.next(v[6])) return;
                ensureOpen();
                D2D1_ARC_SEGMENT arc{{v[5] + ox, v[6] + oy}, {std::fabs(v[0]), std::fabs(v[1])}, v[2],
                                     sweep ? D2D1_SWEEP_DIRECTION_CLOCKWISE : D2D1_SWEEP_DIRECTION_COUNTER_CLOCKWISE,
                                     large ? D2D1_ARC_SIZE_LARGE : D2D1_ARC_SIZE_SMALL};
                ArcPath::addArcSegment(sink, current, arc);
                current = arc.point;
                break;
            }
            default:
                if (open) sink->EndFigure(D2D1_FIGURE_END_OPEN);
                return;
        }
        previous = command;
    }
    if (open) sink->EndFigure(D2D1_FIGURE_END_OPEN);
}

// What the drawing inherits from its ancestors, and the transform to pixels.
struct State {
    Paint fill{Paint::kColor, {0, 0, 0, 1}};
    Paint stroke{Paint::kNone, {}};
    D2D1_COLOR_F color{0, 0, 0, 1};
    float fillOpacity = 1, strokeOpacity = 1, strokeWidth = 1, miterLimit = 4, dashOffset = 0;
    float opacity = 1;  // the shape's own opacity where it is not drawn as a picture of its own
    D2D1_CAP_STYLE cap = D2D1_CAP_STYLE_FLAT;
    D2D1_LINE_JOIN join = D2D1_LINE_JOIN_MITER_OR_BEVEL;
    bool evenOdd = false, clipEvenOdd = false, visible = true;
    std::vector<float> dashes;
    D2D1::Matrix3x2F transform = D2D1::Matrix3x2F::Identity();
};

float opacityValue(const std::wstring& text) {
    const float v = length(text, 1, 1);  // "50%" is 0.5
    return std::clamp(v, 0.0f, 1.0f);
}

// A picture of the target's size drawn apart and then composited once, with an opacity and inside
// a clip geometry: how group opacity and clip paths are drawn. Layers would do the same, but not
// every Direct2D draws them; a bitmap that the same context draws into works wherever targets do.
class SvgPicture {
public:
    // The target to draw the picture into (the context itself, drawing into a new transparent
    // bitmap, or a compatible target), or null when no picture can be made.
    ID2D1RenderTarget* begin(ID2D1RenderTarget* target) {
        const D2D1_COLOR_F transparent{0, 0, 0, 0};
        if (SUCCEEDED(target->QueryInterface(IID_PPV_ARGS(&context_)))) {
            D2D1_BITMAP_PROPERTIES1 properties{context_->GetPixelFormat(), 96, 96, D2D1_BITMAP_OPTIONS_TARGET, nullptr};
            context_->GetDpi(&properties.dpiX, &properties.dpiY);
            context_->GetTarget(&previous_);
            ComPtr<ID2D1Bitmap1> bitmap;
            if (previous_ && SUCCEEDED(context_->CreateBitmap(context_->GetPixelSize(), nullptr, 0, properties, &bitmap))) {
                context_->SetTarget(bitmap.Get());
                context_->SetTransform(D2D1::Matrix3x2F::Identity());
                context_->Clear(transparent);
                picture_ = bitmap;
                return context_.Get();
            }
            context_.Reset();
            previous_.Reset();
        }
        if (FAILED(target->CreateCompatibleRenderTarget(&compatible_))) return nullptr;
        compatible_->BeginDraw();
        compatible_->Clear(transparent);
        return compatible_.Get();
    }

    // Back on the target: draws the picture with the opacity, inside the clip when one is given.
    void end(ID2D1RenderTarget* target, ID2D1Geometry* clip, float opacity) {
        if (context_) {
            context_->SetTarget(previous_.Get());
        } else {
            compatible_->SetTransform(D2D1::Matrix3x2F::Identity());
            if (FAILED(compatible_->EndDraw()) || FAILED(compatible_->GetBitmap(&picture_))) return;
        }
        target->SetTransform(D2D1::Matrix3x2F::Identity());
        if (!clip) {
            target->DrawBitmap(picture_.Get(), nullptr, opacity, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, nullptr);
            return;
        }
        ComPtr<ID2D1BitmapBrush> brush;
        // Nearest pixels: the clip's smoothed edges are sampled finer than the picture's pixels.
        const auto nearest = D2D1::BitmapBrushProperties(D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE_CLAMP,
                                                         D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
        if (FAILED(target->CreateBitmapBrush(picture_.Get(), nearest, D2D1::BrushProperties(opacity), &brush)))
            return;
        // The clip's edges smoothed where the platform's fills leave them hard.
        auto fillClip = [&](ID2D1RenderTarget* t, const D2D1_MATRIX_3X2_F& m) {
            t->SetTransform(m);
            t->FillGeometry(clip, brush.Get(), nullptr);
        };
        D2D1_RECT_F box{};
        if (SvgPathFill::fillsAntialias() || FAILED(clip->GetBounds(nullptr, &box)) ||
            !SvgPathFill::fillSupersampled(target, box, fillClip))
            fillClip(target, D2D1::Matrix3x2F::Identity());
        target->SetTransform(D2D1::Matrix3x2F::Identity());
    }

private:
    ComPtr<ID2D1DeviceContext> context_;
    ComPtr<ID2D1Image> previous_;
    ComPtr<ID2D1BitmapRenderTarget> compatible_;
    ComPtr<ID2D1Bitmap> picture_;
};

class Drawer {
public:
    Drawer(const SvgRenderer& doc, float width, float height, D2D1_SIZE_F viewport)
        : doc_(doc), width_(width), height_(height), viewport_(viewport) {
        diagonal_ = std::sqrt((width * width + height * height) / 2);
    }

    void drawElement(ID2D1RenderTarget* target, const Element& e, State state, int depth) {
        if (depth > kMaxReferenceDepth) return;
        if (const auto* display = e.property(L"display"); display && trim(*display) == L"none") return;
        const float opacity = ownOpacity(e);
        if (opacity <= 0) return;
        inherit(e, state);
        if (e.name == L"svg" && &e != &doc_.root) nestedViewport(e, state);
        // An element drawn with less than full opacity is seen as one picture: its parts do not
        // show through each other. A shape painted once takes the opacity in its paint instead.
        const bool group = opacity < 1 && !(isShape(e.name) && paintsOnce(e, state));
        state.opacity = group ? 1 : opacity;
        const Element* clip = clipPathOf(e);
        if (!clip && !group) {
            drawContent(target, e, state, depth);
            return;
        }
        D2D1_RECT_F box{};
        // A clip of the platform's own, where fills drawn supersampled need none (they draw into
        // pictures of their own, which such a clip would cut at the wrong place).
        if (clip && !group && !clipPathOf(*clip) && SvgPathFill::fillsAntialias() && axisAlignedClip(clip[0], state, box)) {
            target->SetTransform(D2D1::Matrix3x2F::Identity());
            target->PushAxisAlignedClip(box, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
            drawContent(target, e, state, depth);
            target->SetTransform(D2D1::Matrix3x2F::Identity());
            target->PopAxisAlignedClip();
            return;
        }
        // The clip path, and the clip paths that clip it in turn: the content is seen where all
        // of them let it through, each applied to a picture of its own.
        std::vector<ComPtr<ID2D1Geometry>> clips;
        const Element* c = clip;
        for (; c && clips.size() < size_t(kMaxReferenceDepth); c = clipPathOf(*c)) {
            clips.push_back(clipGeometry(*c, e, state));
            if (!clips.back()) return;  // an empty clip path shows nothing
        }
        if (c) refuseDeepClip(*clip);
        if (clips.empty()) clips.emplace_back();  // group opacity alone
        std::deque<SvgPicture> pictures;
        std::vector<ID2D1RenderTarget*> targets{target};
        for (size_t i = 0; i < clips.size(); ++i) {
            ID2D1RenderTarget* apart = pictures.emplace_back().begin(targets.back());
            if (!apart) {  // no pictures of our own: better unclipped and opaque than missing
                pictures.pop_back();
                break;
            }
            targets.push_back(apart);
        }
        drawContent(targets.back(), e, state, depth);
        for (size_t i = pictures.size(); i-- > 0;)
            pictures[i].end(targets[i], clips[i].Get(), i == 0 && group ? opacity : 1);
    }

private:
    // A chain of clip paths (or a loop of them) past the reference depth: the content is drawn
    // inside the first ones, and the rest is named.
    void refuseDeepClip(const Element& first) const {
        const std::wstring note = L"clip-path chain deeper than " + std::to_wstring(kMaxReferenceDepth) + L" (from \"" +
                                  first.id + L"\"): the clip paths past the " + std::to_wstring(kMaxReferenceDepth) +
                                  L"th are not applied";
        if (std::find(doc_.leftOut.begin(), doc_.leftOut.end(), note) != doc_.leftOut.end()) return;
        System::Log::warnW("Media::SvgRenderer::draw", L"%s", note.c_str());
        doc_.leftOut.push_back(note);
    }

    static float ownOpacity(const Element& e) {
        const auto* v = e.property(L"opacity");
        return v ? opacityValue(*v) : 1;
    }

    // A shape that paints only its fill or only its stroke.
    static bool paintsOnce(const Element& e, const State& s) {
        const bool fills = e.name != L"line" && s.fill.type != Paint::kNone;
        const bool strokes = s.strokeWidth > 0 && s.stroke.type != Paint::kNone;
        return !(fills && strokes);
    }

    void inherit(const Element& e, State& s) {
        if (e.fill.type != Paint::kUnset) s.fill = e.fill;
        if (e.stroke.type != Paint::kUnset) s.stroke = e.stroke;
        auto value = [&](const wchar_t* name) -> const std::wstring* {
            const auto* v = e.property(name);
            return v && lower(trim(*v)) != L"inherit" ? v : nullptr;
        };
        if (const auto* v = value(L"color")) SvgPaint::parseColor(*v, s.color);
        if (const auto* v = value(L"fill-opacity")) s.fillOpacity = opacityValue(*v);
        if (const auto* v = value(L"stroke-opacity")) s.strokeOpacity = opacityValue(*v);
        if (const auto* v = value(L"stroke-width")) s.strokeWidth = std::max(0.0f, length(*v, diagonal_, 1));
        if (const auto* v = value(L"stroke-miterlimit")) s.miterLimit = std::max(1.0f, number(*v, 4));
        if (const auto* v = value(L"stroke-dashoffset")) s.dashOffset = length(*v, diagonal_);
        if (const auto* v = value(L"fill-rule")) s.evenOdd = trim(*v) == L"evenodd";
        if (const auto* v = value(L"clip-rule")) s.clipEvenOdd = trim(*v) == L"evenodd";
        if (const auto* v = value(L"visibility")) s.visible = trim(*v) == L"visible";
        if (const auto* v = value(L"stroke-linecap")) {
            const std::wstring cap = trim(*v);
            s.cap = cap == L"round" ? D2D1_CAP_STYLE_ROUND : cap == L"square" ? D2D1_CAP_STYLE_SQUARE : D2D1_CAP_STYLE_FLAT;
        }
        if (const auto* v = value(L"stroke-linejoin")) {
            const std::wstring join = trim(*v);
            s.join = join == L"round" ? D2D1_LINE_JOIN_ROUND : join == L"bevel" ? D2D1_LINE_JOIN_BEVEL : D2D1_LINE_JOIN_MITER_OR_BEVEL;
        }
        if (const auto* v = value(L"stroke-dasharray")) {
            s.dashes.clear();
            if (trim(*v) != L"none") {
                NumberReader r(*v);
                float d;
                while (r.next(d)) {
                    if (d < 0) { s.dashes.clear(); break; }
                    s.dashes.push_back(d);
                }
                if (s.dashes.size() % 2) s.dashes.insert(s.dashes.end(), s.dashes.begin(), s.dashes.end());
                float sum = 0;
                for (float d2 : s.dashes) sum += d2;
                if (sum <= 0) s.dashes.clear();  // all zero: a solid line
            }
        }
        s.transform = D2D1::Matrix3x2F::ReinterpretBaseType(&e.transform)[0] * s.transform;
    }

    // The element's viewBox mapped into a box of w x h at (x, y) as its preserveAspectRatio says.
    static D2D1::Matrix3x2F viewBoxMatrix(const Element& e, float x, float y, float w, float h) {
        NumberReader r(attribute(e, L"viewBox"));
        float v[4];
        if (!(r.next(v[0]) && r.next(v[1]) && r.next(v[2]) && r.next(v[3])) || v[2] <= 0 || v[3] <= 0)
            return D2D1::Matrix3x2F::Translation(x, y);
        return SvgImage::fit({v[0], v[1], v[0] + v[2], v[1] + v[3]}, {x, y, x + w, y + h},
                             SvgImage::parseAspectRatio(attribute(e, L"preserveAspectRatio")));
    }

    void nestedViewport(const Element& e, State& s) const {
        const float x = length(attribute(e, L"x"), width_), y = length(attribute(e, L"y"), height_);
        const float w = length(attribute(e, L"width"), width_, width_), h = length(attribute(e, L"height"), height_, height_);
        s.transform = viewBoxMatrix(e, x, y, w, h) * s.transform;
    }

    // A picture placed into its box (its own size where the box gives none) as its
    // preserveAspectRatio says; what a slice leaves outside the box is not drawn. A picture that
    // cannot be read or decoded draws nothing.
    void drawImage(ID2D1RenderTarget* target, const Element& e, const State& s) const {
        if (!s.visible) return;
        const std::string bytes = SvgImage::readHref(attribute(e, L"href"), doc_.folder);
        if (bytes.empty() || bytes.size() > UINT32_MAX) return;
        ComPtr<ID2D1Bitmap> bitmap;
        try {
            bitmap.Attach(ImageService::Get().loadFromMemory(bytes.data(), uint32_t(bytes.size()), target,
                                                             "Media::SvgRenderer::drawImage", kMaxBufferSize));
        } catch (const std::exception&) {
            return;  // logged where it was made
        }
        const D2D1_SIZE_F size = bitmap->GetSize();
        auto side = [&](const wchar_t* name, float reference, float own) {
            const std::wstring text = trim(attribute(e, name));
            return text.empty() || text == L"auto" ? own : length(text, reference);
        };
        const float x = length(attribute(e, L"x"), width_), y = length(attribute(e, L"y"), height_);
        const float w = side(L"width", width_, size.width), h = side(L"height", height_, size.height);
        if (!(w > 0 && h > 0 && size.width > 0 && size.height > 0)) return;
        const D2D1_RECT_F box{x, y, x + w, y + h};
        const D2D1::Matrix3x2F place =
            SvgImage::fit({0, 0, size.width, size.height}, box,
                          SvgImage::parseAspectRatio(attribute(e, L"preserveAspectRatio")));
        // The picture's rectangle placed, cut to the box, and the part of the picture it shows.
        const D2D1_POINT_2F a = place.TransformPoint({0, 0}), b = place.TransformPoint({size.width, size.height});
        const D2D1_RECT_F shown{std::fmax(a.x, box.left), std::fmax(a.y, box.top), std::fmin(b.x, box.right),
                                std::fmin(b.y, box.bottom)};
        if (!(shown.right > shown.left && shown.bottom > shown.top)) return;
        const float sx = (b.x - a.x) / size.width, sy = (b.y - a.y) / size.height;
        const D2D1_RECT_F source{(shown.left - a.x) / sx, (shown.top - a.y) / sy, (shown.right - a.x) / sx,
                                 (shown.bottom - a.y) / sy};
        target->SetTransform(s.transform);
        target->DrawBitmap(bitmap.Get(), shown, s.opacity, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, source);
        target->SetTransform(D2D1::Matrix3x2F::Identity());
    }

    void drawUse(ID2D1RenderTarget* target, const Element& e, State s, int depth) {
        const Element* used = reference(doc_, e);
        if (!used) return;
        const float x = length(attribute(e, L"x"), width_), y = length(attribute(e, L"y"), height_);
        if (used->name == L"symbol") {
            const float w = length(attribute(e, L"width"), width_, width_);
            const float h = length(attribute(e, L"height"), height_, height_);
            State inner = s;
            inherit(*used, inner);
            inner.transform = viewBoxMatrix(*used, x, y, w, h) * s.transform;
            for (const auto& child : used->children) drawElement(target, child, inner, depth + 1);
            return;
        }
        s.transform = D2D1::Matrix3x2F::Translation(x, y) * s.transform;
        drawElement(target, *used, s, depth + 1);
    }

    const Element* clipPathOf(const Element& e) const {
        const auto* clip = e.property(L"clip-path");
        if (!clip) return nullptr;
        const Paint p = SvgPaint::parsePaint(*clip);
        if (p.type != Paint::kUrl) return nullptr;
        const auto it = doc_.ids.find(p.id);
        return it != doc_.ids.end() && it->second->name == L"clipPath" ? it->second : nullptr;
    }

    // What can be seen of the viewport in the units that `transform` maps to pixels, with room
    // around it that a stroke of `strokeWidth` units (and its miters) cannot cross; false where
    // the transform has no inverse.
    bool viewInUnits(const D2D1::Matrix3x2F& transform, float strokeWidth, float miterLimit, D2D1_RECT_F& out) const {
        D2D1::Matrix3x2F inverse = transform;
        if (!inverse.Invert()) return false;
        const float scale = std::sqrt(std::fabs(transform.Determinant()));
        const float margin = std::fmax(viewport_.width, viewport_.height) + strokeWidth * scale * std::fmax(miterLimit, 1.5f);
        out = transformedBounds({-margin, -margin, viewport_.width + margin, viewport_.height + margin}, inverse);
        return std::isfinite(out.left + out.top + out.right + out.bottom);
    }

    // The shape's geometry in its own coordinates, or none for a shape that draws nothing. A
    // rectangle, circle or ellipse reaching past the coordinates drawn is cut to `view` (the
    // viewport and a margin in the shape's units) where one is given, else left out.
    ComPtr<ID2D1Geometry> createGeometry(const Element& e, bool evenOdd, const D2D1_RECT_F* view = nullptr) const {
        ID2D1Factory1* factory = Direct2DService::Get().factory();
        bool outOfRange = false;
        auto value = [&](const wchar_t* name, float reference) {
            const float v = length(attribute(e, name), reference);
            if (!(std::fabs(v) <= kMaxExtent)) outOfRange = true;
            return v;
        };
        ComPtr<ID2D1Geometry> geometry;
        if (e.name == L"rect") {
            const float w = value(L"width", width_), h = value(L"height", height_);
            const float x = value(L"x", width_), y = value(L"y", height_);
            const D2D1_RECT_F rect{x, y, x + w, y + h};
            if (w <= 0 || h <= 0 || (outOfRange && !view)) return nullptr;
            if (outOfRange) {  // the part in view, its corners far outside it
                const D2D1_RECT_F cut{std::fmax(x, view->left), std::fmax(y, view->top), std::fmin(x + w, view->right),
                                      std::fmin(y + h, view->bottom)};
                ComPtr<ID2D1RectangleGeometry> plain;
                if (cut.left < cut.right && cut.top < cut.bottom && SUCCEEDED(factory->CreateRectangleGeometry(cut, &plain)))
                    geometry = plain;
                return geometry;
            }
            // Radii beyond the range are at most half the sides anyway.
            float rx = length(attribute(e, L"rx"), width_), ry = length(attribute(e, L"ry"), height_);
            if (!hasAttribute(e, L"rx") || rx < 0) rx = hasAttribute(e, L"ry") ? ry : 0;
            if (!hasAttribute(e, L"ry") || ry < 0) ry = rx;
            if (rx > 0 && ry > 0) return roundedRectangle(rect, std::fmin(rx, w / 2), std::fmin(ry, h / 2));
            ComPtr<ID2D1RectangleGeometry> plain;
            if (SUCCEEDED(factory->CreateRectangleGeometry(rect, &plain))) geometry = plain;
            return geometry;
        }
        if (e.name == L"circle" || e.name == L"ellipse") {
            const float rx = e.name == L"circle" ? value(L"r", diagonal_) : value(L"rx", width_);
            const float ry = e.name == L"circle" ? rx : value(L"ry", height_);
            const float cx = value(L"cx", width_), cy = value(L"cy", height_);
            if (!(rx > 0 && ry > 0) || (outOfRange && !view)) return nullptr;
            if (outOfRange) return ellipseInView(cx, cy, rx, ry, *view);
            // As a path: arcs go through our own curves where the sink drops them.
            ComPtr<ID2D1PathGeometry> path;
            ComPtr<ID2D1GeometrySink> sink;
            if (FAILED(factory->CreatePathGeometry(&path)) || FAILED(path->Open(&sink))) return nullptr;
            const D2D1_POINT_2F right{cx + rx, cy}, left{cx - rx, cy};
            sink->BeginFigure(right, D2D1_FIGURE_BEGIN_FILLED);
            ArcPath::addArcSegment(sink.Get(), right, {left, {rx, ry}, 0, D2D1_SWEEP_DIRECTION_CLOCKWISE, D2D1_ARC_SIZE_SMALL});
            ArcPath::addArcSegment(sink.Get(), left, {right, {rx, ry}, 0, D2D1_SWEEP_DIRECTION_CLOCKWISE, D2D1_ARC_SIZE_SMALL});
            sink->EndFigure(D2D1_FIGURE_END_CLOSED);
            if (FAILED(sink->Close())) return nullptr;
            return path;
        }
        const D2D1_POINT_2F from{value(L"x1", width_), value(L"y1", height_)}, to{value(L"x2", width_), value(L"y2", height_)};
        if (e.name == L"line" && outOfRange) return nullptr;
        ComPtr<ID2D1PathGeometry> path;
        ComPtr<ID2D1GeometrySink> sink;
        if (FAILED(factory->CreatePathGeometry(&path)) || FAILED(path->Open(&sink))) return nullptr;
        sink->SetFillMode(evenOdd ? D2D1_FILL_MODE_ALTERNATE : D2D1_FILL_MODE_WINDING);
        if (e.name == L"line") {
            sink->BeginFigure(from, D2D1_FIGURE_BEGIN_HOLLOW);
            sink->AddLine(to);
            sink->EndFigure(D2D1_FIGURE_END_OPEN);
        } else {
            writeFigures(sink.Get(), e);
        }
        if (FAILED(sink->Close())) return nullptr;
        return path;
    }

    // The part of an ellipse too large to draw whole that lies in `view`: a convex polygon of the
    // view's corners inside it, its crossings with the view's sides and points along its arcs
    // inside the view. A radius this large bends less than a pixel across the view.
    static ComPtr<ID2D1Geometry> ellipseInView(double cx, double cy, double rx, double ry, const D2D1_RECT_F& view) {
        constexpr double kTau = 6.283185307179586;
        auto inView = [&](double x, double y) {
            return x >= view.left && x <= view.right && y >= view.top && y <= view.bottom;
        };
        auto at = [&](double angle) { return std::pair{cx + rx * std::cos(angle), cy + ry * std::sin(angle)}; };
        std::vector<std::pair<double, double>> points;
        for (const double x : {double(view.left), double(view.right)})
            for (const double y : {double(view.top), double(view.bottom)}) {
                const double u = (x - cx) / rx, v = (y - cy) / ry;
                if (u * u + v * v <= 1) points.push_back({x, y});
            }
        // Where the sides cross the ellipse, as angles along it.
        std::vector<double> angles;
        auto crossing = [&](double angle) {
            const auto [x, y] = at(angle);
            const double slack = 1e-6 * (double(view.right) - view.left + double(view.bottom) - view.top);
            if (x >= view.left - slack && x <= view.right + slack && y >= view.top - slack && y <= view.bottom + slack) {
                points.push_back({std::clamp(x, double(view.left), double(view.right)),
                                  std::clamp(y, double(view.top), double(view.bottom))});
                angles.push_back(std::fmod(angle + kTau, kTau));
            }
        };
        for (const double x : {double(view.left), double(view.right)})
            if (const double c = (x - cx) / rx; std::fabs(c) <= 1) crossing(std::acos(c)), crossing(-std::acos(c));
        for (const double y : {double(view.top), double(view.bottom)})
            if (const double c = (y - cy) / ry; std::fabs(c) <= 1) crossing(std::asin(c)), crossing(kTau / 2 - std::asin(c));
        std::sort(angles.begin(), angles.end());
        if (angles.empty()) angles.push_back(0);
        constexpr int kArcPoints = 64;
        for (size_t i = 0; i < angles.size(); ++i) {
            const double from = angles[i], to = i + 1 < angles.size() ? angles[i + 1] : angles[0] + kTau;
            if (!(to > from) || !inView(at((from + to) / 2).first, at((from + to) / 2).second)) continue;
            for (int k = 1; k < kArcPoints; ++k) points.push_back(at(from + (to - from) * k / kArcPoints));
        }
        if (points.size() < 3) return nullptr;
        // The region is convex: its outline is its points in the order of their angle about their mean.
        double mx = 0, my = 0;
        for (const auto& [x, y] : points) mx += x, my += y;
        mx /= double(points.size()), my /= double(points.size());
        std::sort(points.begin(), points.end(), [&](const auto& a, const auto& b) {
            return std::atan2(a.second - my, a.first - mx) < std::atan2(b.second - my, b.first - mx);
        });
        ComPtr<ID2D1PathGeometry> path;
        ComPtr<ID2D1GeometrySink> sink;
        if (FAILED(Direct2DService::Get().factory()->CreatePathGeometry(&path)) || FAILED(path->Open(&sink))) return nullptr;
        sink->BeginFigure(D2D1::Point2F(float(points[0].first), float(points[0].second)), D2D1_FIGURE_BEGIN_FILLED);
        for (size_t i = 1; i < points.size(); ++i) sink->AddLine(D2D1::Point2F(float(points[i].first), float(points[i].second)));
        sink->EndFigure(D2D1_FIGURE_END_CLOSED);
        if (FAILED(sink->Close())) return nullptr;
        return path;
    }

    static bool hasFigures(const Element& e) { return e.name == L"path" || e.name == L"polyline" || e.name == L"polygon"; }

    // The figures of a path, polyline or polygon written into the sink.
    static void writeFigures(ID2D1GeometrySink* sink, const Element& e) {
        if (e.name == L"path") {
            writePathData(sink, attribute(e, L"d"));
            return;
        }
        NumberReader r(attribute(e, L"points"), kMaxExtent);
        float x, y;
        bool first = true;
        while (r.next(x) && r.next(y)) {
            if (first) sink->BeginFigure({x, y}, D2D1_FIGURE_BEGIN_FILLED); else sink->AddLine({x, y});
            first = false;
        }
        if (!first) sink->EndFigure(e.name == L"polygon" ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN);
    }

    // A rounded rectangle as a path: its bounds are those of any path (gradients need them).
    static ComPtr<ID2D1Geometry> roundedRectangle(const D2D1_RECT_F& r, float rx, float ry) {
        ComPtr<ID2D1PathGeometry> path;
        ComPtr<ID2D1GeometrySink> sink;
        if (FAILED(Direct2DService::Get().factory()->CreatePathGeometry(&path)) || FAILED(path->Open(&sink))) return nullptr;
        const D2D1_SIZE_F radius{rx, ry};
        auto arc = [&](D2D1_POINT_2F from, D2D1_POINT_2F to) {
            ArcPath::addArcSegment(sink.Get(), from, {to, radius, 0, D2D1_SWEEP_DIRECTION_CLOCKWISE, D2D1_ARC_SIZE_SMALL});
        };
        sink->BeginFigure({r.left + rx, r.top}, D2D1_FIGURE_BEGIN_FILLED);
        sink->AddLine({r.right - rx, r.top});
        arc({r.right - rx, r.top}, {r.right, r.top + ry});
        sink->AddLine({r.right, r.bottom - ry});
        arc({r.right, r.bottom - ry}, {r.right - rx, r.bottom});
        sink->AddLine({r.left + rx, r.bottom});
        arc({r.left + rx, r.bottom}, {r.left, r.bottom - ry});
        sink->AddLine({r.left, r.top + ry});
        arc({r.left, r.top + ry}, {r.left + rx, r.top});
        sink->EndFigure(D2D1_FIGURE_END_CLOSED);
        if (FAILED(sink->Close())) return nullptr;
        return path;
    }

    static bool withinDrawableRange(ID2D1Geometry* geometry, const D2D1::Matrix3x2F& transform, float strokeWidth) {
        D2D1_RECT_F b{};
        if (FAILED(geometry->GetBounds(transform, &b))) return true;  // the drawing decides
        return withinDrawableRange(b, strokeWidth);
    }

    // The rectangle of the points in their own units, transformed.
    static D2D1_RECT_F transformedBounds(const D2D1_RECT_F& r, const D2D1::Matrix3x2F& transform) {
        D2D1_RECT_F b{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
        for (const D2D1_POINT_2F corner : {D2D1::Point2F(r.left, r.top), D2D1::Point2F(r.right, r.top),
                                           D2D1::Point2F(r.left, r.bottom), D2D1::Point2F(r.right, r.bottom)}) {
            const D2D1_POINT_2F p = transform.TransformPoint(corner);
            b = {std::fmin(b.left, p.x), std::fmin(b.top, p.y), std::fmax(b.right, p.x), std::fmax(b.bottom, p.y)};
        }
        return b;
    }

    static bool withinDrawableRange(const D2D1_RECT_F& b, float strokeWidth) {
        // Bounds that are not finite say nothing (an empty geometry, Wine's bounds of a hollow line).
        const float reach = kMaxExtent + std::fabs(strokeWidth);
        auto reachable = [reach](float v) { return !std::isfinite(v) || std::fabs(v) <= reach; };
        const bool inside = reachable(b.left) && reachable(b.top) && reachable(b.right) && reachable(b.bottom);
        if (!inside)
            System::Log::warn("Media::SvgRenderer::draw", "shape left out: it reaches past %g pixels (%g,%g)-(%g,%g)",
                              double(kMaxExtent), double(b.left), double(b.top), double(b.right), double(b.bottom));
        return inside;
    }

    // The gradient's attributes, taken from it and then from the gradients its href names.
    struct Gradient {
        bool linear = true;
        std::unordered_map<std::wstring, std::wstring> values;
        const Element* stops = nullptr;
    };
    bool resolveGradient(const Element& start, Gradient& g) const {
        if (start.name != L"linearGradient" && start.name != L"radialGradient") return false;
        g.linear = start.name == L"linearGradient";
        static const wchar_t* const names[] = {L"x1", L"y1", L"x2", L"y2", L"cx", L"cy", L"r", L"fx", L"fy",
                                               L"gradientUnits", L"gradientTransform", L"spreadMethod"};
        const Element* e = &start;
        for (int i = 0; e && i < kMaxReferenceDepth; ++i) {
            if (e->name == L"linearGradient" || e->name == L"radialGradient") {
                for (const wchar_t* name : names)
                    if (!g.values.count(name) && hasAttribute(*e, name)) g.values[name] = attribute(*e, name);
                if (!g.stops && std::any_of(e->children.begin(), e->children.end(),
                                            [](const Element& c) { return c.name == L"stop"; }))
                    g.stops = e;
            }
            e = reference(doc_, *e);
        }
        return true;
    }

    ComPtr<ID2D1Brush> gradientBrush(ID2D1RenderTarget* target, const Element& server, const State& s,
                                     const D2D1_RECT_F& bounds, float opacity, D2D1::Matrix3x2F& frame) const {
        Gradient g;
        if (!resolveGradient(server, g) || !g.stops) return nullptr;
        std::vector<D2D1_GRADIENT_STOP> stops;
        float last = 0;
        for (const auto& stop : g.stops->children) {
            if (stop.name != L"stop") continue;
            float offset = std::clamp(length(attribute(stop, L"offset"), 1), 0.0f, 1.0f);
            offset = std::max(offset, last);
            last = offset;
            D2D1_COLOR_F color{0, 0, 0, 1};
            if (const auto* c = stop.property(L"stop-color")) {
                if (lower(trim(*c)) == L"currentcolor") color = s.color;
                else SvgPaint::parseColor(*c, color);
            }
            if (const auto* o = stop.property(L"stop-opacity")) color.a *= opacityValue(*o);
            stops.push_back({offset, color});
        }
        if (stops.empty()) return nullptr;
        auto value = [&](const wchar_t* name, const wchar_t* fallback) {
            const auto it = g.values.find(name);
            return it == g.values.end() ? std::wstring(fallback) : it->second;
        };
        const bool userSpace = trim(value(L"gradientUnits", L"")) == L"userSpaceOnUse";
        // Fractions of the bounding box, or user units (percentages of the viewport).
        auto coordinate = [&](const std::wstring& text, float reference) {
            return userSpace ? length(text, reference) : length(text, 1);
        };
        D2D1::Matrix3x2F matrix;
        const D2D1_MATRIX_3X2_F parsed = SvgPaint::parseTransform(value(L"gradientTransform", L""));
        matrix = D2D1::Matrix3x2F::ReinterpretBaseType(&parsed)[0];
        if (!userSpace) {
            const float w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
            if (!(w > 0 && h > 0)) return nullptr;  // a box without area: the paint is none
            matrix = matrix * D2D1::Matrix3x2F(w, 0, 0, h, bounds.left, bounds.top);
        }
        const std::wstring spreadMethod = trim(value(L"spreadMethod", L"pad"));
        const SvgGradient::Spread spread = spreadMethod == L"reflect"  ? SvgGradient::Spread::kReflect
                                           : spreadMethod == L"repeat" ? SvgGradient::Spread::kRepeat
                                                                       : SvgGradient::Spread::kPad;
        const bool seeThrough =
            std::any_of(stops.begin(), stops.end(), [](const D2D1_GRADIENT_STOP& st) { return st.color.a < 1; });
        SvgGradient::Radial radial;
        if (!g.linear) {
            const std::wstring cx = value(L"cx", L"50%"), cy = value(L"cy", L"50%");
            radial.centre = {coordinate(cx, width_), coordinate(cy, height_)};
            radial.focus = {coordinate(value(L"fx", cx.c_str()), width_), coordinate(value(L"fy", cy.c_str()), height_)};
            radial.radius = coordinate(value(L"r", L"50%"), diagonal_);
            radial.spread = spread;
            if (!(radial.radius > 0)) {  // a radius of zero paints the last stop's colour
                ComPtr<ID2D1SolidColorBrush> solid;
                D2D1_COLOR_F c = stops.back().color;
                c.a *= opacity;
                if (FAILED(target->CreateSolidColorBrush(c, &solid))) return nullptr;
                return solid;
            }
            if (seeThrough)  // a picture of the gradient, reflected or repeated as far as the shape reaches
                return radialPictures_.brush(target, &server, stops, radial, opacity, matrix, s.transform, bounds, frame);
        }
        // Reflected and repeated gradients are drawn as one padded gradient over many periods:
        // the stops are laid out period by period, so no extend mode of the platform is needed.
        const int periods = spread != SvgGradient::Spread::kPad ? kSpreadPeriods : 1;
        const int before = g.linear ? periods / 2 : 0;  // radial gradients repeat outwards only
        if (periods > 1) {
            std::vector<D2D1_GRADIENT_STOP> laid;
            for (int k = 0; k < periods; ++k) {
                const bool mirrored = spread == SvgGradient::Spread::kReflect && (k - before) % 2 != 0;
                for (size_t i = 0; i < stops.size(); ++i) {
                    const D2D1_GRADIENT_STOP& stop = mirrored ? stops[stops.size() - 1 - i] : stops[i];
                    const float offset = mirrored ? 1 - stop.position : stop.position;
                    laid.push_back({(float(k) + offset) / float(periods), stop.color});
                }
            }
            stops = std::move(laid);
        }
        D2D1_POINT_2F a{}, b{};
        if (g.linear) {
            a = {coordinate(value(L"x1", L"0%"), width_), coordinate(value(L"y1", L"0%"), height_)};
            b = {coordinate(value(L"x2", L"100%"), width_), coordinate(value(L"y2", L"0%"), height_)};
            const D2D1_POINT_2F step{b.x - a.x, b.y - a.y};
            a = {a.x - step.x * float(before), a.y - step.y * float(before)};
            b = {a.x + step.x * float(periods), a.y + step.y * float(periods)};
            if (seeThrough) return SvgGradient::linearRamp(target, stops, a, b, opacity, matrix, frame);
        }
        ComPtr<ID2D1GradientStopCollection> collection;
        if (FAILED(target->CreateGradientStopCollection(stops.data(), UINT32(stops.size()), D2D1_GAMMA_2_2,
                                                        D2D1_EXTEND_MODE_CLAMP, &collection)))
            return nullptr;
        const D2D1_BRUSH_PROPERTIES properties{opacity, matrix};
        if (g.linear) {
            ComPtr<ID2D1LinearGradientBrush> brush;
            if (FAILED(target->CreateLinearGradientBrush({a, b}, properties, collection.Get(), &brush))) return nullptr;
            return brush;
        }
        const float r = radial.radius * float(periods);
        ComPtr<ID2D1RadialGradientBrush> brush;
        const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES circle{
            radial.centre, {radial.focus.x - radial.centre.x, radial.focus.y - radial.centre.y}, r, r};
        if (FAILED(target->CreateRadialGradientBrush(circle, properties, collection.Get(), &brush))) return nullptr;
        return brush;
    }

    // Gradients take the box of the geometry, or the bounds given where there is no geometry.
    // frame: where the brush is placed, when it must not be turned (see-through gradients); else the identity.
    ComPtr<ID2D1Brush> brushFor(ID2D1RenderTarget* target, const Paint& paint, float opacity, const State& s,
                                ID2D1Geometry* geometry, D2D1::Matrix3x2F& frame,
                                const D2D1_RECT_F* knownBounds = nullptr) const {
        frame = D2D1::Matrix3x2F::Identity();
        if (opacity <= 0) return nullptr;
        auto solid = [&](D2D1_COLOR_F c) -> ComPtr<ID2D1Brush> {
            c.a *= opacity;
            ComPtr<ID2D1SolidColorBrush> brush;
            if (FAILED(target->CreateSolidColorBrush(c, &brush))) return nullptr;
            return brush;
        };
        switch (paint.type) {
            case Paint::kColor: return solid(paint.color);
            case Paint::kCurrent: return solid(s.color);
            case Paint::kUrl: {
                const auto it = doc_.ids.find(paint.id);
                if (it == doc_.ids.end() ||
                    (it->second->name != L"linearGradient" && it->second->name != L"radialGradient")) {
                    if (paint.fallback == Paint::kColor) return solid(paint.color);
                    if (paint.fallback == Paint::kCurrent) return solid(s.color);
                    return nullptr;
                }
                D2D1_RECT_F bounds{};
                if (knownBounds) bounds = *knownBounds;
                else if (FAILED(geometry->GetBounds(nullptr, &bounds))) return nullptr;
                return gradientBrush(target, *it->second, s, bounds, opacity, frame);
            }
            default: return nullptr;
        }
    }

    // dashed false: the caps, joins and miter limit alone, for dashes that are geometry already.
    ComPtr<ID2D1StrokeStyle> strokeStyle(const State& s, bool dashed) const {
        dashed = dashed && !s.dashes.empty() && s.strokeWidth > 0;
        if (!dashed && s.cap == D2D1_CAP_STYLE_FLAT && s.join == D2D1_LINE_JOIN_MITER_OR_BEVEL && s.miterLimit == 4)
            return nullptr;  // the default style: no object needed
        std::vector<float> dashes;
        for (float d : s.dashes) dashes.push_back(d / s.strokeWidth);  // in stroke widths
        const D2D1_STROKE_STYLE_PROPERTIES properties{
            s.cap, s.cap, s.cap, s.join, s.miterLimit,
            dashed ? D2D1_DASH_STYLE_CUSTOM : D2D1_DASH_STYLE_SOLID, dashed ? s.dashOffset / s.strokeWidth : 0};
        ComPtr<ID2D1StrokeStyle> style;
        Direct2DService::Get().factory()->CreateStrokeStyle(properties, dashed ? dashes.data() : nullptr,
                                                            dashed ? UINT32(dashes.size()) : 0, &style);
        return style;
    }

    // What drawLargeFigures drew of a shape; the rest is the platform geometry's to draw. A path,
    // polyline or polygon of fewer points comes back flattened for its fill: some platforms fill
    // wide curves from a rough approximation of their own, far off the curve.
    struct LargeFigures {
        bool filled = false, stroked = false;
        ComPtr<ID2D1Geometry> flatFill;
    };

    // A path, polyline or polygon of many points: filled through triangles of our own, and
    // stroked in pieces where the platform's strokes have no joins to lose at the cuts. One
    // platform geometry of the whole path would cost the square of its points to close.
    LargeFigures drawLargeFigures(ID2D1RenderTarget* target, const Element& e, const State& s) {
        if (!hasFigures(e)) return {};
        SvgPathFill::Polygons polygons;
        {
            SvgPathFill::Polygons::Sink sink(polygons, flatteningTolerance(s));
            writeFigures(&sink, e);
        }
        if (polygons.points <= SvgPathFill::kOwnFillPoints) {
            // Within a sixteenth of a pixel: the fill's edges are smoothed from a finer picture.
            SvgPathFill::Polygons fine;
            {
                SvgPathFill::Polygons::Sink sink(fine, flatteningTolerance(s) / 4);
                writeFigures(&sink, e);
            }
            return {false, false, SvgPathFill::polygonGeometry(Direct2DService::Get().factory(), fine, s.evenOdd)};
        }
        const bool strokeInPieces = !SvgDash::strokesDrawCapsAndJoins();
        const D2D1_RECT_F box = transformedBounds(polygons.bounds, s.transform);
        if (!withinDrawableRange(box, s.strokeWidth)) return {true, true};
        fillLargeFigures(target, polygons, box, s);
        if (strokeInPieces && s.strokeWidth > 0) strokePieces(target, polygons, s);
        return {true, strokeInPieces};
    }

    // Strokes the flattened figures, cut into their dashes, a few hundred points a geometry, ends
    // touching; used only where the platform draws no joins, so the cuts change nothing.
    void strokePieces(ID2D1RenderTarget* target, const SvgPathFill::Polygons& outline, const State& s) {
        SvgPathFill::Polygons dashes;
        bool dashed = false;
        if (!s.dashes.empty()) {
            SvgPathFill::Polygons::Sink sink(dashes, flatteningTolerance(s));
            dashed = SvgDash::cutDashes(&sink, outline.figures, outline.closed, s.dashes, s.dashOffset);
        }
        const SvgPathFill::Polygons& lines = dashed ? dashes : outline;
        target->SetTransform(s.transform);
        D2D1::Matrix3x2F frame;
        auto brush = brushFor(target, s.stroke, s.strokeOpacity * s.opacity, s, nullptr, frame, &outline.bounds);
        if (!brush) return;
        if (!frame.IsIdentity()) {  // the platform's stroke: the brush placed as it is
            D2D1::Matrix3x2F placed;
            brush->GetTransform(&placed);
            brush->SetTransform(placed * frame);
        }
        const auto style = strokeStyle(s, false);  // dashes, if any, are cut already
        // Figures share a geometry up to a few hundred points; longer ones are cut.
        constexpr size_t kPiece = 256;
        std::vector<ComPtr<ID2D1PathGeometry>> pieces;
        ComPtr<ID2D1PathGeometry> piece;
        ComPtr<ID2D1GeometrySink> sink;
        size_t inPiece = 0;
        auto flush = [&] {
            if (!sink) return true;
            const bool closed = SUCCEEDED(sink->Close());
            if (closed) pieces.push_back(piece);
            sink.Reset();
            piece.Reset();
            inPiece = 0;
            return closed;
        };
        for (size_t f = 0; f < lines.figures.size(); ++f) {
            std::vector<D2D1_POINT_2F> points = lines.figures[f];
            if (f < lines.closed.size() && lines.closed[f] && points.size() > 1) points.push_back(points.front());
            for (size_t first = 0; first + 1 < points.size(); first += kPiece) {
                const size_t end = std::min(points.size(), first + kPiece + 1);
                if (!sink && (FAILED(Direct2DService::Get().factory()->CreatePathGeometry(&piece)) ||
                              FAILED(piece->Open(&sink))))
                    return;
                sink->BeginFigure(points[first], D2D1_FIGURE_BEGIN_HOLLOW);
                sink->AddLines(&points[first + 1], UINT32(end - first - 1));
                sink->EndFigure(D2D1_FIGURE_END_OPEN);
                inPiece += end - first;
                if (inPiece >= kPiece && !flush()) return;
            }
        }
        if (!flush()) return;
        // The stroke reaches past the points by half its width, a miter join by up to its limit.
        const float reach = s.strokeWidth * std::fmax(s.miterLimit, 1.5f) / 2;
        const D2D1_RECT_F& b = lines.bounds;
        const D2D1_RECT_F box = transformedBounds({b.left - reach, b.top - reach, b.right + reach, b.bottom + reach}, s.transform);
        fillSmooth(target, box, [&](ID2D1RenderTarget* t) {
            for (const auto& p : pieces) t->DrawGeometry(p.Get(), brush.Get(), s.strokeWidth, style.Get());
        });
    }

    void fillLargeFigures(ID2D1RenderTarget* target, const SvgPathFill::Polygons& polygons, const D2D1_RECT_F& box,
                          const State& s) {
        target->SetTransform(s.transform);
        D2D1::Matrix3x2F frame;
        if (auto brush = brushFor(target, s.fill, s.fillOpacity * s.opacity, s, nullptr, frame, &polygons.bounds)) {
            // A colour by the pixels' coverage, in time bounded by the points and pixels however
            // often the edges cross; gradients through triangles.
            if (SvgPathFill::fillCoverage(target, polygons, s.transform, s.evenOdd, brush.Get())) return;
            target->SetTransform(s.transform);
            auto triangles = SvgPathFill::tessellate(polygons, s.evenOdd);
            // A brush that must not be turned: the triangles are moved into its frame instead.
            D2D1::Matrix3x2F inverse = frame;
            if (!frame.IsIdentity()) {
                if (!inverse.Invert()) return;
                for (auto& p : triangles) p = inverse.TransformPoint(p);
            }
            fillSmooth(target, box, [&](ID2D1RenderTarget* t) {
                D2D1::Matrix3x2F world;
                t->GetTransform(&world);
                t->SetTransform(frame * world);
                SvgPathFill::fillTriangles(t, Direct2DService::Get().factory(), triangles, brush.Get());
                t->SetTransform(world);
            });
        }
    }

    // Fills where the platform leaves edges unsmoothed are drawn supersampled: paths with detail
    // finer than a pixel would come out as bands of all or nothing. `fill` draws at the target's
    // transform; box is the fill's pixel rectangle.
    template <class Fill>
    static void fillSmooth(ID2D1RenderTarget* target, const D2D1_RECT_F& box, Fill&& fill) {
        if (!SvgPathFill::fillsAntialias()) {
            D2D1_MATRIX_3X2_F transform;
            target->GetTransform(&transform);
            const bool drawn = SvgPathFill::fillSupersampled(target, box, [&](ID2D1RenderTarget* t, const D2D1_MATRIX_3X2_F& m) {
                t->SetTransform(m);
                fill(t);
            });
            target->SetTransform(transform);
            if (drawn) return;
        }
        fill(target);
    }

    // Curves are cut within a quarter pixel of the drawing's scale.
    static float flatteningTolerance(const State& s) {
        const float scale = std::sqrt(std::fabs(s.transform.Determinant()));
        return 0.25f / std::fmax(scale, 1e-6f);
    }

    // Fills the geometry with a brush placed in `frame`: the geometry is moved into the frame and
    // drawn through it, so the brush itself needs no transform of its own.
    static void fill(ID2D1RenderTarget* target, ID2D1Geometry* geometry, ID2D1Brush* brush,
                     const D2D1::Matrix3x2F& frame, const D2D1::Matrix3x2F& world) {
        if (frame.IsIdentity()) {
            target->FillGeometry(geometry, brush, nullptr);
            return;
        }
        D2D1::Matrix3x2F inverse = frame;
        ComPtr<ID2D1TransformedGeometry> moved;
        if (!inverse.Invert() ||
            FAILED(Direct2DService::Get().factory()->CreateTransformedGeometry(geometry, inverse, &moved)))
            return;
        target->SetTransform(frame * world);
        target->FillGeometry(moved.Get(), brush, nullptr);
        target->SetTransform(world);
    }

    // `fill` with its edges smoothed where the platform leaves them hard; world is the target's transform.
    static void fillSmoothly(ID2D1RenderTarget* target, ID2D1Geometry* geometry, ID2D1Brush* brush,
                             const D2D1::Matrix3x2F& frame, const D2D1::Matrix3x2F& world) {
        auto fillAt = [&](ID2D1RenderTarget* t) {
            D2D1::Matrix3x2F at;
            t->GetTransform(&at);
            fill(t, geometry, brush, frame, at);
        };
        D2D1_RECT_F box{};
        if (SUCCEEDED(geometry->GetBounds(world, &box))) fillSmooth(target, box, fillAt);
        else fillAt(target);
    }

    void drawShape(ID2D1RenderTarget* target, const Element& e, const State& s) {
        if (!s.visible) return;
        const LargeFigures large = drawLargeFigures(target, e, s);
        const bool filled = large.filled;
        if (filled && (large.stroked || !(s.strokeWidth > 0 && s.stroke.type != Paint::kNone))) return;
        D2D1_RECT_F view{};
        const bool seen = viewInUnits(s.transform, s.strokeWidth, s.miterLimit, view);
        auto geometry = createGeometry(e, s.evenOdd, seen ? &view : nullptr);
        if (!geometry) return;
        // Lines are left to their bounded end points: Wine's bounds of a hollow figure are not usable.
        if (e.name != L"line" && !withinDrawableRange(geometry.Get(), s.transform, s.strokeWidth)) return;
        target->SetTransform(s.transform);
        D2D1::Matrix3x2F frame;
        if (e.name != L"line" && !filled)
            if (auto brush = brushFor(target, s.fill, s.fillOpacity * s.opacity, s, geometry.Get(), frame)) {
                ID2D1Geometry* area = large.flatFill ? large.flatFill.Get() : geometry.Get();
                fillSmoothly(target, area, brush.Get(), frame, s.transform);
            }
        if (s.strokeWidth > 0)
            if (auto brush = brushFor(target, s.stroke, s.strokeOpacity * s.opacity, s, geometry.Get(), frame)) {
                ComPtr<ID2D1Geometry> outline = geometry;
                bool platformDashes = true;
                // Where the platform's strokes leave caps and joins out, the stroke is an area
                // made here, dashes and all.
                const bool ownStroke = !SvgDash::strokesDrawCapsAndJoins();
                // Cut within a quarter pixel of the drawing's scale.
                const float scale = std::sqrt(std::fabs(s.transform.Determinant()));
                const float tolerance = 0.25f / std::fmax(scale, 1e-6f);
                if (!s.dashes.empty() && (ownStroke || !SvgDash::strokesDrawDashes())) {
                    if (auto dashes = SvgDash::dashedOutline(geometry.Get(), s.dashes, s.dashOffset, tolerance)) {
                        outline = dashes;
                        platformDashes = false;
                    }
                } else if (e.name == L"path" && !ownStroke) {
                    // Curves are stroked as polylines within a quarter pixel: some strokes of
                    // curves spike out of the picture where two curve pieces meet.
                    if (auto flat = SvgDash::flattenedOutline(geometry.Get(), tolerance)) outline = flat;
                }
                if (ownStroke) {
                    // One fill of the whole area: where pieces overlap the paint is laid once.
                    const SvgDash::StrokeForm form{s.strokeWidth, s.cap, s.join, s.miterLimit};
                    if (auto area = SvgDash::strokeArea(outline.Get(), form, tolerance)) {
                        fillSmoothly(target, area.Get(), brush.Get(), frame, s.transform);
                        return;
                    }
                    if (platformDashes && e.name == L"path")  // too long to be an area: the platform's stroke
                        if (auto flat = SvgDash::flattenedOutline(geometry.Get(), tolerance)) outline = flat;
                }
                auto style = strokeStyle(s, platformDashes);
                if (!frame.IsIdentity()) {  // the platform's stroke: the brush placed as it is
                    D2D1::Matrix3x2F placed;
                    brush->GetTransform(&placed);
                    brush->SetTransform(placed * frame);
                }
                target->DrawGeometry(outline.Get(), brush.Get(), s.strokeWidth, style.Get());
            }
    }

    struct Bounds {
        D2D1_RECT_F box{};
        bool any = false;
        void add(const D2D1_RECT_F& r) {
            if (!(std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) && std::isfinite(r.bottom)) ||
                r.left > r.right || r.top > r.bottom)
                return;  // an empty geometry
            box = any ? D2D1_RECT_F{std::fmin(box.left, r.left), std::fmin(box.top, r.top), std::fmax(box.right, r.right),
                                    std::fmax(box.bottom, r.bottom)}
                      : r;
            any = true;
        }
    };

    // Adds the bounding box of the element's shapes, without their strokes and mapped by m, in the
    // space that the element's own transform leads into: a group's box is the union of its children's.
    void addBounds(const Element& e, const D2D1::Matrix3x2F& m, Bounds& bounds, int depth) const {
        if (depth > kMaxReferenceDepth) return;
        if (const auto* display = e.property(L"display"); display && trim(*display) == L"none") return;
        auto within = [&](const Element& child) {
            return D2D1::Matrix3x2F::ReinterpretBaseType(&child.transform)[0] * m;
        };
        if (e.name == L"line") {  // the bounds of a hollow figure are not usable everywhere
            const D2D1_POINT_2F a = m.TransformPoint({length(attribute(e, L"x1"), width_), length(attribute(e, L"y1"), height_)});
            const D2D1_POINT_2F b = m.TransformPoint({length(attribute(e, L"x2"), width_), length(attribute(e, L"y2"), height_)});
            bounds.add({std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmax(a.x, b.x), std::fmax(a.y, b.y)});
        } else if (isShape(e.name)) {
            D2D1_RECT_F r{};
            if (auto g = createGeometry(e, false); g && SUCCEEDED(g->GetBounds(m, &r))) bounds.add(r);
        } else if (e.name == L"g" || e.name == L"a" || e.name == L"switch") {
            for (const auto& child : e.children) addBounds(child, within(child), bounds, depth);
        } else if (e.name == L"use") {
            const Element* used = reference(doc_, e);
            if (!used || used->name == L"symbol") return;
            const D2D1::Matrix3x2F moved =
                D2D1::Matrix3x2F::Translation(length(attribute(e, L"x"), width_), length(attribute(e, L"y"), height_)) * m;
            addBounds(*used, D2D1::Matrix3x2F::ReinterpretBaseType(&used->transform)[0] * moved, bounds, depth + 1);
        }
    }

    // The clip path's shapes in pixels, one geometry; none when it has no shape.
    ComPtr<ID2D1Geometry> clipGeometry(const Element& clip, const Element& clipped, const State& s) {
        ID2D1Factory1* factory = Direct2DService::Get().factory();
        D2D1::Matrix3x2F base = D2D1::Matrix3x2F::ReinterpretBaseType(&clip.transform)[0] * s.transform;
        if (trim(attribute(clip, L"clipPathUnits")) == L"objectBoundingBox") {
            // The box of the clipped element: its shape's, or the union of a group's shapes.
            Bounds b;
            addBounds(clipped, D2D1::Matrix3x2F::Identity(), b, 0);
            if (!b.any) return nullptr;
            base = D2D1::Matrix3x2F(b.box.right - b.box.left, 0, 0, b.box.bottom - b.box.top, b.box.left, b.box.top) * base;
        }
        std::vector<ComPtr<ID2D1Geometry>> parts;
        std::vector<ID2D1Geometry*> raw;
        for (const auto& child : clip.children) {
            const Element* shape = &child;
            D2D1::Matrix3x2F m = D2D1::Matrix3x2F::ReinterpretBaseType(&child.transform)[0] * base;
            if (child.name == L"use") {
                shape = reference(doc_, child);
                if (!shape) continue;
                m = D2D1::Matrix3x2F::ReinterpretBaseType(&shape->transform)[0] *
                    D2D1::Matrix3x2F::Translation(length(attribute(child, L"x"), width_), length(attribute(child, L"y"), height_)) * m;
            }
            if (!isShape(shape->name)) continue;
            if (const auto* display = shape->property(L"display"); display && trim(*display) == L"none") continue;
            State inner = s;
            inherit(*shape, inner);
            auto g = createGeometry(*shape, inner.clipEvenOdd);
            ComPtr<ID2D1TransformedGeometry> moved;
            if (!g || FAILED(factory->CreateTransformedGeometry(g.Get(), m, &moved))) continue;
            parts.push_back(moved);
            raw.push_back(moved.Get());
        }
        if (raw.empty()) return nullptr;
        if (raw.size() == 1) return parts[0];
        // Several shapes become the figures of one path: fills of geometry groups draw nothing on
        // some Direct2D implementations, while a path fills wherever shapes fill.
        ComPtr<ID2D1PathGeometry> merged;
        ComPtr<ID2D1GeometrySink> sink;
        if (FAILED(factory->CreatePathGeometry(&merged)) || FAILED(merged->Open(&sink))) return nullptr;
        sink->SetFillMode(D2D1_FILL_MODE_WINDING);
        for (ID2D1Geometry* part : raw)
            if (FAILED(part->Simplify(D2D1_GEOMETRY_SIMPLIFICATION_OPTION_CUBICS_AND_LINES, nullptr,
                                      D2D1_DEFAULT_FLATTENING_TOLERANCE, sink.Get())))
                return nullptr;
        if (FAILED(sink->Close())) return nullptr;
        return merged;
    }

    // The pixel rectangle of a clip path that is one plain rectangle kept axis-aligned, if it is one.
    bool axisAlignedClip(const Element& clip, const State& s, D2D1_RECT_F& out) const {
        if (clip.children.size() != 1 || clip.children[0].name != L"rect") return false;
        if (trim(attribute(clip, L"clipPathUnits")) == L"objectBoundingBox") return false;
        const Element& r = clip.children[0];
        if (hasAttribute(r, L"rx") || hasAttribute(r, L"ry")) return false;
        const D2D1::Matrix3x2F m = D2D1::Matrix3x2F::ReinterpretBaseType(&r.transform)[0] *
                                   D2D1::Matrix3x2F::ReinterpretBaseType(&clip.transform)[0] * s.transform;
        if (m._12 != 0 || m._21 != 0) return false;
        const float x = length(attribute(r, L"x"), width_), y = length(attribute(r, L"y"), height_);
        const float w = length(attribute(r, L"width"), width_), h = length(attribute(r, L"height"), height_);
        const D2D1_POINT_2F a = m.TransformPoint({x, y}), b = m.TransformPoint({x + w, y + h});
        out = {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmax(a.x, b.x), std::fmax(a.y, b.y)};
        return w > 0 && h > 0;
    }

    // The element as drawElement draws it, its state already inherited, without clip and group opacity.
    void drawContent(ID2D1RenderTarget* target, const Element& e, const State& s, int depth) {
        if (isShape(e.name)) drawShape(target, e, s);
        else if (e.name == L"use") drawUse(target, e, s, depth);
        else if (e.name == L"image") drawImage(target, e, s);
        else if (e.name == L"svg" || e.name == L"g" || e.name == L"a" || e.name == L"switch")
            for (const auto& child : e.children) drawElement(target, child, s, depth);
        // defs, symbol, clipPath, gradients, style and the rest draw nothing in place.
    }

    const SvgRenderer& doc_;
    float width_, height_, diagonal_;
    D2D1_SIZE_F viewport_;  // in pixels
    mutable SvgGradient::RadialPictures radialPictures_;  // made once per gradient and size
};

}  // namespace

void SvgRenderer::draw(ID2D1DeviceContext* context, float viewportWidth, float viewportHeight,
                       const D2D1_MATRIX_3X2_F& placement) const {
    // The viewBox fills the viewport as the root's preserveAspectRatio says (by default,
    // proportions kept and centred).
    D2D1::Matrix3x2F view = D2D1::Matrix3x2F::Identity();
    float referenceWidth = viewportWidth, referenceHeight = viewportHeight;
    if (hasViewBox) {
        const float w = width > 0 ? width : viewportWidth, h = height > 0 ? height : viewportHeight;
        view = SvgImage::fit(viewBox, {0, 0, w, h}, SvgImage::parseAspectRatio(attribute(root, L"preserveAspectRatio")));
        referenceWidth = viewBox.right - viewBox.left, referenceHeight = viewBox.bottom - viewBox.top;
    }
    State state;
    D2D1_MATRIX_3X2_F moved = placement;
    state.transform = view * D2D1::Matrix3x2F::ReinterpretBaseType(&moved)[0];
    Drawer(*this, referenceWidth, referenceHeight, {viewportWidth, viewportHeight}).drawElement(context, root, state, 0);
    context->SetTransform(D2D1::Matrix3x2F::Identity());
}

}  // namespace Media
