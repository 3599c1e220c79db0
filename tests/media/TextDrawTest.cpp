// Text layout, control tags and glyph drawing with "Kelvra Box", a font fontTools builds before
// the run: every printable ASCII character is the box (100,0)-(500,600) of a 1000-unit em with
// advance 600, ascent 800 and descent 200, strike-through 50 thick at 300; U+E000 is a COLR glyph
// (red left half, blue right half). At size 100 a character is 60 wide and its ink fills
// x 10..50, y 20..80 of its 100-pixel line.
#include "GpuFixture.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <stdexcept>

#include "media/Direct2DService.h"
#include "media/FontManager.h"
#include "media/TextDraw.h"
#include "media/VerticalGlyphTable.h"

using namespace Test;

namespace {

constexpr float kTolerance = 2e-2f;  // Direct2D's coverage at exact pixel edges
const wchar_t kBox[] = L"Kelvra Box";

Media::TextDraw::Params boxParams(std::wstring text, float size = 100) {
    Media::TextDraw::Params p;
    p.text = std::move(text);
    p.family = kBox;
    p.size = size;
    return p;
}

std::unique_ptr<Media::TextDraw> measure(Media::TextDraw::Params p) {
    auto draw = std::make_unique<Media::TextDraw>(std::move(p));
    draw->layoutText(nullptr);
    return draw;
}

struct Drawn {
    uint32_t width = 0, height = 0;
    std::vector<Float4> pixels;
    const Float4& at(uint32_t x, uint32_t y) const { return pixels[y * width + x]; }
};

// Measures and draws the text the way the text object does.
Drawn render(Media::TextDraw::Params p) {
    auto draw = measure(std::move(p));
    Drawn out;
    out.width = uint32_t(std::ceil(draw->marginLeft + draw->extentX + draw->marginRight));
    out.height = uint32_t(std::ceil(draw->marginTop + draw->extentY + draw->marginBottom));
    if (!out.width || !out.height) return out;
    Media::ResourceBuffer buffer(out.width, out.height);
    buffer.clear(0, 0, 0, 0);
    draw->draw(buffer);
    out.pixels = readBack(buffer.texture.Get());
    return out;
}

// The characters a drawing pass draws at the text's time (individual mode records each).
std::vector<Media::TextDraw::CharacterRecord> drawnCharacters(Media::TextDraw& draw) {
    Media::ResourceBuffer atlas(uint32_t(std::ceil(draw.atlasWidth)), uint32_t(std::ceil(draw.atlasHeight)));
    draw.individual = true;
    draw.draw(atlas);
    return draw.characters;
}

std::string readDataFile(const char* name) {
    std::ifstream in(std::string("data/fonts/") + name);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

}  // namespace

TEST(FontRegistry, NamesAndLookupsMatchTheFontFiles) {
    auto& fonts = Media::FontManager::Get();
    std::vector<std::wstring> names;
    for (auto* define : fonts.getFontList()) names.push_back(define->name);
    auto find = [&](const std::wstring& name) {
        for (auto* define : fonts.getFontList())
            if (define->name == name) return define;
        return static_cast<Media::FontDefine*>(nullptr);
    };
    // Only an English name: registered under it, hidden from the menu under a Japanese locale.
    auto* box = find(kBox);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->hide, 1);
    // fontTools' Japanese (0411) family name of Noto Sans CJK JP is the registered, shown name.
    std::string noto = readDataFile("noto.txt");
    size_t at = noto.find("name 1 0411 ");
    ASSERT_NE(at, std::string::npos) << noto;
    std::string japanese = noto.substr(at + 12, noto.find('\n', at) - at - 12);
    auto* cjk = find(System::fromUtf8(japanese));
    ASSERT_NE(cjk, nullptr) << japanese;
    EXPECT_EQ(cjk->hide, 0);
    // Menu order follows registration; natural order is sorted.
    auto menu = fonts.getFontMenuList();
    for (size_t i = 1; i < menu.size(); ++i) EXPECT_LT(menu[i - 1]->order, menu[i]->order);

