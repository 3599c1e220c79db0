// Controls drawn into the main window under real input, their pixels read back from the screen
// and compared with the style colours (ButtonBody 303030, ButtonBodyHover 404040,
// ButtonBodyPress 505050, ButtonBodyDisable 282828, Border 404040, Text E0E0E0).
#include <d2d1.h>
#include <wrl/client.h>

#include <memory>
#include <optional>

#include "ControlTestSupport.h"
#include "window/ButtonControl.h"
#include "window/EditControl.h"
#include "window/RectControl.h"
#include "window/SliderButtonControl.h"
#include "window/WindowTitleControl.h"

namespace {

using Microsoft::WRL::ComPtr;
using TestSupport::ControlPanel;
using TestSupport::HostControl;
using TestSupport::Screenshot;

// The picture starts at the rectangle's corner, so positions in it are relative to the control:
// at(0, 0) is its top left pixel.
Screenshot shot(const ControlPanel& panel, const Window::Rect& r) { return Screenshot(panel.window.hwnd(), r.x, r.y, r.w, r.h); }

// A 4 x 4 bitmap of one opaque colour on the target the control draws into.
ComPtr<ID2D1Bitmap> solidBitmap(const Window::WindowControlRenderTarget& control, uint32_t rgb) {
    // Sixteen pixels for the 4 x 4 area. The top byte is full alpha, for which premultiplied and
    // plain colour values are the same, so the colour is read back unchanged.
    std::vector<uint32_t> pixels(16, 0xFF000000u | rgb);
    ComPtr<ID2D1Bitmap> bitmap;
    auto properties = D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
    // The 16 here is the length of a row in bytes, 4 pixels of 4 bytes each. A Direct2D bitmap
    // belongs to the target that created it, so it has to come from the control that will draw it.
    EXPECT_HRESULT_SUCCEEDED(control.drawing().target()->CreateBitmap(D2D1::SizeU(4, 4), pixels.data(), 16, properties, &bitmap));
    return bitmap;
}

TEST(DrawnStates, ButtonBodyFollowsHoverPressAndDisable) {
    ControlPanel panel;
    HostControl host(panel.container, 0, 0, 300, 100);
    Control::TextButtonControl button(host, 20, 20, 80, 30, 0);
    const Window::Rect& r = button.fullRect();
    const int cx = r.x + r.w / 2, cy = r.y + r.h / 2;
    struct Case {
        const char* state;
        uint32_t body;
    } cases[] = {{"idle", 0x303030}, {"hover", 0x404040}, {"press", 0x505050}, {"disabled", 0x282828}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        std::string state = c.state;
        // Each state starts with the pointer away from the button, so nothing of the state before
        // carries over.
        panel.clickOff();
        button.enabled = state != "disabled";
        button.repaint();
        // A press is preceded by a move onto the button, as with a real mouse.
        if (state == "hover" || state == "press") panel.window.sendAt(WM_MOUSEMOVE, cx, cy);
        if (state == "press") panel.window.sendAt(WM_LBUTTONDOWN, cx, cy, MK_LBUTTON);
        // Taken while the button is still held; the release comes only after the picture.
        Screenshot s = shot(panel, r);
        if (state == "press") panel.window.sendAt(WM_LBUTTONUP, cx, cy);
        // The centre shows the body colour, while the last column belongs to the border, which has
        // to keep the same colour in all four states.
        EXPECT_EQ(s.at(r.w / 2, r.h / 2), c.body);
        EXPECT_EQ(s.at(r.w - 1, r.h / 2), 0x404040u) << "the border";
    }
    button.enabled = true;
    panel.clickOff();
}

TEST(DrawnStates, CheckBitmapShowsTheBitmapOfItsState) {
    ControlPanel panel;
    HostControl host(panel.container, 0, 0, 300, 100);
    Control::CheckBitmapButtonControl check(host, 20, 20, 40, 40);
    // Two unlike colours, so one pixel tells which bitmap was drawn. The ComPtrs hold the bitmaps
    // for the whole test while the control is given plain pointers.
    auto on = solidBitmap(check, 0xC00000), off = solidBitmap(check, 0x0000C0);
    check.bitmapOn = on.Get();
    check.bitmapOff = off.Get();
    check.framed = false;
    check.setCheckFunction([](Control::CheckButtonControl&) {});
    check.repaint();
    const Window::Rect& r = check.fullRect();
    // Before any click the control is unchecked and shows the off bitmap.
    EXPECT_EQ(shot(panel, r).at(20, 20), 0x0000C0u);
    // The first click checks the control and the second unchecks it, so the colours are expected
    // in this order.
    for (uint32_t expected : {0xC00000u, 0x0000C0u}) {
        panel.click(r.x + 20, r.y + 20);
        panel.clickOff();
        EXPECT_EQ(shot(panel, r).at(20, 20), expected) << "checked " << check.checked;
    }
}

TEST(DrawnStates, TextIconButtonLightsItsIconAndClicksItApart) {
    ControlPanel panel;
    HostControl host(panel.container, 0, 0, 300, 100);
    Control::TextIconButtonControl button(host, 20, 20, 160, 30, L"Text");
    auto white = solidBitmap(button, 0xFFFFFF);
    int clicks = 0, iconClicks = 0;
    button.clickFunction = [&](Control::ButtonControl&) { ++clicks; };
    button.iconClickFunction = [&](Control::TextIconButtonControl&) { ++iconClicks; };
    button.setIconBitmap(white.Get());
    button.repaint();
    const Window::Rect& r = button.fullRect();
    // With a width of 160 and a height of 30 the icon square starts at 130 and its centre is at
    // 145.
    const int square = r.w - r.h;  // the icon square's left edge in the button
    ASSERT_EQ(button.iconPart().rect.x, r.x + square);
    // Inside the square but outside the bitmap's 3-pixel inset; and the bitmap's centre.
    auto edge = [&](const Screenshot& s) { return s.at(square + 1, r.h / 2); };
    auto centre = [&](const Screenshot& s) { return s.at(square + r.h / 2, r.h / 2); };

    Screenshot idle = shot(panel, r);
    EXPECT_EQ(edge(idle), 0x303030u);
    // The white bitmap is drawn at 0.7 over the body colour 0x30: 0.7 * 255 + 0.3 * 48 = 192.9.
    // The tolerance of 3 allows for rounding.
    EXPECT_NEAR(TestSupport::brightness(centre(idle)), 0.7 * 255 + 0.3 * 0x30, 3) << "dimmed to 0.7";
    panel.window.sendAt(WM_MOUSEMOVE, r.x + square + r.h / 2, r.y + r.h / 2);
    Screenshot hover = shot(panel, r);
    EXPECT_EQ(edge(hover), 0x404040u);
    EXPECT_EQ(centre(hover), 0xFFFFFFu);
    EXPECT_EQ(hover.at(10, r.h / 2), 0x303030u) << "the text part is not hovered";
    // Only the icon's own counter may rise; the click must not reach the button around it as well.
    panel.click(r.x + square + r.h / 2, r.y + r.h / 2);
    EXPECT_EQ(iconClicks, 1);
    EXPECT_EQ(clicks, 0);
    // The active icon keeps the pressed colour even with the pointer elsewhere, which the clickOff
    // before the picture makes sure of.
    button.iconActive = true;
    panel.clickOff();
    Screenshot active = shot(panel, r);
    EXPECT_EQ(edge(active), 0x505050u);
    EXPECT_EQ(centre(active), 0xFFFFFFu);

    panel.click(r.x + 10, r.y + r.h / 2);
    EXPECT_EQ(clicks, 1);
    // Without a bitmap the whole button is one button.
    button.setIconBitmap(nullptr);
    panel.clickOff();
    // The same point that counted as an icon click before now counts for the button.
    panel.click(r.x + square + r.h / 2, r.y + r.h / 2);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(iconClicks, 1);
    panel.clickOff();
}

TEST(DrawnStates, RectControlFillsThenLetsItsOwnerPaint) {
    ControlPanel panel;
    HostControl host(panel.container, 0, 0, 300, 100);
    Control::RectControl rect(host, 40, 20, 40, 40);
    rect.background = rect.brush("ButtonBodyPress");
    // Runs after the background has been filled and covers only the 10 x 10 corner: (5,5) must
    // show the owner's colour and (30,30) the background.
    rect.paintFunction = [](Control::RectControl& self) { self.drawing().fillRect(self.brush("Text"), 0, 0, 10, 10); };
    rect.procPaint();
    Screenshot s = shot(panel, rect.fullRect());
    EXPECT_EQ(s.at(5, 5), 0xE0E0E0u);
    EXPECT_EQ(s.at(30, 30), 0x505050u);
}

TEST(WindowTitleControl, ButtonsTitleColoursAndClicks) {
    ControlPanel panel;
    // Away from the window's corner, so that children painted inside the bar's own paint show
    // where they are.
    HostControl host(panel.container, 30, 50, 400, 200);
    Component::WindowTitleControl title(host, 0, 24, L"HHHH MMMM", nullptr, false);
    // These repeat the bar's height and the host's origin, from which all the expected positions
    // below are worked out.
    const int h = 24, left = 30, top = 50;
    int clicks = 0, closeClicks = 0;
    title.clickFunction = [&](Component::WindowTitleControl&) { ++clicks; };
    title.addBitmapButton(nullptr);
    auto& close = title.addIconButton(&Control::closeIcon());
    close.clickFunction = [&](Control::ButtonControl&) { ++closeClicks; };
    // Two buttons, each as wide as the bar is high, sit at the right end: the area starts at 30 +
    // 400 - 48 = 382 and the close button, added second, at 406.
    EXPECT_EQ(title.buttonArea().fullRect().x, left + 400 - 2 * h);
    const Window::Rect c = close.fullRect();
    EXPECT_EQ(c.x, left + 400 - 2 * h + h);
    EXPECT_EQ(title.titleText().fullRect().x, left + h + 2);

    // Clicking the close button must not count as a click on the bar it lies in; the click at x =
    // 180 further down hits the bar itself.
    panel.click(c.x + 4, top + 10);
    EXPECT_EQ(closeClicks, 1);
    EXPECT_EQ(clicks, 0);
    panel.click(left + 150, top + 10);
    EXPECT_EQ(clicks, 1);

    // The close icon's crossing lies at the button's centre, drawn in "Text".
    panel.clickOff();
    title.procPaint();
    EXPECT_GE(TestSupport::brightness(shot(panel, c).at(c.w / 2, c.h / 2)), 0xC0);

    // The title's own text shows dimmed; a text set from outside shows in "Text".
    const Window::Rect text{left + h + 2, top, 120, h};
    // The edges of glyphs blend into the background, so the brightest pixel of the area is the one
    // nearest to the true text colour.
    auto brightest = [&] {
        Screenshot s = shot(panel, text);
        int most = 0;
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x) most = std::max(most, TestSupport::brightness(s.at(x, y)));
        return most;
    };
    EXPECT_LE(brightest(), 0x90);
    // The same words are set again, so a brighter result can only come from the colour and not
    // from different glyphs.
    title.setTitle(L"HHHH MMMM");
    title.procPaint();
    EXPECT_GE(brightest(), 0xC0);

