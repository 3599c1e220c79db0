#include "media/SvgRenderer.h"

#include <shlwapi.h>
#include <windows.h>
#include <wrl/client.h>
#include <xmllite.h>

#include <cmath>
#include <cwchar>
#include <cwctype>

#include "core/Exception.h"
#include "core/Log.h"
#include "media/ArcPath.h"
#include "media/Direct2DService.h"

using Microsoft::WRL::ComPtr;

namespace Media {
namespace {

constexpr const char* kPlace = "Media::SvgRenderer::SvgRenderer";
constexpr double kPi = 3.141592653589793;

// CreateXmlReader from xmllite.dll, looked up once.
HRESULT createXmlReader(IXmlReader** reader) {
    using Create = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);
    static const Create create = [] {
        HMODULE module = LoadLibraryW(L"xmllite.dll");
        return module ? reinterpret_cast<Create>(reinterpret_cast<void*>(GetProcAddress(module, "CreateXmlReader")))
                      : Create(nullptr);
    }();
    if (!create) return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    return create(__uuidof(IXmlReader), reinterpret_cast<void**>(reader), nullptr);
}

// Numbers of an attribute text: separated by blanks or commas, exponents allowed.
// Coordinates of shapes beyond this are not read (the shape or path ends there), and shapes that
// reach past it once transformed are left out: Direct2D's tessellation of a radius of 1e38 never ends.
constexpr float kMaxExtent = 1e6f;

class NumberReader {
public:
    // A bound stops the reading at the first number beyond it.
    explicit NumberReader(std::wstring text, float bound = HUGE_VALF)
        : text_(std::move(text)), p_(text_.c_str()), bound_(bound) {}
    NumberReader(const NumberReader&) = delete;
    NumberReader& operator=(const NumberReader&) = delete;
    bool next(float& value) {
        skip();
        if (!*p_) return false;
        wchar_t* end = nullptr;
        const double v = std::wcstod(p_, &end);
        if (end == p_ || !(std::fabs(v) <= bound_)) return false;
        p_ = end;
        value = float(v);
        return true;
    }
    // A flag of an arc: one digit, possibly without separator.
    bool flag(bool& value) {
        skip();
        if (*p_ != L'0' && *p_ != L'1') return false;
        value = *p_++ == L'1';
        return true;
    }
    void skip() {
        while (*p_ && (std::iswspace(*p_) || *p_ == L',')) ++p_;
    }
    const wchar_t* position() const { return p_; }
    void advance() { ++p_; }

private:
    std::wstring text_;
    const wchar_t* p_;
    float bound_;
};

float number(const std::wstring& text, float fallback = 0) {
    NumberReader reader(text);
    float value = fallback;
    return reader.next(value) ? value : fallback;
}

std::wstring lower(std::wstring text) {
    for (auto& c : text) c = wchar_t(std::towlower(c));
    return text;
}

std::wstring trim(const std::wstring& text) {
    size_t first = text.find_first_not_of(L" \t\r\n"), last = text.find_last_not_of(L" \t\r\n");
    return first == std::wstring::npos ? std::wstring() : text.substr(first, last - first + 1);
}

SvgRenderer::Paint parsePaint(const std::wstring& raw) {
    SvgRenderer::Paint paint;
    const std::wstring text = lower(trim(raw));
    auto rgb = [&](uint32_t v) {
        paint.type = SvgRenderer::Paint::kColor;
        paint.color = {float((v >> 16) & 255) / 255, float((v >> 8) & 255) / 255, float(v & 255) / 255, 1};
    };
    if (text == L"none") {
        paint.type = SvgRenderer::Paint::kNone;
    } else if (text.size() == 4 && text[0] == L'#') {
        const uint32_t v = uint32_t(std::wcstoul(text.c_str() + 1, nullptr, 16));
        rgb(((v >> 8) & 15) * 0x110000 + ((v >> 4) & 15) * 0x1100 + (v & 15) * 0x11);
    } else if (text.size() == 7 && text[0] == L'#') {
        rgb(uint32_t(std::wcstoul(text.c_str() + 1, nullptr, 16)));
    } else if (text.rfind(L"rgb(", 0) == 0) {
        NumberReader reader(text.substr(4));
        float c[3] = {};
        for (auto& v : c) reader.next(v);
        const bool percent = text.find(L'%') != std::wstring::npos;
        const float scale = percent ? 100.0f : 255.0f;
        paint.type = SvgRenderer::Paint::kColor;
        paint.color = {std::fmin(c[0] / scale, 1), std::fmin(c[1] / scale, 1), std::fmin(c[2] / scale, 1), 1};
    } else {
        static const std::pair<const wchar_t*, uint32_t> named[] = {
            {L"black", 0x000000}, {L"white", 0xFFFFFF}, {L"red", 0xFF0000},    {L"lime", 0x00FF00},
            {L"green", 0x008000}, {L"blue", 0x0000FF},  {L"yellow", 0xFFFF00}, {L"cyan", 0x00FFFF},
            {L"aqua", 0x00FFFF},  {L"magenta", 0xFF00FF}, {L"fuchsia", 0xFF00FF}, {L"gray", 0x808080},
            {L"grey", 0x808080},  {L"orange", 0xFFA500}, {L"purple", 0x800080}, {L"silver", 0xC0C0C0},
            {L"maroon", 0x800000}, {L"navy", 0x000080}, {L"olive", 0x808000},  {L"teal", 0x008080}};
        for (const auto& [name, value] : named)
            if (text == name) rgb(value);
        if (paint.type == SvgRenderer::Paint::kUnset && !text.empty()) paint.type = SvgRenderer::Paint::kOther;
    }
    return paint;
}

// A transform list; "A B" applies B first.
D2D1_MATRIX_3X2_F parseTransform(const std::wstring& text) {
    D2D1::Matrix3x2F total = D2D1::Matrix3x2F::Identity();
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find(L'(', at), close = text.find(L')', open == std::wstring::npos ? at : open);
        if (open == std::wstring::npos || close == std::wstring::npos) break;
        const std::wstring name = trim(text.substr(at, open - at));
        const std::wstring cleaned = name.substr(name.find_first_not_of(L", ") == std::wstring::npos ? 0 : name.find_first_not_of(L", "));
        NumberReader reader(text.substr(open + 1, close - open - 1));
        float v[6] = {};
        int count = 0;
        while (count < 6 && reader.next(v[count])) ++count;
        D2D1::Matrix3x2F m = D2D1::Matrix3x2F::Identity();
        if (cleaned == L"matrix" && count == 6) m = D2D1::Matrix3x2F(v[0], v[1], v[2], v[3], v[4], v[5]);
        else if (cleaned == L"translate") m = D2D1::Matrix3x2F::Translation(v[0], count > 1 ? v[1] : 0);
        else if (cleaned == L"scale") m = D2D1::Matrix3x2F::Scale(v[0], count > 1 ? v[1] : v[0]);
        else if (cleaned == L"rotate") m = D2D1::Matrix3x2F::Rotation(v[0], D2D1::Point2F(v[1], v[2]));
        else if (cleaned == L"skewX") m = D2D1::Matrix3x2F::Skew(v[0], 0);
        else if (cleaned == L"skewY") m = D2D1::Matrix3x2F::Skew(0, v[0]);
        total = m * total;  // row vectors: the later item applies first
        at = close + 1;
    }
    return total;
}