    struct Lookup {
        const wchar_t* name;
        bool bold, italic;
        DWRITE_FONT_WEIGHT weight;
        DWRITE_FONT_STYLE style;
    } lookups[] = {
        {kBox, false, false, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL},
        {L"DejaVu Sans", true, false, DWRITE_FONT_WEIGHT_BOLD, DWRITE_FONT_STYLE_NORMAL},
        {L"DejaVu Sans", false, true, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_OBLIQUE},
    };
    for (const auto& l : lookups) {
        if (!find(l.name)) continue;  // DejaVu comes with the system fonts
        Microsoft::WRL::ComPtr<IDWriteFont> font;
        font.Attach(fonts.getFont(l.name, l.bold, l.italic));
        EXPECT_EQ(font->GetWeight(), l.weight) << System::toUtf8(l.name);
        if (l.italic) {
            EXPECT_NE(font->GetStyle(), DWRITE_FONT_STYLE_NORMAL);
        }
    }
    // An unknown name falls back to the default family instead of failing.
    Microsoft::WRL::ComPtr<IDWriteFont> fallback;
    fallback.Attach(fonts.getFont(L"No Such Font 9", false, false));
    EXPECT_NE(fallback.Get(), nullptr);
}

TEST(FontRegistry, TheDefaultFamilyIsTheJapaneseFormOfTheCjkFamily) {
    using C = Media::FontManager::DefaultCandidate;
    const std::vector<C> cjk = {{L"DejaVu Sans", false, false},     {L"Noto Sans CJK HK", false, true},
                                {L"Noto Sans CJK JP", true, true},  {L"Noto Sans CJK KR", false, true},
                                {L"Noto Sans CJK SC", false, true}, {L"Noto Sans Mono CJK JP", false, true}};
    const std::vector<C> chineseOnly = {{L"DejaVu Sans", false, false},
                                        {L"Noto Sans CJK HK", false, true},
                                        {L"Noto Sans CJK SC", false, true}};
    const std::vector<C> untagged = {{L"Alpha Gothic", false, true}, {L"\u6e38\u30b4\u30b7\u30c3\u30af", true, true}};
    const std::vector<C> none = {{L"DejaVu Sans", false, false}, {L"JP Latin", false, false}};
    const struct {
        const char* what;
        const std::vector<C>& list;
        const wchar_t *configured, *tag, *expected;
    } cases[] = {
        {"Japanese form present", cjk, L"Yu Gothic UI", L"JP", L"Noto Sans CJK JP"},
        {"configured font installed", cjk, L"Noto Sans CJK SC", L"JP", L"Noto Sans CJK SC"},
        {"only the Chinese forms", chineseOnly, L"Yu Gothic UI", L"JP", L"Noto Sans CJK HK"},
        {"Korean user", cjk, L"Yu Gothic UI", L"KR", L"Noto Sans CJK KR"},
        {"no form tag: a name in the user's language", untagged, L"Yu Gothic UI", L"JP", L"\u6e38\u30b4\u30b7\u30c3\u30af"},
        {"no font writes the language", none, L"Yu Gothic UI", L"JP", L"Yu Gothic UI"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Media::FontManager::chooseDefaultFamily(c.list, c.configured, c.tag), c.expected) << c.what;

    // The running registry under the Japanese user interface, with the system's CJK fonts.
    EXPECT_EQ(Media::FontManager::languageFormTag(), L"JP");
    bool hasJapaneseForm = false;
    for (auto* define : Media::FontManager::Get().getFontList()) hasJapaneseForm |= define->name == L"Noto Sans CJK JP";
    if (hasJapaneseForm) EXPECT_EQ(Media::FontManager::Get().defaultFamilyName(), L"Noto Sans CJK JP");
}

TEST(FontRegistry, StaleStoredOrdersAreSeparated) {
    // Orders stored by a run that met other fonts: three entries share one, so do later defaults.
    auto menu = Media::FontManager::Get().getFontMenuList();
    ASSERT_GE(menu.size(), 3u);
    System::IniFile* user = Menu::MenuDefineBase::userDocument();
    ASSERT_NE(user, nullptr);
    for (size_t i = 0; i < 3; ++i) user->getOrCreateValue(menu[i]->sectionName(), "order").text = "1";
    Media::FontManager fresh;
    fresh.registerFont(Media::Direct2DService::Get().writeFactory());
    auto list = fresh.getFontMenuList();
    ASSERT_EQ(list.size(), menu.size());
    for (size_t i = 1; i < list.size(); ++i) EXPECT_LT(list[i - 1]->order, list[i]->order);
    // The three that shared an order keep the order in which registration met them.
    std::vector<int32_t> registrations;
    for (auto* define : list)
        for (size_t i = 0; i < 3; ++i)
            if (define->name == menu[i]->name) registrations.push_back(define->registration);
    ASSERT_EQ(registrations.size(), 3u);
    EXPECT_TRUE(std::is_sorted(registrations.begin(), registrations.end()));
}

TEST(FontRegistry, VerticalFormsMatchTheGsubTable) {
    // fontTools' vert/vrt2 substitutions of Noto Sans CJK JP (code point, glyph, vertical glyph).
    std::istringstream lines(readDataFile("noto.txt"));
    Microsoft::WRL::ComPtr<IDWriteFont> font;
    font.Attach(Media::FontManager::Get().getFont(L"Noto Sans CJK JP", false, false));
    Microsoft::WRL::ComPtr<IDWriteFontFace> face;
    ASSERT_HRESULT_SUCCEEDED(font->CreateFontFace(&face));
    int checked = 0;
    for (std::string kind; lines >> kind;) {
        if (kind != "vert") {
            std::getline(lines, kind);
            continue;
        }
        uint32_t codePoint = 0, glyph = 0, vertical = 0;
        lines >> std::hex >> codePoint >> std::dec >> glyph >> vertical;
        uint16_t index = 0;
        face->GetGlyphIndicesW(&codePoint, 1, &index);
        EXPECT_EQ(index, glyph) << std::hex << codePoint;
        EXPECT_EQ(Media::VerticalGlyphTable::getVariant(face.Get(), index), vertical) << std::hex << codePoint;
        ++checked;
    }
    EXPECT_GE(checked, 3);
    // A glyph without a vertical form and a font without the table keep their glyphs.
    EXPECT_EQ(Media::VerticalGlyphTable::getVariant(face.Get(), 3), 3);
    EXPECT_EQ(Media::VerticalGlyphTable::getVariant(nullptr, 0, 7), 7);
}

TEST(TextLayout, BlockSizesAndTags) {
    struct Case {
        const wchar_t* text;
        int32_t characters;
        float width, height;
    } cases[] = {
        {L"abc", 3, 180, 100},
        {L"", 0, 0, 100},  // no character, one line high
        {L"a<b", 3, 180, 100},           // no tag: "<" is a character
        {L"<p10>ab", 7, 420, 100},       // a position needs x and y
        {L"<p10,5>ab", 2, 130, 105},     // the pen moves
        {L"<s*2>a", 1, 120, 200},
        {L"<s+5>a", 1, 63, 105},
        {L"<s-50>a<s>a", 2, 90, 100},    // back to the constructed size
        {L"<s2000>a", 1, 600, 1000},     // limited to 1000
        {L"<sx>a", 5, 300, 100},         // malformed: drawn as text
        {L"ab\ncd\ne", 5, 120, 300},
        {L"a\xDB80\xDC00" L"b", 3, 180, 100},  // a surrogate pair (one no font has) is one character
        {L"ab<#ff0000>c<@Kelvra Box>d<r5><w1><c>e", 5, 240, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(System::toUtf8(c.text));
        auto draw = measure(boxParams(c.text));
        EXPECT_EQ(draw->characterIndex, c.characters);
        EXPECT_NEAR(draw->extentX, c.width, 1e-3);
        EXPECT_NEAR(draw->extentY, c.height, 1e-3);
    }
    // Spacing between characters and lines; margins grow with the outline and the shadow.
    auto spaced = boxParams(L"ab\ncd");
    spaced.characterSpacing = 7, spaced.lineSpacing = 11;
    auto draw = measure(spaced);
    EXPECT_NEAR(draw->extentX, 127, 1e-3);
    EXPECT_NEAR(draw->extentY, 211, 1e-3);
    auto decorated = boxParams(L"a");
    decorated.outlineRatio = 0.3f;  // width 30: margin 16, the ink 10 from the left edge
    decorated.shadowFactor = 1;     // offset 5
    draw = measure(decorated);
    EXPECT_NEAR(draw->marginLeft, 6, 1e-3);
    EXPECT_NEAR(draw->marginRight, 11, 1e-3);   // 16 + 5 - right bearing 10
    EXPECT_NEAR(draw->marginBottom, 1, 1e-3);   // 21 - bottom bearing 20

    auto vertical = boxParams(L"ab\ncd");
    vertical.vertical = true;
    draw = measure(vertical);
    EXPECT_NEAR(draw->extentX, 200, 1e-3);  // two columns of the size
    EXPECT_NEAR(draw->extentY, 200, 1e-3);  // two advances of the em
}

TEST(TextLayout, DisplayTimes) {
    struct Case {
        const wchar_t* text;
        double speed, time;
        std::vector<int32_t> drawn;
        double total;
    } cases[] = {
        {L"abc<w1>de", 10, 0.25, {0, 1, 2}, 1.5},
        {L"abc<w1>de", 10, 1.31, {0, 1, 2, 3}, 1.5},
        {L"abcde<w*2>f", 1, 100, {0, 1, 2, 3, 4, 5}, 16},
        {L"abc<c>def", 0, 0, {3, 4, 5}, 0},
        {L"ab\ncd", 2, 0.6, {0, 1}, 2},  // the pass stops after the line that is still hidden
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(System::toUtf8(c.text) + " at " + std::to_string(c.time));
        auto p = boxParams(c.text, 20);
        p.speed = c.speed, p.time = c.time;
        auto draw = measure(p);
        EXPECT_NEAR(draw->displayTime, c.total, 1e-9);
        std::vector<int32_t> indices;
        for (const auto& record : drawnCharacters(*draw)) indices.push_back(record.index);
        EXPECT_EQ(indices, c.drawn);
    }
    // After a clear the next characters start again at the top of the block.
    auto cleared = measure(boxParams(L"abc\nx<c>def"));
    auto records = drawnCharacters(*cleared);
    auto reference = measure(boxParams(L"def"));
    auto top = drawnCharacters(*reference);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_NEAR(records[0].centerX, top[0].centerX, 1e-3);
    EXPECT_NEAR(records[0].centerY, top[0].centerY, 1e-3);
}

TEST(TextDrawing, FillOutlineShadowAndAlignment) {
    const Float4 white{1, 1, 1, 1}, clear{0, 0, 0, 0}, red{1, 0, 0, 1};
    auto plain = render(boxParams(L"A"));
    ASSERT_EQ(plain.width, 60u);
    ASSERT_EQ(plain.height, 100u);
    EXPECT_PIXEL_NEAR(plain.at(30, 50), white, kTolerance);
    EXPECT_PIXEL_NEAR(plain.at(11, 21), white, kTolerance);
    EXPECT_PIXEL_NEAR(plain.at(8, 50), clear, kTolerance);
    EXPECT_PIXEL_NEAR(plain.at(30, 18), clear, kTolerance);

    auto outlined = boxParams(L"A");
    outlined.outlineRatio = 0.1f;  // a 10-pixel stroke: 5 outside the ink
    outlined.decorationColor = {1, 0, 0, 1};
    auto edge = render(outlined);
    EXPECT_PIXEL_NEAR(edge.at(7, 50), red, kTolerance);
    EXPECT_PIXEL_NEAR(edge.at(30, 17), red, kTolerance);
    EXPECT_PIXEL_NEAR(edge.at(12, 50), white, kTolerance);  // the fill covers the inner half
    EXPECT_PIXEL_NEAR(edge.at(3, 50), clear, kTolerance);

    auto shadowed = boxParams(L"A");
    shadowed.shadowFactor = 0.5f;  // offset 5, half the decoration's alpha
    shadowed.decorationColor = {1, 0, 0, 1};
    auto shadow = render(shadowed);
    EXPECT_PIXEL_NEAR(shadow.at(52, 50), (Float4{0.5f, 0, 0, 0.5f}), kTolerance);
    EXPECT_PIXEL_NEAR(shadow.at(30, 83), (Float4{0.5f, 0, 0, 0.5f}), kTolerance);
    EXPECT_PIXEL_NEAR(shadow.at(30, 50), white, kTolerance);
    EXPECT_PIXEL_NEAR(shadow.at(57, 50), clear, kTolerance);

    // Centre alignment moves the short line by half the difference.
    auto centred = boxParams(L"A\nAAA");
    centred.alignment = 0.5f;
    auto lines = render(centred);
    EXPECT_PIXEL_NEAR(lines.at(90, 50), white, kTolerance);
    EXPECT_PIXEL_NEAR(lines.at(30, 50), clear, kTolerance);

    // A colour tag changes the text from the next character on; a malformed one is drawn.
    auto tagged = render(boxParams(L"A<#ff0000>A"));
    EXPECT_PIXEL_NEAR(tagged.at(30, 50), white, kTolerance);
    EXPECT_PIXEL_NEAR(tagged.at(90, 50), red, kTolerance);
}

TEST(TextDrawing, StrikeThroughAndColourGlyphs) {
    const Float4 white{1, 1, 1, 1}, clear{0, 0, 0, 0};
    // One line across three struck characters, also between the boxes, at y 50..55.
    auto struck = render(boxParams(L"<s100,,S>AAA"));
    ASSERT_EQ(struck.width, 180u);
    for (uint32_t x : {55u, 115u, 175u}) {
        SCOPED_TRACE(x);
        EXPECT_PIXEL_NEAR(struck.at(x, 52), white, kTolerance);
        EXPECT_PIXEL_NEAR(struck.at(x, 45), clear, kTolerance);
        EXPECT_PIXEL_NEAR(struck.at(x, 57), clear, kTolerance);
    }
    // A size change starts a second line at its own height.
    auto two = render(boxParams(L"<s100,,S>A<s50,,S>A"));
    EXPECT_PIXEL_NEAR(two.at(55, 52), white, kTolerance);
    EXPECT_PIXEL_NEAR(two.at(85, 52), clear, kTolerance);    // the small box's line is lower
    EXPECT_PIXEL_NEAR(two.at(62, 66), white, kTolerance);

    // The COLR glyph is drawn from its colour layers: opaque, not the white outline path, without
    // outline or strike-through.
    auto colour = boxParams(L"<s100,,S>\xE000");
    colour.outlineRatio = 0.1f;
    auto glyph = render(colour);
    const Float4& layer = glyph.at(20, 50);
    EXPECT_NEAR(layer[3], 1, kTolerance);
    EXPECT_LT(layer[0] + layer[1] + layer[2], 2.5f);
    EXPECT_PIXEL_NEAR(glyph.at(7, 50), clear, kTolerance);
    EXPECT_PIXEL_NEAR(glyph.at(55, 52), clear, kTolerance);
}

// Glyphs kept as pictures (sbix PNG, JPEG and TIFF, SVG documents plain and compressed, PNG and
// premultiplied BGRA bitmap strikes) are drawn from their pictures at the glyph's place and size,
// without outline; a picture that does not decode ("B") sends its glyph to the outline path and the
// pass goes on. (Wine's DirectWrite gives fonts with picture tables neither design metrics nor
// outlines: the metrics are read from the font's tables, the outline of "B" is not drawn there.)
TEST(TextDrawing, PictureGlyphsAreDrawnFromTheFontTables) {
    const Float4 green{0, 1, 0, 1}, blue{0, 0, 1, 1}, red{1, 0, 0, 1}, yellow{1, 1, 0, 1}, magenta{1, 0, 1, 1},
        cyan{0, 1, 1, 1}, orange{1, 128 / 255.f, 0, 1}, violet{128 / 255.f, 0, 1, 1}, clear{0, 0, 0, 0};
    // PNG, broken, SVG blue and red, compressed SVG, JPEG, TIFF, BGRA with its own and shared metrics.
    auto p = boxParams(L"PBSTYJFGH");
    p.family = L"Kelvra Picture";
    p.outlineRatio = 0.05f;  // outline glyphs would get a black band 2.5 pixels wide
    const auto measured = measure(p);
    const uint32_t left = uint32_t(std::lround(measured->marginLeft)), top = uint32_t(std::lround(measured->marginTop));
    auto drawn = render(p);
    const struct {
        uint32_t x;
        Float4 colour;  // at the ink's centre; 2 pixels above its top nothing is drawn
    } cases[] = {{30, green},    {150, blue}, {210, red},    {270, yellow},
                 {330, magenta}, {390, cyan}, {450, orange}, {510, violet}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_PIXEL_NEAR(drawn.at(left + c.x, top + 50), c.colour, kTolerance);
        EXPECT_PIXEL_NEAR(drawn.at(left + c.x, top + 18), clear, kTolerance);
    }

    // Noto Color Emoji has no outlines at all: U+1F600 comes from a 109 pixel-per-em PNG strike,
    // scaled down, its face yellow.
    auto emoji = boxParams(L"\xD83D\xDE00");
    emoji.family = L"Noto Color Emoji";
    auto face = render(emoji);
    ASSERT_GT(face.width, 100u);
    const size_t yellowish = size_t(std::count_if(face.pixels.begin(), face.pixels.end(), [](const Float4& px) {
        return px[3] > 0.9f && px[0] > 0.8f && px[1] > 0.6f && px[2] < 0.4f;
    }));
    EXPECT_GT(yellowish, face.pixels.size() / 4) << face.width << " x " << face.height;
}

TEST(TextDrawing, AFailedPassLeavesTheLockFree) {
    Media::TextDraw::setColorLookup([](const std::wstring&, D2D1_COLOR_F&) -> bool {
        throw std::runtime_error("lookup failed");
    });
    auto failing = measure(boxParams(L"A<#nosuch>A"));
    Media::ResourceBuffer buffer(120, 100);
    EXPECT_THROW(failing->draw(buffer), std::runtime_error);
    Media::TextDraw::setColorLookup(nullptr);
    auto next = std::async(std::launch::async, [] { return render(boxParams(L"A")); });
    ASSERT_EQ(next.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    Drawn drawn = next.get();
    EXPECT_PIXEL_NEAR(drawn.at(30, 50), (Float4{1, 1, 1, 1}), kTolerance);
}

// Glyphs of one style go to Direct2D as one geometry per run: what a run draws must be what
// drawing each glyph alone draws. A colour tag before every character ends the run there, so the
// same text with one before each character is drawn a glyph at a time. DejaVu Sans has curves,
// close neighbours and overhangs ("AV", "fj", "Ty"), which the box font has not.
TEST(TextDrawing, RunsOfGlyphsDrawWhatGlyphsAloneDraw) {
    bool dejavu = false;
    for (auto* define : Media::FontManager::Get().getFontList()) dejavu |= define->name == L"DejaVu Sans";
    if (!dejavu) GTEST_SKIP() << "DejaVu Sans is not installed";
    const std::wstring text = L"AVAWAY Ty fj, rv; The quick brown fox\nLTAV W.A. ygjpq /\\|";
    std::wstring alone;
    for (wchar_t c : text) alone += c == L'\n' ? std::wstring(L"\n") : std::wstring(L"<#ffffff,ff0000>") + c;
    struct Case {
        const char* name;
        float outline, shadow;
        bool round, vertical, italic;
    } cases[] = {
        {"fill", 0, 0, true, false, false},
        {"round outline", 0.1f, 0, true, false, false},
        {"square outline", 0.1f, 0, false, false, false},
        {"shadow and outline", 0.075f, 0.5f, true, false, false},
        {"oblique", 0, 0, true, false, true},
        {"vertical outline", 0.1f, 0, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto params = [&](const std::wstring& t) {
            auto p = boxParams(t, 40);
            p.family = L"DejaVu Sans";
            p.outlineRatio = c.outline, p.shadowFactor = c.shadow, p.round = c.round;
            p.vertical = c.vertical, p.italic = c.italic;
            p.decorationColor = {1, 0, 0, 1};
            return p;
        };
        Drawn runs = render(params(text)), glyphs = render(params(alone));
        ASSERT_EQ(runs.width, glyphs.width);
        ASSERT_EQ(runs.height, glyphs.height);
        float largest = 0, inked = 0;
        for (size_t i = 0; i < runs.pixels.size(); ++i) {
            for (int k = 0; k < 4; ++k) largest = std::max(largest, std::abs(runs.pixels[i][k] - glyphs.pixels[i][k]));
            inked += runs.pixels[i][3];
        }
        EXPECT_GT(inked, 1000);  // the text is drawn at all
        EXPECT_LT(largest, 2.0f / 255) << "the runs differ from the glyphs drawn alone";
    }
}

// Tags are read where they stand in the text: a text of many "<", tags far apart and a tag too long
// to be one are laid out as text, in one pass over the text.
TEST(TextLayout, HostileTags) {
    std::wstring many(100000, L'<');
    auto lots = measure(boxParams(many + L">", 1));
    EXPECT_EQ(lots.get()->characterIndex, 100001);  // none is a tag: each is drawn
    // A font tag whose name runs for a hundred thousand characters is no tag.
    std::wstring longName = L"a<@" + std::wstring(100000, L'x') + L">b";
    auto named = measure(boxParams(longName, 1));
    EXPECT_EQ(named->characterIndex, int32_t(longName.size()));
    // A tag after long text, and tags side by side, are still read.
    std::wstring distant = std::wstring(50000, L'a') + L"<s*2>a<#ff0000><p0,0>b";
    auto tagged = measure(boxParams(distant, 10));
    EXPECT_EQ(tagged->characterIndex, 50002);
    EXPECT_NEAR(tagged->extentY, 20, 1e-3);
}
