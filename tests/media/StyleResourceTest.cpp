// Text formats, stroke styles, GDI fonts and brushes made from style values.
#include "GpuFixture.h"

#include <atomic>
#include <functional>
#include <thread>

#include "core/SettingService.h"
#include "core/SettingValue.h"
#include "media/StyleResource.h"
#include "media/TextFormat.h"

using namespace Test;

namespace {

// Writes font and colour values straight into the settings service, builds the objects from them
// and reads their properties back through DirectWrite, Direct2D and GDI. The service is a
// singleton, so the keys outlive a test and use names of their own. Set a key before the first
// get() of a format that uses it, because the generator runs then and the result is kept.
void setFontKey(const char* key, const char* text) {
    System::Singleton<Setting::SettingService>::instance()->font().getOrCreateValue(key).text = text;
}
// Creates the key if it is absent, so the tests need no entry for it beforehand.
void setColorKey(const char* key, const char* text) {
    System::Singleton<Setting::SettingService>::instance()->color().getOrCreateValue(key).text = text;
}

// Returns the exception's message, or an empty string if nothing was thrown; a search for the
// expected text then fails, so a missing error fails the test too.
std::string errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// Compares with a tolerance because channels come from bytes: 0x33 is 51 / 255, which is 0.2 only
// up to rounding.
void expectColor(const D2D1_COLOR_F& actual, const D2D1_COLOR_F& expected) {
    EXPECT_NEAR(actual.r, expected.r, 1e-6);
    EXPECT_NEAR(actual.g, expected.g, 1e-6);
    EXPECT_NEAR(actual.b, expected.b, 1e-6);
    EXPECT_NEAR(actual.a, expected.a, 1e-6);
}

// The brush is borrowed, while the collection is a new reference that ComPtr releases. The count
// is asked first to size the array.
std::vector<D2D1_GRADIENT_STOP> stopsOf(ID2D1LinearGradientBrush* brush) {
    Microsoft::WRL::ComPtr<ID2D1GradientStopCollection> collection;
    brush->GetGradientStopCollection(&collection);
    std::vector<D2D1_GRADIENT_STOP> stops(collection->GetGradientStopCount());
    collection->GetGradientStops(stops.data(), uint32_t(stops.size()));
    return stops;
}

}  // namespace

TEST(StyleResource, TextFormatsFromFontKeys) {
    setFontKey("TestOnePart", "12");
    // Size comes first, then the family; the third part must not disturb either.
    setFontKey("TestThreeParts", "10,DejaVu Sans,extra");
    Resource::TextFormat one([](IDWriteTextFormat** out) { Resource::TextFormat::createFromStyle("TestOnePart", out); });
    EXPECT_FLOAT_EQ(one.get()->GetFontSize(), 12);
    EXPECT_EQ(one.getName(), Setting::defaultFontFamily.get());
    EXPECT_EQ(one.get()->GetWordWrapping(), DWRITE_WORD_WRAPPING_NO_WRAP);
    EXPECT_EQ(one.get(), one.get());  // made once

    Resource::TextFormat three([](IDWriteTextFormat** out) { Resource::TextFormat::createFromStyle("TestThreeParts", out); });
    EXPECT_FLOAT_EQ(three.get()->GetFontSize(), 10);
    EXPECT_EQ(three.getName(), L"DejaVu Sans");
    float height = three.getHeight();
    // A range, since the exact line height depends on the font that is actually found.
    EXPECT_GT(height, 10);
    EXPECT_LT(height, 20);
    EXPECT_EQ(three.getHeight(), height);
    EXPECT_EQ(three.getTrimmingSign(), three.getTrimmingSign());

    Resource::TextFormat missing([](IDWriteTextFormat** out) { Resource::TextFormat::createFromStyle("TestNoSuchKey", out); });
    // Tried twice: a failed creation must not count as done, so the second call has to throw as
    // well.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_NE(errorOf([&] { missing.get(); }).find("ini file parameter invalid format(float) or undefined."),
                  std::string::npos);
    EXPECT_EQ(missing.format.object, nullptr);
}