void applyProperty(SvgRenderer::Element& e, const std::wstring& name, const std::wstring& value) {
    if (name == L"fill") e.fill = parsePaint(value);
    else if (name == L"stroke") e.stroke = parsePaint(value);
    else if (name == L"stroke-width") e.strokeWidth = number(value, 1);
    else if (name == L"fill-opacity") e.fillOpacity = number(value, 1);
    else if (name == L"stroke-opacity") e.strokeOpacity = number(value, 1);
    else if (name == L"opacity") e.opacity = number(value, 1);
}

// "name: value; ..." of a style attribute.
void applyStyle(SvgRenderer::Element& e, const std::wstring& style) {
    size_t at = 0;
    while (at < style.size()) {
        size_t end = style.find(L';', at);
        if (end == std::wstring::npos) end = style.size();
        const std::wstring item = style.substr(at, end - at);
        if (const size_t colon = item.find(L':'); colon != std::wstring::npos)
            applyProperty(e, trim(item.substr(0, colon)), trim(item.substr(colon + 1)));
        at = end + 1;
    }
}

bool isShape(const std::wstring& name) {
    return name == L"path" || name == L"rect" || name == L"circle" || name == L"ellipse" || name == L"line" ||
           name == L"polyline" || name == L"polygon";
}

// Elements whose content is never drawn in place.
bool isSkipped(const std::wstring& name) {
    return name == L"defs" || name == L"symbol" || name == L"clipPath" || name == L"mask" || name == L"pattern" ||
           name == L"style" || name == L"script" || name == L"title" || name == L"desc" || name == L"metadata";
}

