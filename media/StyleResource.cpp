/*
 * Builds Direct2D stroke styles, GDI fonts and brushes from a fixed table and from the settings.
 * Stroke styles are set up as generators that reach for the Direct2D factory only when they run,
 * whereas both fonts are created in the constructor and deleted in the destructor. Brush calls
 * given a key look up its text in the colour settings, parse one colour or a comma-separated list,
 * and end in the overload that takes finished colours. Failures leave as exceptions, so the
 * setting service must exist before a key is used.
 */
#include "media/StyleResource.h"

#include <algorithm>
#include <vector>

#include "core/Exception.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "media/Direct2DService.h"
#include "media/TextFormat.h"

namespace Resource {
namespace {

struct StrokeRow {
    D2D1_CAP_STYLE cap;
    D2D1_LINE_JOIN join;
    float miterLimit;
    D2D1_DASH_STYLE dash;
    const char* place;
};

// The row order must match StrokeStyleList::Position, because the constructor pairs rows and
// styles by index alone.
constexpr StrokeRow kStrokeRows[4] = {
    {D2D1_CAP_STYLE_FLAT, D2D1_LINE_JOIN_MITER, 10, D2D1_DASH_STYLE_CUSTOM, "Resource::StrokeStyleList::dotted"},
    {D2D1_CAP_STYLE_FLAT, D2D1_LINE_JOIN_MITER, 10, D2D1_DASH_STYLE_DASH, "Resource::StrokeStyleList::dashed"},
    {D2D1_CAP_STYLE_ROUND, D2D1_LINE_JOIN_ROUND, 1, D2D1_DASH_STYLE_SOLID, "Resource::StrokeStyleList::round"},
    {D2D1_CAP_STYLE_FLAT, D2D1_LINE_JOIN_BEVEL, 1, D2D1_DASH_STYLE_SOLID, "Resource::StrokeStyleList::bevel"},
};

D2D1_COLOR_F toColor(const System::RGBA& c) { return {c.r, c.g, c.b, c.a}; }

const System::IniFile::VALUE& colorValue(const char* key) {
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    if (!settings) throw System::makeException("Resource::ColorBrush::create", "setting service not created.");
    return settings->color().getOrCreateValue(key);
}

std::vector<D2D1_COLOR_F> colorList(const char* key) {
    std::vector<D2D1_COLOR_F> colors;
    for (const auto& part : colorValue(key).split(",")) colors.push_back(toColor(part.toRGBA()));
    return colors;
}

HFONT createGdiFont(const FontStyle& style, int weight) {
    // A negative height asks GDI for character height rather than cell height; the cast drops
    // fractions, so a size of 12.9 requests -12.
    HFONT font = CreateFontW(-int(style.size), 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, style.family.c_str());
    if (!font) throw System::makeLastErrorException("CreateFont", "Resource::GdiFontList::GdiFontList");
    return font;
}

}  // namespace

StrokeStyleList::StrokeStyleList() {
    for (size_t i = 0; i < styles.size(); ++i) {
        // The row is captured by value, so the generator doesn't depend on the loop index after
        // the constructor returns.
        styles[i].generator = [row = kStrokeRows[i]](ID2D1StrokeStyle** out) {
            static const float dashes[2] = {3, 3};
            bool custom = row.dash == D2D1_DASH_STYLE_CUSTOM;
            D2D1_STROKE_STYLE_PROPERTIES properties{row.cap, row.cap, row.cap, row.join, row.miterLimit, row.dash, 0};
            // Direct2D accepts a dash array only with the custom style, so the other rows must
            // pass null and a count of 0.
            System::checkHResult(Media::Direct2DService::Get().factory()->CreateStrokeStyle(
                                     properties, custom ? dashes : nullptr, custom ? 2 : 0, out),
                                 "Direct2DService::Get().factory->CreateStrokeStyle", row.place);
        };
    }
}

GdiFontList::GdiFontList() {
    normal = createGdiFont(FontStyle::read("Control"), FW_NORMAL);
    try {
        bold = createGdiFont(FontStyle::read("Control"), FW_BOLD);
    } catch (...) {
        // The destructor doesn't run for an object whose constructor throws, so the first font has
        // to be freed here.
        DeleteObject(normal);
        throw;
    }
}

GdiFontList::~GdiFontList() {
    DeleteObject(bold);
    DeleteObject(normal);
}

ID2D1SolidColorBrush* ColorBrush::create(ID2D1RenderTarget* target, const D2D1_COLOR_F& color) {
    ID2D1SolidColorBrush* brush = nullptr;
    System::checkHResult(target->CreateSolidColorBrush(&color, nullptr, &brush), "target->CreateSolidColorBrush",
                         "Resource::ColorBrush::create");
    return brush;
}

ID2D1SolidColorBrush* ColorBrush::create(ID2D1RenderTarget* target, const char* key) {
    return create(target, toColor(colorValue(key).toRGBA()));
}

ID2D1SolidColorBrush* ColorBrush::create(ID2D1RenderTarget* target, const char* key, size_t index) {
    auto colors = colorList(key);
    // An index past the end takes the last colour: with three colours, index 5 gives position 2.
    return create(target, colors[std::min(index, colors.size() - 1)]);
}

ID2D1LinearGradientBrush* GradientBrush::create(ID2D1RenderTarget* target, const D2D1_COLOR_F& first,
                                                const D2D1_COLOR_F& second) {
    const D2D1_GRADIENT_STOP stops[2] = {{0, first}, {1, second}};
    ID2D1GradientStopCollection* collection = nullptr;
    System::checkHResult(target->CreateGradientStopCollection(stops, 2, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP, &collection),
                         "target->CreateGradientStopCollection", "Resource::GradientBrush::create");
    ID2D1LinearGradientBrush* brush = nullptr;
    const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES points{{0, 0}, {0, 0}};
    HRESULT hr = target->CreateLinearGradientBrush(&points, nullptr, collection, &brush);
    // The brush keeps its own reference to the stops. Releasing ours before the check means a
    // failed call doesn't leak the collection when it throws.
    collection->Release();
    System::checkHResult(hr, "target->CreateLinearGradientBrush", "Resource::GradientBrush::create");
    return brush;
}

ID2D1LinearGradientBrush* GradientBrush::createFromStyle(ID2D1RenderTarget* target, const char* key) {
    auto colors = colorList(key);
    // A key with a single colour yields the same colour at both stops.
    return create(target, colors.front(), colors.back());
}

ID2D1LinearGradientBrush* GradientBrush::createFromStyleAlpha(ID2D1RenderTarget* target, const char* key, float factor) {
    D2D1_COLOR_F last = colorList(key).back();
    D2D1_COLOR_F faded = last;
    // Only alpha is scaled: 0.8 with a factor of 0.5 starts at 0.4 and runs to 0.8.
    faded.a *= factor;
    return create(target, faded, last);
}

}  // namespace Resource
