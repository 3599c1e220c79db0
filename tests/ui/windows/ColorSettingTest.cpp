// The colour setting window driven by mouse messages: targets over the selection, one undo step
// per drag, hue and saturation kept through black and grey, the swatch swap, the ring as drawn.
#include <cmath>
#include <cstring>

#include "WindowsFixture.h"
#include "media/RGB8.h"
#include "tests/window/WindowTestSupport.h"
#include "ui/setting/ColorCircleControl.h"
#include "ui/setting/ColorInputControl.h"
#include "ui/setting/EffectColorSettingComponent.h"
#include "ui/setting/PaletteControl.h"
#include "window/ToolTips.h"
#include "window/WindowFloating.h"
#include "window/WindowTitleControl.h"

using namespace WindowsTest;

namespace {

// The window is a singleton, so its target, colour and visibility outlive a single test; the
// fixture below sets and clears them around each one.
Component::EffectColorSettingComponent& colorWindow() {
    return *System::Singleton<Component::EffectColorSettingComponent>::instance();
}

class ColorWindowTest : public ::testing::Test {
protected:
    // The target goes before the window is shown, so nothing left from an earlier test is
    // displayed. The fixed main window size gives the mouse coordinates computed in the tests a
    // known room to fall in.
    void SetUp() override {
        sizeMainWindow(900, 700);
        resetScene();
        colorWindow().clearTarget();
        colorWindow().setVisible(true);
        pump();
    }
    // The target holds a plain pointer to a colour item inside an object, so it is cleared before
    // the scene that owns the object is reset.
    void TearDown() override {
        colorWindow().clearTarget();
        colorWindow().setVisible(false);
        resetScene();
    }
};

// Floated from its placement menu, the colour window has no caption and keeps its own title bar,
// by which it is moved; the system menu's "ウィンドウを統合" docks it back.
TEST_F(ColorWindowTest, FloatsWithoutCaptionAndKeepsItsTitleBar) {
    ASSERT_TRUE(TestSupport::chooseFromContextMenu(colorWindow(), L"ウィンドウを分離"));
    pump();
    Window::WindowFloating* floating = colorWindow().floatingWindow();
    ASSERT_NE(floating, nullptr);
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together, so this fails if either of them
    // is set.
    EXPECT_FALSE(GetWindowLongPtrW(floating->window(), GWL_STYLE) & WS_CAPTION);
    EXPECT_TRUE(colorWindow().titleBar().visible);
    // The command is sent straight to the floating window, as picking it from the system menu
    // would do. The floating pointer may be dangling afterwards, so the window is asked again
    // below.
    SendMessageW(floating->window(), WM_SYSCOMMAND, Window::WindowFloating::kFirstSystemCommand, 0);
    pump();
    EXPECT_EQ(colorWindow().floatingWindow(), nullptr);
    EXPECT_TRUE(colorWindow().titleBar().visible);
}

// Packs the item's bytes as 0xRRGGBB, so pure red reads 0xff0000 and failures print in a familiar
// form.
uint32_t rgbOf(const Effect::EffectItemColor& item) {
    return (uint32_t(item.red) << 16) | (uint32_t(item.green) << 8) | item.blue;
}

TEST_F(ColorWindowTest, ADragOverBothTwinsIsOneUndoStep) {
    auto a = addObject(0, 0, 50), b = addObject(1, 0, 50);
    scene().selectObject(a);
    scene().selectObject(b);
    scene().focus = a;
    colorWindow().setTarget(a, &inputOf(*a).fill, true);
    EXPECT_NE(colorWindow().target.getName().find(L" [色] (複数)"), std::wstring::npos);
    // The list holds the other selected object's item and not the target's own, so two selected
    // objects give one entry.
    EXPECT_EQ(colorWindow().target.sameEffects.size(), 1u);

    auto& circle = colorWindow().circle();
    const auto& g = circle.geometry();
    ASSERT_GT(g.diameter, 0);
    const Window::Rect& r = circle.fullRect();
    // The control's rectangle, the circle's origin within it and the square's offset within the
    // circle add up to the client coordinates that the mouse messages need.
    const int left = r.x + circle.originX() + g.squareOffset, top = r.y + circle.originY() + g.squareOffset;
    // From the square's middle to beyond its bottom right: full saturation, no value.
    drag({left + g.squareSide / 2, top + g.squareSide / 2},
         {{left + g.squareSide / 3, top + g.squareSide / 4}, {left + g.squareSide + 30, top + g.squareSide + 30}});
    // The drag ends 30 pixels past both edges, so exact 1 and 0 show that the position is clamped
    // to the square.
    EXPECT_EQ(colorWindow().saturation, 1.0f);
    EXPECT_EQ(colorWindow().value, 0.0f);
    EXPECT_EQ(rgbOf(inputOf(*a).fill), 0x000000u);
    EXPECT_EQ(rgbOf(inputOf(*b).fill), 0x000000u);
    // Two mouse moves changed two objects, yet one undo must bring both back to the red they were
    // created with.
    EXPECT_EQ(undoSteps(), 1u);
    undo().undo();
    EXPECT_EQ(rgbOf(inputOf(*a).fill), 0xff0000u);
    EXPECT_EQ(rgbOf(inputOf(*b).fill), 0xff0000u);
}

TEST_F(ColorWindowTest, HueAndSaturationSurviveBlackAndGrey) {
    auto& w = colorWindow();
    w.setColor({1.0f, 0.5f, 0.0f, 1});
    const float hue = w.hue, saturation = w.saturation;
    // With red 1, green 0.5 and blue 0 the hue is 60° * 0.5 = 30°. The tolerance leaves room for
    // 0.5 having no exact byte.
    EXPECT_NEAR(hue, 30.0f / 360.0f, 0.01f);
    // Black has neither hue nor saturation of its own, so both stay as they were; otherwise
    // dragging through black would lose the user's hue.
    w.setColor({0, 0, 0, 1});
    EXPECT_EQ(w.hue, hue);
    EXPECT_EQ(w.saturation, saturation);
    EXPECT_EQ(w.value, 0.0f);
    // Grey does define a saturation, zero, so here the hue alone is kept.
    w.setColor({0.5f, 0.5f, 0.5f, 1});
    EXPECT_EQ(w.hue, hue);
    EXPECT_EQ(w.saturation, 0.0f);
    // The same bytes again change nothing, not even the kept components.
    w.saturation = 0.25f;
    // 0.501 * 255 is 127.8 and 0.5 * 255 is 127.5, which give the same byte. The 0.25 put in by
    // hand is a marker: computing the components anew would turn it back to 0.
    w.setColor({0.5f + 0.001f, 0.5f, 0.5f, 1});
    EXPECT_EQ(w.saturation, 0.25f);
}

TEST_F(ColorWindowTest, TheSwatchCornerSwapsColoursAsOneStep) {
    auto a = addObject(0, 0, 50);
    scene().focus = a;
    colorWindow().setTarget(a, &inputOf(*a).fill, false);
    auto& swatch = colorWindow().preview();
    const Window::Rect& r = swatch.fullRect();
    const POINT corner{r.x + swatch.cornerX() + 3, r.y + swatch.cornerY() + 3};
    click(corner);  // previous and current colour are the same: nothing happens
    EXPECT_EQ(undoSteps(), 0u);

    colorWindow().setColor({0, 1, 0, 1});
    colorWindow().applyColor();
    EXPECT_EQ(rgbOf(inputOf(*a).fill), 0x00ff00u);
    // Counted after applyColor, so that the step of the colour change itself is not taken for the
    // swap's.
    const size_t before = undoSteps();
    click(corner);
    EXPECT_EQ(rgbOf(inputOf(*a).fill), 0xff0000u);
    // Compared as bytes, because the window keeps its colours as floats while the item stores
    // bytes.
    EXPECT_EQ(Media::RGB8::fromFloat(colorWindow().previousColor.r, colorWindow().previousColor.g,
                                     colorWindow().previousColor.b),
              (Media::RGB8{0, 255, 0}));
    EXPECT_EQ(undoSteps(), before + 1);
    click(corner);  // and back
    EXPECT_EQ(rgbOf(inputOf(*a).fill), 0x00ff00u);
}

TEST_F(ColorWindowTest, ATargetWhoseObjectLeftTheSceneIsDropped) {
    auto a = addObject(0, 0, 50);
    colorWindow().setTarget(a, &inputOf(*a).fill, false);
    ASSERT_TRUE(colorWindow().hasTarget());
    // The local shared pointer keeps the object alive, so its fill can still be read after the
    // target is dropped.
    a->layer = -1;  // as a deleted object is
    colorWindow().setColor({0, 0, 1, 1});
    colorWindow().applyColor();
    EXPECT_FALSE(colorWindow().hasTarget());
    EXPECT_EQ(rgbOf(inputOf(*a).fill), 0xff0000u);
    EXPECT_EQ(undoSteps(), 0u);
}

// The ring on the screen against the ring's formula: the hue at the clockwise angle φ from the
// top is φ + the reference angle, fully saturated.
TEST_F(ColorWindowTest, TheRingShowsTheHuesOfItsReferenceAngle) {
    auto& circle = colorWindow().circle();
    colorWindow().setColor({0.5f, 0.25f, 0.5f, 1});  // the hue mark (300°) away from the samples
    colorWindow().procPaint();
    const auto& g = circle.geometry();
    ASSERT_GT(g.diameter, 40);
    const Window::Rect& r = circle.fullRect();
    const double cx = r.x + circle.originX() + g.diameter / 2.0, cy = r.y + circle.originY() + g.diameter / 2.0;
    // The radius halfway across the ring: a diameter of 100 and a ring width of 10 give 45,
    // between the inner edge at 40 and the outer at 50.
    const double middle = (g.diameter - g.ringWidth) / 2.0;
    RECT client{};
    GetClientRect(mainWindow(), &client);
    // The sample at 180° is the lowest one; outside the client area its pixel could not be read
    // from the window.
    ASSERT_LT(cy + middle, client.bottom) << "ring below the client area";
    for (int phi : {0, 90, 180, 270}) {
        const double a = phi * 3.14159265358979 / 180;
        // Screen y grows downwards, so sine for x and minus cosine for y run clockwise from the
        // top: 90° lies right of the centre.
        const int x = int(std::lround(cx + std::sin(a) * middle)), y = int(std::lround(cy - std::cos(a) * middle));
        const System::RGBA c = Media::RGB8::fromHSV({float((phi + colorWindow().colorCircleAngle) % 360) / 360.0f, 1, 1});
        const Media::RGB8 want = Media::RGB8::fromFloat(c.r, c.g, c.b);
        const uint32_t got = screenPixel(x, y);
        // A channel goes from 0 to 255 within 60° of hue, so 24 allows about 5.6° for rounding to
        // whole pixels.
        EXPECT_NEAR(int(got >> 16), want.r, 24) << phi;
        EXPECT_NEAR(int((got >> 8) & 255), want.g, 24) << phi;
        EXPECT_NEAR(int(got & 255), want.b, 24) << phi;
    }
}

// Every pixel of the ring image against the ring's formula computed plainly, pixel by pixel.
TEST(ColorCircle, RingImageMatchesItsFormula) {
    // 60 and 0 shift the ring by whole sixths of the circle, 45 by a fraction, which also tests
    // the blend within a sixth.
    for (int angle : {60, 0, 45}) {
        const auto g = Component::EffectColorCircleControl::Geometry::of(101, 101);
        Media::ImageBuffer image;
        Component::EffectColorCircleControl::buildRingImage(image, g, 0.3f, angle);
        const double outer = g.diameter / 2.0, inner = outer - g.ringWidth;
        int mismatches = 0;
        for (int i = 0; i < g.diameter; ++i)
            for (int j = 0; j < g.diameter; ++j) {
                const bool square = i >= g.squareOffset && i < g.squareOffset + g.squareSide && j >= g.squareOffset &&
                                    j < g.squareOffset + g.squareSide;
                if (square) continue;
                const double dx = j - outer, dy = i - outer, d = std::sqrt(dx * dx + dy * dy);
                uint8_t want[4] = {0, 0, 0, 0};
                if (!(d > outer || d < inner || (dx == 0 && dy == 0))) {
                    // Position on the ring in sixths, growing clockwise. The added term is
                    // positive for these angles, so the index below stays within 0 to 5. At the
                    // top with angle 60 it is 6 + 5 = 11, so k is 5 and c is 0: yellow, hue 60°.
                    const double h6 = (std::atan2(dx, dy) + 3.14159265358979323846) * 3 / 3.14159265358979323846 +
                                      (6 - angle / 60.0);
                    const int k = int(std::trunc(h6)) % 6;
                    const int c = int(std::lround((h6 - std::trunc(h6)) * 255));
                    // Bytes in the order red, green, blue. The hue falls as the position grows:
                    // the first row goes from red to magenta, the last from yellow back to red.
                    const int table[6][3] = {{255, 0, c}, {255 - c, 0, 255}, {0, c, 255},
                                             {0, 255, 255 - c}, {c, 255, 0}, {255, 255 - c, 0}};
                    // The distance to the nearer edge is the pixel's coverage, 255 being one whole
                    // pixel. Half a pixel inside gives 128, and the colour is scaled by it too, so
                    // full red becomes 128, 0, 0 with alpha 128.
                    const long w = std::lround(std::min(d - inner, outer - d) * 255);
                    for (int n = 0; n < 3; ++n) want[n] = uint8_t(w < 255 ? table[k][n] * w / 255 : table[k][n]);
                    want[3] = uint8_t(w < 255 ? std::max(w, 0L) : 255);
                }
                const uint8_t* got = image.row(uint32_t(i)) + size_t(j) * 4;
                if (std::memcmp(got, want, 4) != 0) ++mismatches;
            }
        EXPECT_EQ(mismatches, 0) << angle;
    }
}

TEST_F(ColorWindowTest, TheTargetMenuExplainsWhyItIsEmpty) {
    colorWindow().showTargetMenu();
    EXPECT_EQ(Window::ToolTips::text(), L"設定対象のオブジェクトをフォーカスすると表示されます");
    // An object now has the focus, so the second message must differ from the one for no focus.
    scene().focus = scene().createEmptyObject(0, 0, 10);  // no effect, no colour item
    colorWindow().showTargetMenu();
    EXPECT_EQ(Window::ToolTips::text(), L"色の設定対象項目がありません");
    Window::ToolTips::hide();
}

TEST(ColorCircle, TooSmallCirclesAreNone) {
    struct Case {
        // Either side alone can be too small, and 12 by 12 is still refused; a refused circle has
        // diameter 0, which other tests check before using the geometry.
        int w, h;
        bool drawn;
    } cases[] = {{2, 100, false}, {100, 2, false}, {12, 12, false}, {20, 20, true}, {200, 150, true}};
    for (const auto& c : cases) {
        auto g = Component::EffectColorCircleControl::Geometry::of(c.w, c.h);
        EXPECT_EQ(g.diameter > 0, c.drawn) << c.w << "x" << c.h;
        if (c.drawn) EXPECT_GE(g.squareSide, 2);
    }
}

}  // namespace