std::wstring attribute(const SvgRenderer::Element& e, const wchar_t* name) {
    for (const auto& [key, value] : e.geometry)
        if (key == name) return value;
    return {};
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
        if (std::iswalpha(c)) {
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
                sink->AddBezier(b);
                lastControl = b.point2;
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

// The shape's geometry in its own coordinates, or none for a shape that draws nothing.
ComPtr<ID2D1Geometry> createGeometry(const SvgRenderer::Element& e) {
    ID2D1Factory1* factory = Direct2DService::Get().factory();
    bool outOfRange = false;
    auto value = [&](const wchar_t* name) {
        const float v = number(attribute(e, name));
        if (!(std::fabs(v) <= kMaxExtent)) outOfRange = true;
        return v;
    };
    ComPtr<ID2D1Geometry> geometry;
    if (e.name == L"rect") {
        const float w = value(L"width"), h = value(L"height");
        const D2D1_RECT_F rect{value(L"x"), value(L"y"), value(L"x") + w, value(L"y") + h};
        float rx = value(L"rx"), ry = value(L"ry");
        if (w <= 0 || h <= 0 || outOfRange) return nullptr;
        if (rx <= 0) rx = ry;
        if (ry <= 0) ry = rx;
        ComPtr<ID2D1RectangleGeometry> plain;
        ComPtr<ID2D1RoundedRectangleGeometry> rounded;
        if (rx > 0 && SUCCEEDED(factory->CreateRoundedRectangleGeometry(
                          D2D1::RoundedRect(rect, std::fmin(rx, w / 2), std::fmin(ry, h / 2)), &rounded)))
            geometry = rounded;
        else if (SUCCEEDED(factory->CreateRectangleGeometry(rect, &plain)))
            geometry = plain;
        return geometry;
    }
    if (e.name == L"circle" || e.name == L"ellipse") {
        const float rx = e.name == L"circle" ? value(L"r") : value(L"rx");
        const float ry = e.name == L"circle" ? rx : value(L"ry");
        const float cx = value(L"cx"), cy = value(L"cy");
        if (rx <= 0 || ry <= 0 || outOfRange) return nullptr;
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
    const D2D1_POINT_2F from{value(L"x1"), value(L"y1")}, to{value(L"x2"), value(L"y2")};
    if (e.name == L"line" && outOfRange) return nullptr;
    ComPtr<ID2D1PathGeometry> path;
    ComPtr<ID2D1GeometrySink> sink;
    if (FAILED(factory->CreatePathGeometry(&path)) || FAILED(path->Open(&sink))) return nullptr;
    if (e.name == L"path") {
        writePathData(sink.Get(), attribute(e, L"d"));
    } else if (e.name == L"line") {
        sink->BeginFigure(from, D2D1_FIGURE_BEGIN_HOLLOW);
        sink->AddLine(to);
        sink->EndFigure(D2D1_FIGURE_END_OPEN);
    } else {  // polyline, polygon
        NumberReader r(attribute(e, L"points"), kMaxExtent);
        float x, y;
        bool first = true;
        while (r.next(x) && r.next(y)) {
            if (first) sink->BeginFigure({x, y}, D2D1_FIGURE_BEGIN_FILLED); else sink->AddLine({x, y});
            first = false;
        }
        if (!first) sink->EndFigure(e.name == L"polygon" ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN);
    }
    if (FAILED(sink->Close())) return nullptr;
    return path;
}

bool withinDrawableRange(ID2D1Geometry* geometry, const D2D1::Matrix3x2F& transform, float strokeWidth) {
    D2D1_RECT_F b{};
    if (FAILED(geometry->GetBounds(transform, &b))) return true;  // the drawing decides
    // Bounds that are not finite say nothing (an empty geometry, Wine's bounds of a hollow line).
    const float reach = kMaxExtent + std::fabs(strokeWidth);
    auto reachable = [reach](float v) { return !std::isfinite(v) || std::fabs(v) <= reach; };
    const bool inside = reachable(b.left) && reachable(b.top) && reachable(b.right) && reachable(b.bottom);
    if (!inside)
        System::Log::warn("Media::SvgRenderer::draw", "shape left out: it reaches past %g pixels (%g,%g)-(%g,%g)",
                          double(kMaxExtent), double(b.left), double(b.top), double(b.right), double(b.bottom));
    return inside;
}

struct Inherited {
    SvgRenderer::Paint fill{SvgRenderer::Paint::kColor, {0, 0, 0, 1}};
    SvgRenderer::Paint stroke{SvgRenderer::Paint::kNone, {}};
    float strokeWidth = 1, fillOpacity = 1, strokeOpacity = 1, opacity = 1;
    D2D1::Matrix3x2F transform = D2D1::Matrix3x2F::Identity();
};

void drawElement(ID2D1DeviceContext* context, const SvgRenderer::Element& e, Inherited state) {
    if (e.fill.type != SvgRenderer::Paint::kUnset) state.fill = e.fill;
    if (e.stroke.type != SvgRenderer::Paint::kUnset) state.stroke = e.stroke;
    if (e.strokeWidth >= 0) state.strokeWidth = e.strokeWidth;
    if (e.fillOpacity >= 0) state.fillOpacity = e.fillOpacity;
    if (e.strokeOpacity >= 0) state.strokeOpacity = e.strokeOpacity;
    state.opacity *= e.opacity;
    state.transform = D2D1::Matrix3x2F::ReinterpretBaseType(&e.transform)[0] * state.transform;
    if (isShape(e.name)) {
        auto geometry = createGeometry(e);
        if (!geometry) return;
        // Lines are left to their bounded end points: Wine's bounds of a hollow figure are not usable.
        if (e.name != L"line" && !withinDrawableRange(geometry.Get(), state.transform, state.strokeWidth)) return;
        context->SetTransform(state.transform);
        auto paintWith = [&](const SvgRenderer::Paint& paint, float opacity, auto&& draw) {
            if (paint.type != SvgRenderer::Paint::kColor || opacity <= 0) return;
            D2D1_COLOR_F c = paint.color;
            c.a *= opacity;
            ComPtr<ID2D1SolidColorBrush> brush;
            if (SUCCEEDED(context->CreateSolidColorBrush(c, &brush))) draw(brush.Get());
        };
        if (e.name != L"line")
            paintWith(state.fill, state.fillOpacity * state.opacity,
                      [&](ID2D1Brush* brush) { context->FillGeometry(geometry.Get(), brush, nullptr); });
        if (state.strokeWidth > 0)
            paintWith(state.stroke, state.strokeOpacity * state.opacity, [&](ID2D1Brush* brush) {
                context->DrawGeometry(geometry.Get(), brush, state.strokeWidth, nullptr);
            });
        return;
    }
    for (const auto& child : e.children) drawElement(context, child, state);
}

bool checkMonochrome(const SvgRenderer::Element& e, D2D1_COLOR_F& running) {
    if (e.fill.type == SvgRenderer::Paint::kColor) {
        const auto& c = e.fill.color;
        if (!(c.r == running.r && c.g == running.g && c.b == running.b)) {
            if (running.a > 0) return false;
            running = c;
        }
    }
    for (const auto& child : e.children)
        if (!checkMonochrome(child, running)) return false;
    return true;
}

void recolor(SvgRenderer::Element& e, D2D1_COLOR_F color) {
    if (e.fill.type == SvgRenderer::Paint::kColor) {
        color.a = e.fill.color.a;
        e.fill.color = color;
    }
    for (auto& child : e.children) recolor(child, color);
}

}  // namespace

SvgRenderer::SvgRenderer(const std::wstring& path) {
    ComPtr<IStream> stream;
    System::checkHResult(SHCreateStreamOnFileEx(path.c_str(), STGM_READ, FILE_ATTRIBUTE_NORMAL, FALSE, nullptr, &stream),
                         "SHCreateStreamOnFileEx", kPlace);
    ComPtr<IXmlReader> reader;
    System::checkHResult(createXmlReader(&reader), "CreateXmlReader", kPlace);
    System::checkHResult(reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit),
                         "reader->SetProperty", kPlace);
    System::checkHResult(reader->SetProperty(XmlReaderProperty_MaxElementDepth, kMaxDepth), "reader->SetProperty", kPlace);
    System::checkHResult(reader->SetInput(stream.Get()), "reader->SetInput", kPlace);

    std::vector<Element*> open;  // the elements whose end has not been read
    int elements = 0, skipping = 0;
    bool haveRoot = false;
    XmlNodeType type;
    HRESULT hr;
    while ((hr = reader->Read(&type)) == S_OK) {
        if (type == XmlNodeType_EndElement) {
            if (skipping) --skipping;
            else if (!open.empty()) open.pop_back();
            continue;
        }
        if (type != XmlNodeType_Element) continue;
        if (++elements > kMaxElements) throw System::makeException(kPlace, "too many svg elements");
        const WCHAR* localName = nullptr;
        reader->GetLocalName(&localName, nullptr);
        const bool empty = reader->IsEmptyElement() != FALSE;
        if (skipping || (haveRoot && isSkipped(localName))) {
            if (!empty) ++skipping;
            continue;
        }
        Element* element;
        if (!haveRoot) {
            if (std::wcscmp(localName, L"svg") != 0) throw System::makeException(kPlace, "not an svg document");
            haveRoot = true;
            element = &root;
        } else {
            if (open.empty()) continue;
            element = &open.back()->children.emplace_back();
        }
        element->name = localName;
        std::wstring style;
        for (HRESULT a = reader->MoveToFirstAttribute(); a == S_OK; a = reader->MoveToNextAttribute()) {
            const WCHAR *name = nullptr, *value = nullptr;
            reader->GetLocalName(&name, nullptr);
            reader->GetValue(&value, nullptr);
            const std::wstring key = name, text = value;
            if (key == L"style") style = text;
            else if (key == L"transform") element->transform = parseTransform(text);
            else if (key == L"fill" || key == L"stroke" || key.find(L"opacity") != std::wstring::npos || key == L"stroke-width")
                applyProperty(*element, key, text);
            else element->geometry.emplace_back(key, text);
        }
        reader->MoveToElement();
        applyStyle(*element, style);
        if (!empty) open.push_back(element);
    }
    if (FAILED(hr)) throw System::makeHResultException("reader->Read", kPlace, hr);
    if (!haveRoot) throw System::makeException(kPlace, "not an svg document");

    width = number(attribute(root, L"width"));
    height = number(attribute(root, L"height"));
    hasSize = !attribute(root, L"width").empty() || !attribute(root, L"height").empty();
    NumberReader box(attribute(root, L"viewBox"));
    float v[4];
    hasViewBox = box.next(v[0]) && box.next(v[1]) && box.next(v[2]) && box.next(v[3]) && v[2] > 0 && v[3] > 0;
    if (hasViewBox) viewBox = {v[0], v[1], v[0] + v[2], v[1] + v[3]};

    D2D1_COLOR_F running{0, 0, 0, 0};
    monochrome = checkMonochrome(root, running);
    if (running.a == 0) root.fill = {Paint::kColor, {1, 1, 1, 1}};
}

void SvgRenderer::setColor(const D2D1_COLOR_F& color) { recolor(root, color); }

void SvgRenderer::setSize(float w, float h) { width = w, height = h; }

void SvgRenderer::draw(ID2D1DeviceContext* context, float viewportWidth, float viewportHeight) const {
    // The viewBox fills the viewport, proportions kept and centred.
    D2D1::Matrix3x2F view = D2D1::Matrix3x2F::Identity();
    if (hasViewBox) {
        const float boxWidth = viewBox.right - viewBox.left, boxHeight = viewBox.bottom - viewBox.top;
        const float w = width > 0 ? width : viewportWidth, h = height > 0 ? height : viewportHeight;
        const float s = std::fmin(w / boxWidth, h / boxHeight);
        view = D2D1::Matrix3x2F::Translation(-viewBox.left, -viewBox.top) * D2D1::Matrix3x2F::Scale(s, s) *
               D2D1::Matrix3x2F::Translation((w - boxWidth * s) / 2, (h - boxHeight * s) / 2);
    }
    Inherited state;
    state.transform = view;
    drawElement(context, root, state);
    context->SetTransform(D2D1::Matrix3x2F::Identity());
}

}  // namespace Media