TEST(StyleResource, ServiceFormatsAndStrokeStyles) {
    auto& service = Resource::ResourceService::Get();
    auto& control = service.textFormatList[Resource::ResourceService::kControl];
    auto& small = service.textFormatList[Resource::ResourceService::kControlSmall];
    EXPECT_FLOAT_EQ(small.get()->GetFontSize(), control.get()->GetFontSize() * 0.8f);
    EXPECT_EQ(small.getName(), control.getName());

    // Expected properties in the order of strokeStyleList; the index links the two.
    struct Row {
        D2D1_CAP_STYLE cap;
        D2D1_LINE_JOIN join;
        float miter;
        D2D1_DASH_STYLE dash;
        uint32_t dashes;
    } rows[] = {
        {D2D1_CAP_STYLE_FLAT, D2D1_LINE_JOIN_MITER, 10, D2D1_DASH_STYLE_CUSTOM, 2},
        {D2D1_CAP_STYLE_FLAT, D2D1_LINE_JOIN_MITER, 10, D2D1_DASH_STYLE_DASH, 0},
        {D2D1_CAP_STYLE_ROUND, D2D1_LINE_JOIN_ROUND, 1, D2D1_DASH_STYLE_SOLID, 0},
        {D2D1_CAP_STYLE_FLAT, D2D1_LINE_JOIN_BEVEL, 1, D2D1_DASH_STYLE_SOLID, 0},
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ID2D1StrokeStyle* style = service.strokeStyleList.get(i);
        EXPECT_EQ(style, service.strokeStyleList.get(i));
        EXPECT_EQ(style->GetStartCap(), rows[i].cap);
        EXPECT_EQ(style->GetDashCap(), rows[i].cap);
        EXPECT_EQ(style->GetLineJoin(), rows[i].join);
        EXPECT_FLOAT_EQ(style->GetMiterLimit(), rows[i].miter);
        EXPECT_EQ(style->GetDashStyle(), rows[i].dash);
        // The dash count is compared just for the custom style, the one that brings its own dash
        // array.
        if (rows[i].dash == D2D1_DASH_STYLE_CUSTOM) EXPECT_EQ(style->GetDashesCount(), rows[i].dashes);
    }

    LOGFONTW normal{}, bold{};
    GetObjectW(service.gdiFontList.normal, sizeof normal, &normal);
    GetObjectW(service.gdiFontList.bold, sizeof bold, &bold);
    EXPECT_EQ(normal.lfWeight, 400);
    EXPECT_EQ(bold.lfWeight, 700);
    // A negative lfHeight asks GDI for character height instead of cell height.
    EXPECT_EQ(normal.lfHeight, -int(Resource::FontStyle::read("Control").size));
}

TEST(StyleResource, CreationFromManyThreadsMakesOneObject) {
    Media::ComResource<ID2D1StrokeStyle> entry;
    std::atomic<int> calls = 0;
    // Counts its runs, so that a second creation shows even if every thread got the same pointer.
    entry.generator = [&](ID2D1StrokeStyle** out) {
        ++calls;
        Sleep(20);  // widen the window two unguarded threads would both enter
        D2D1_STROKE_STYLE_PROPERTIES properties{};
        Media::Direct2DService::Get().factory()->CreateStrokeStyle(properties, nullptr, 0, out);
    };
    std::vector<std::thread> threads;
    // Sized up front so that each thread writes its own slot without a lock or reallocation; the
    // joins come before any reading.
    std::vector<ID2D1StrokeStyle*> got(4);
    for (int i = 0; i < 4; ++i) threads.emplace_back([&, i] { got[i] = entry.createResource(); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(calls, 1);
    for (auto* style : got) EXPECT_EQ(style, got[0]);
}

TEST(StyleResource, BrushesFromColourKeys) {
    Media::ResourceBuffer buffer(4, 4);
    // Kept in a local because the render target below is a plain pointer taken from it.
    auto surface = buffer.getSurface();
    ID2D1RenderTarget* target = surface.context;
    setColorKey("TestPair", "FF0000,00FF00");
    // Eight digits are red, green, blue, alpha: 33 66 99 cc gives 0.2, 0.4, 0.6, 0.8. Six digits
    // mean alpha 1.
    setColorKey("TestOne", "336699cc");

    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> brush;
    // Attach takes over the returned reference without adding one and releases the brush held
    // before. Index 5 is past the end of a two-colour list and yields the last entry, green.
    brush.Attach(Resource::ColorBrush::create(target, "TestPair", 5));
    expectColor(brush->GetColor(), {0, 1, 0, 1});
    brush.Attach(Resource::ColorBrush::create(target, "TestPair", 0));
    expectColor(brush->GetColor(), {1, 0, 0, 1});
    brush.Attach(Resource::ColorBrush::create(target, "TestOne"));
    expectColor(brush->GetColor(), {0.2f, 0.4f, 0.6f, 0.8f});
    EXPECT_NE(errorOf([&] { Resource::ColorBrush::create(target, "TestPair"); }).find("invalid format(RGB)"),
              std::string::npos);  // a list is no single colour

    Microsoft::WRL::ComPtr<ID2D1LinearGradientBrush> gradient;
    gradient.Attach(Resource::GradientBrush::createFromStyle(target, "TestOne"));
    auto stops = stopsOf(gradient.Get());
    // Stops the test here if the count is wrong, since the next line indexes both stops.
    ASSERT_EQ(stops.size(), 2u);
    expectColor(stops[0].color, stops[1].color);
    gradient.Attach(Resource::GradientBrush::createFromStyle(target, "TestPair"));
    stops = stopsOf(gradient.Get());
    expectColor(stops[0].color, {1, 0, 0, 1});
    expectColor(stops[1].color, {0, 1, 0, 1});
    // The alpha argument replaces that of the first stop only: the gradient runs from 0 to the
    // colour's own 0.8.
    gradient.Attach(Resource::GradientBrush::createFromStyleAlpha(target, "TestOne", 0));
    stops = stopsOf(gradient.Get());
    expectColor(stops[0].color, {0.2f, 0.4f, 0.6f, 0});
    expectColor(stops[1].color, {0.2f, 0.4f, 0.6f, 0.8f});
}