    // Hovering lights the bar; leaving gives back exactly the idle colour.
    auto backdrop = [&] { return shot(panel, {left + 300, top + 20, 1, 1}).at(0, 0); };
    uint32_t idle = backdrop();
    panel.window.sendAt(WM_MOUSEMOVE, left + 300, top + 10);
    uint32_t lit = backdrop();
    EXPECT_GT(TestSupport::brightness(lit), TestSupport::brightness(idle));
    // 150 below the bar's top is well outside its height of 24.
    panel.window.sendAt(WM_MOUSEMOVE, left + 300, top + 150);
    EXPECT_EQ(backdrop(), idle);
    panel.clickOff();
}

// A value of 0 to 100 like the player's volume.
class ValueButton : public Component::SliderButtonControl {
public:
    using SliderButtonControl::SliderButtonControl;
    int32_t getValue() override { return value; }
    std::wstring getValueText() override { return std::to_wstring(value) + L"%"; }
    // Works from the value at the start of the drag and not from the current one. Moving past a
    // limit therefore leaves nothing to make up for when the pointer comes back.
    void setValue(int32_t start, int32_t delta) override { value = std::clamp(start + delta, 0, 100); }
    int32_t value = 50;
};

TEST(SliderButtonControl, DragsTwoPixelsUpPerUnitFromTheStartValue) {
    ControlPanel panel;
    HostControl host(panel.container, 0, 0, 300, 300);
    ValueButton button(host, 20, 100, 32, 32);
    const int x = 36, y = 116;
    panel.window.sendAt(WM_MOUSEMOVE, x, y);
    panel.window.sendAt(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    EXPECT_EQ(button.value, 50) << "the press alone changes nothing";
    // The distance is halved and rounded toward zero: 20 and 21 pixels up both give 50 + 10 = 60,
    // 1 down changes nothing and 3 down give 49. 200 up would be 150 and stops at 100, and the
    // next step of 4 up gives 52 at once because it counts from 50 again.
    struct Step {
        int dy, value;
    } steps[] = {{-20, 60}, {-21, 60}, {1, 50}, {3, 49}, {-200, 100}, {-4, 52}, {250, 0}};
    for (const Step& s : steps) {
        // Some of these points lie outside the button, and the one 200 up is even at y = -84,
        // above the client area. The drag has to go on there.
        panel.window.sendAt(WM_MOUSEMOVE, x, y + s.dy, MK_LBUTTON);
        EXPECT_EQ(button.value, s.value) << "dy " << s.dy;
    }
    panel.window.sendAt(WM_LBUTTONUP, x, y + 250);
    // The release happens far below the button and must still end the press.
    EXPECT_FALSE(button.pressed);
    panel.clickOff();
}

// Lines of a few words, and the caret boxes of every line's start and end.
std::wstring numberedLines(int count) {
    std::wstring text;
    // Every line ends with a break, including the last. Latin and Japanese characters are mixed
    // within each line.
    for (int i = 0; i < count; ++i) text += L"line " + std::to_wstring(i) + L" 表示 text\n";
    return text;
}

// Puts x, y and height of each box into one flat list, so two controls can be compared with a
// single exact equality and no tolerance.
std::vector<float> caretEdges(Control::EditControl& edit) {
    std::vector<float> edges;
    const auto& lines = edit.lines();
    for (size_t i = 0; i < lines.lineCount(); ++i) {
        for (uint32_t p : {lines.lineStart(i), lines.lineStart(i) + lines.lineLength(i)}) {
            auto box = edit.caretBox(p);
            edges.insert(edges.end(), {box.x, box.y, box.height});
        }
    }
    return edges;
}

TEST(EditControl, TypingLaysOutOnlyTheChangedLineAndPaintsAsAFullPaintWould) {
    ControlPanel panel;
    Control::EditControl edit(panel.container);
    edit.setRect(20, 20, 420, 220);
    edit.text = numberedLines(40);
    edit.updateText();
    // Four characters into the line, so xyz is typed between "line" and the space before the
    // number.
    edit.caret = int32_t(edit.lines().lineStart(3)) + 4;
    edit.focusWithCaret();
    edit.repaint();
    const Window::Rect& r = edit.fullRect();
    // The caret blinks on its own timer, which a slow shot lets fire: the full paint is compared
    // with the caret as the partial one left it on the screen.
    auto sameAsFullPaint = [&](const char* after) {
        // The partial picture must be taken before anything is repainted, or there would be
        // nothing left to compare the full paint with.
        Screenshot partial = shot(panel, r);
        const bool caretInPartial = edit.caretShown;
        std::optional<Screenshot> full;
        // Repeats the full paint until the caret is in the same state as in the partial picture.
        // After five tries it goes on with the last one, so a fast blinking caret cannot hold the
        // test up for ever.
        for (int i = 0; i < 5 && (!full || edit.caretShown != caretInPartial); ++i) {
            edit.caretShown = caretInPartial;
            edit.repaint();
            full.emplace(shot(panel, r));
        }
        EXPECT_TRUE(partial == *full) << "after " << after << ": " << partial.differences(*full);
    };

    for (wchar_t c : std::wstring(L"xyz")) panel.window.send(WM_CHAR, c);
    // The count is that of the last edit only: after three letters it is still 1, as each one laid
    // out just its own line.
    EXPECT_EQ(edit.lines().lastLaidOut(), 1u);
    sameAsFullPaint("typing");
    // Character 8 is the backspace and takes off the z.
    panel.window.send(WM_CHAR, 8);
    EXPECT_EQ(edit.lines().lastLaidOut(), 1u);
    sameAsFullPaint("a backspace");
    // Moving the caret changes no text, but its old place has to be painted over and the new one
    // drawn.
    panel.window.send(WM_KEYDOWN, VK_DOWN);
    panel.window.send(WM_KEYDOWN, VK_DOWN);
    sameAsFullPaint("caret moves");
    // Character 13 is the Enter key, which splits the line at the caret.
    panel.window.send(WM_CHAR, 13);
    EXPECT_EQ(edit.lines().lastLaidOut(), 2u) << "the split line's two halves";
    sameAsFullPaint("a line break");

    // The kept lines answer hit tests exactly as a text laid out from scratch.
    Control::EditControl fresh(panel.container);
    fresh.setRect(20, 240, 420, 440);
    // Takes the text after all the edits, so the only difference between the two controls is how
    // they got their layout: step by step or in one go.
    fresh.text = edit.text;
    fresh.updateText();
    EXPECT_EQ(caretEdges(edit), caretEdges(fresh));
    EXPECT_EQ(edit.textWidth(), fresh.textWidth());
    EXPECT_EQ(edit.textHeight(), fresh.textHeight());
    panel.clickOff();
}

}  // namespace
