/*
 * Makes brushes on demand from the colours of the style configuration. kSpecs fixes which key and
 * kind each index stands for; brush finds the index, reads the key's colours through styleColors
 * and stores the new brush, so later calls return the same one. With no brush stored and no target
 * it returns null. A bad colour or a failed Direct2D call throws before anything is stored, so the
 * entry stays empty and the next call tries again.
 */
#include "window/StyleBrushList.h"

#include <string>

#include "core/Exception.h"
#include "core/IniFile.h"
#include "core/SettingService.h"
#include "core/Singleton.h"

namespace Window {
namespace {

using Kind = StyleBrushList::Kind;
using Microsoft::WRL::ComPtr;

// The position is the index that brush(size_t) takes, so inserting an entry shifts those after it.
// A key may stand more than once, and its order of appearance is its variant: "Border" is solid as
// variant 0 (index 6) and drawn at half alpha as variant 1 (index 9).
constexpr std::array<StyleBrushList::Spec, StyleBrushList::kCount> kSpecs{{
    {"Background", Kind::Solid}, {"WindowBorder", Kind::Solid}, {"WindowSeparator", Kind::Solid},
    {"Grouping", Kind::Solid}, {"GroupingHover", Kind::Solid}, {"GroupingSelect", Kind::Solid},
    {"Border", Kind::Solid}, {"BorderFocus", Kind::Solid}, {"BorderSelect", Kind::Solid}, {"Border", Kind::Half},
    {"Footer", Kind::Solid}, {"FooterProgress", Kind::First}, {"FooterProgress", Kind::Second},
    {"TitleHeader", Kind::Solid}, {"Text", Kind::Solid}, {"TextDisable", Kind::Solid}, {"TextSelect", Kind::Solid},
    {"ButtonBody", Kind::Solid}, {"ButtonBodyHover", Kind::Solid}, {"ButtonBodyPress", Kind::Solid},
    {"ButtonBodyDisable", Kind::Solid}, {"ButtonBodySelect", Kind::Solid}, {"SliderCursor", Kind::Solid},
    {"TrackBarRange", Kind::Solid}, {"ZoomGauge", Kind::Solid}, {"ZoomGaugeHover", Kind::Solid},
    {"ZoomGaugeOff", Kind::Solid}, {"ZoomGaugeOffHover", Kind::Solid}, {"Layer", Kind::Solid},
    {"LayerHeader", Kind::Solid}, {"LayerHover", Kind::Solid}, {"LayerDisable", Kind::Solid},
    {"LayerSelect", Kind::Solid}, {"LayerRange", Kind::Solid}, {"LayerRangeFrame", Kind::Solid},
    {"ObjectVideo", Kind::Gradient}, {"ObjectVideoSelect", Kind::Solid}, {"ObjectVideoFilter", Kind::Gradient},
    {"ObjectVideoFilterSelect", Kind::Solid}, {"ObjectVideoEffect", Kind::Gradient},
    {"ObjectVideoEffectSelect", Kind::Solid}, {"ObjectAudio", Kind::Gradient}, {"ObjectAudioSelect", Kind::Solid},
    {"ObjectAudioFilter", Kind::Gradient}, {"ObjectAudioFilterSelect", Kind::Solid},
    {"ObjectAudioEffect", Kind::Gradient}, {"ObjectAudioEffectSelect", Kind::Solid},
    {"ObjectControl", Kind::Gradient}, {"ObjectControlSelect", Kind::Solid}, {"ObjectAudio", Kind::Fade},
    {"ClippingObject", Kind::Fade}, {"ClippingObjectMask", Kind::Solid}, {"ObjectHover", Kind::Solid},
    {"ObjectSection", Kind::Solid}, {"ObjectWaveform", Kind::First}, {"ObjectWaveform", Kind::Second},
    {"FrameRangeSelect", Kind::Solid}, {"FrameRangeOutside", Kind::Solid}, {"FrameCursor", Kind::Solid},
    {"FrameCursorWide", Kind::Solid}, {"PlayerCursor", Kind::Solid}, {"GuideLine", Kind::Solid},
    {"GridLine", Kind::Solid}, {"Anchor", Kind::Solid}, {"AnchorLine", Kind::Solid}, {"AnchorIn", Kind::Solid},
    {"AnchorOut", Kind::Solid}, {"AnchorSelect", Kind::Solid}, {"AnchorHover", Kind::Solid},
    {"AnchorEdge", Kind::Solid}, {"HandleX", Kind::Solid}, {"HandleY", Kind::Solid}, {"HandleZ", Kind::Solid},
    {"HandleXHover", Kind::Solid}, {"HandleYHover", Kind::Solid}, {"HandleZHover", Kind::Solid},
    {"OutsideDisplay", Kind::Solid}, {"LevelMeterRed", Kind::First}, {"LevelMeterRed", Kind::Second},
    {"LevelMeterYellow", Kind::First}, {"LevelMeterYellow", Kind::Second}, {"LevelMeterGreen", Kind::First},
    {"LevelMeterGreen", Kind::Second},
}};

// The colours of a key's list; a missing key or an invalid colour throws the ini reader's error.
std::vector<System::RGBA> styleColors(const char* key) {
    // Used in place of the configuration while the setting service does not exist; static, because
    // value refers into it.
    static System::IniFile empty;
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    System::IniFile& style = settings ? settings->styleConfig() : empty;
    const System::IniFile::VALUE& value = style.getOrCreateValue("Color", key);
    std::vector<System::RGBA> colors;
    for (const auto& part : value.split(",")) colors.push_back(part.toRGBA());
    // If the split yields no part, the whole value is converted, so the list returned has at least
    // one colour; brush relies on that for colors[0], front and back.
    if (colors.empty()) colors.push_back(value.toRGBA());
    return colors;
}

// Only the alpha is scaled: the factor 0.5 turns alpha 0.8 into 0.4 and leaves red, green and blue
// as they are.
D2D1_COLOR_F toColor(const System::RGBA& c, float alphaFactor = 1.0f) { return {c.r, c.g, c.b, c.a * alphaFactor}; }

ComPtr<ID2D1Brush> solid(ID2D1RenderTarget* target, const D2D1_COLOR_F& color) {
    ComPtr<ID2D1SolidColorBrush> brush;
    HRESULT hr = target->CreateSolidColorBrush(color, &brush);
    if (FAILED(hr)) throw System::makeHResultException("target->CreateSolidColorBrush", "Resource::ColorBrush::create", hr);
    return brush;
}

ComPtr<ID2D1Brush> gradient(ID2D1RenderTarget* target, const D2D1_COLOR_F& from, const D2D1_COLOR_F& to) {
    D2D1_GRADIENT_STOP stops[2] = {{0.0f, from}, {1.0f, to}};
    ComPtr<ID2D1GradientStopCollection> collection;
    HRESULT hr = target->CreateGradientStopCollection(stops, 2, &collection);
    if (FAILED(hr))
        throw System::makeHResultException("target->CreateGradientStopCollection", "Resource::GradientBrush::create", hr);
    ComPtr<ID2D1LinearGradientBrush> brush;
    // Both axis points are (0, 0), so the brush carries no extent of its own: the start and end
    // points have to be set before painting for the two colours to spread.
    hr = target->CreateLinearGradientBrush(D2D1::LinearGradientBrushProperties({0, 0}, {0, 0}), collection.Get(), &brush);
    if (FAILED(hr))
        throw System::makeHResultException("target->CreateLinearGradientBrush", "Resource::GradientBrush::create", hr);
    return brush;
}

}  // namespace

const std::array<StyleBrushList::Spec, StyleBrushList::kCount>& StyleBrushList::specs() { return kSpecs; }

size_t StyleBrushList::indexOf(std::string_view key, int variant) {
    // variant counts down only on a matching key, because && skips the second test otherwise:
    // ("ObjectAudio", 1) passes the Gradient entry and returns the Fade one. Running out of
    // matches throws.
    for (size_t i = 0; i < kCount; ++i)
        if (key == kSpecs[i].key && variant-- == 0) return i;
    throw System::makeException("Window::StyleBrushList::indexOf", "style brush undefined.", std::string(key).c_str());
}

ID2D1Brush* StyleBrushList::brush(std::string_view key, int variant) { return brush(indexOf(key, variant)); }

ID2D1Brush* StyleBrushList::brush(size_t index) {
    // The pointer returned is borrowed: brushes_ keeps the reference.
    if (brushes_[index]) return brushes_[index].Get();
    if (!target_) return nullptr;
    const Spec& spec = kSpecs[index];
    std::vector<System::RGBA> colors = styleColors(spec.key);
    switch (spec.kind) {
    case Kind::Solid: brushes_[index] = solid(target_, toColor(colors[0])); break;
    case Kind::Half: brushes_[index] = solid(target_, toColor(colors[0], 0.5f)); break;
    case Kind::First: brushes_[index] = solid(target_, toColor(colors[0])); break;
    // With a single colour in the list, First and Second come out the same.
    case Kind::Second: brushes_[index] = solid(target_, toColor(colors[colors.size() > 1 ? 1 : 0])); break;
    // The first and last colours form the ramp; those between them are left out, and a single
    // colour gives a flat brush.
    case Kind::Gradient: brushes_[index] = gradient(target_, toColor(colors.front()), toColor(colors.back())); break;
    // Both ends have the same colour, with alpha running from 0 to its own value, so only the
    // opacity changes.
    case Kind::Fade: brushes_[index] = gradient(target_, toColor(colors.back(), 0.0f), toColor(colors.back())); break;
    }
    return brushes_[index].Get();
}

}  // namespace Window
