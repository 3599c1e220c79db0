/*
 * Edits the one colour held by the setting window through two slider blocks and a swatch. A
 * slider's callback changes the window's colour and calls applyColor, which writes the target and
 * leads back to reload; loading_ makes the callbacks ignore values set on that way back. The R, G,
 * B block goes through setColor, while the H, S, V block writes the window's hue, saturation and
 * value itself. The swatch exchanges the current and previous colour, under an undo item that
 * holds both.
 */
#include "ui/setting/ColorInputControl.h"

#include <algorithm>
#include <cmath>

#include "core/SettingValue.h"
#include "core/Singleton.h"
#include "media/RGB8.h"
#include "project/UndoItem.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"
#include "ui/setting/EffectColorSettingComponent.h"
#include "ui/setting/SettingComponent.h"

namespace Component {
namespace {

Undo::UndoService* undoService() { return System::Singleton<Undo::UndoService>::instance(); }

// Compares at 8 bits a channel, so floats that round to the same bytes count as equal; alpha is
// ignored.
bool sameBytes(const System::RGBA& a, const System::RGBA& b) {
    return Media::RGB8::fromFloat(a.r, a.g, a.b) == Media::RGB8::fromFloat(b.r, b.g, b.b);
}

// The window's current and previous colour, restored together by undo and redo of a swap.
struct SwatchState {
    System::RGBA color, previous;
    bool operator==(const SwatchState&) const = default;
};

class ColorSettingUndo : public Undo::UndoItemTemplate<EffectColorSettingComponent, SwatchState> {
public:
    // The shared_ptr gets a deleter that does nothing, because the window is not owned by the undo
    // item. storeBefore runs here, so the item must be made before the colours change.
    explicit ColorSettingUndo(EffectColorSettingComponent& window)
        : UndoItemTemplate(std::shared_ptr<EffectColorSettingComponent>(&window, [](auto*) {})) {
        storeBefore();
    }

protected:
    void capture(SwatchState& state) override { state = {target->color, target->previousColor}; }
    void restore(const SwatchState& state, Edit::UpdateSection&) override {
        // The window may have been rebuilt since: the state goes to the one that lives now.
        auto* window = System::Singleton<EffectColorSettingComponent>::instance();
        if (!window) return;
        // Only the window's two colours are put back. The target's item is not written here; its
        // own undo entry, pushed in the same step, stands for it.
        window->previousColor = state.previous;
        window->setColor(state.color);
        window->reloadEditors();
    }
};

}  // namespace

float contrastGrey(const System::RGBA& c) {
    float l = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
    l = l < 0.5f ? l + 0.66f : l - 0.66f;
    return std::clamp(l, 0.2f, 0.8f);
}

// ---- slider blocks

EffectColorInputBase::EffectColorInputBase(Window::WindowControl& parent, EffectColorSettingComponent& window,
                                           const std::array<const wchar_t*, 3>& labels)
    : WindowControlRenderTarget(parent, 0, 0, 1, 1), window_(window), itemHeight_(Setting::settingItemHeight),
      focusGroup_(std::make_shared<Control::EditFocusGroup::List>()) {
    layout_ = std::make_unique<Control::LayoutControl>(*this, 0, 0, 0, 0);
    const int32_t h = itemHeight_, pitch = h + 2;
    for (size_t i = 0; i < 3; ++i) {
        labels_[i] = std::make_unique<Control::TextControl>(*layout_, 0, int32_t(i) * pitch, h, h, labels[i], 1);
        auto& s = *(sliders_[i] = std::make_unique<Control::SliderInputControl>(*layout_, h, int32_t(i) * pitch, h));
        s.edit().addEdit(focusGroup_);
        // The step opened here is the one applyColor finds open, so the changes up to endFunction
        // share one undo step.
        s.beginFunction = [this](Control::SliderInputControl&) { window_.beginDragStep(); };
        s.endFunction = [this](Control::SliderInputControl&) { window_.endDragStep(); };
    }
    applySliderOptions();
}

EffectColorInputBase::~EffectColorInputBase() = default;

// Without a SettingComponent the cursor stays visible and positionCursor is on. The second option
// is stored as "hidden", hence the reversed test.
void EffectColorInputBase::applySliderOptions() {
    auto* settings = System::Singleton<SettingComponent>::instance();
    for (auto& s : sliders_) {
        s->hiddenCursorDrag = settings && settings->settings.slideMouseHidden != 0;
        s->positionCursor = !settings || settings->settings.sliderCursorHidden == 0;
    }
}

void EffectColorInputBase::procMove() {
    const Window::Rect& r = fullRect();
    const int32_t h = itemHeight_, pitch = h + 2;
    layout_->setLayoutSpec(0, 0, r.w, r.h);
    for (size_t i = 0; i < 3; ++i) {
        labels_[i]->setLayoutSpec(0, int32_t(i) * pitch, h, h);
        sliders_[i]->setLayoutSpec(h, int32_t(i) * pitch, 0, h);
        sliders_[i]->procMove();
    }
}

void EffectColorInputBase::procPaint() {
    {
        // The scope ends with this block, before the labels and sliders paint themselves. If it
        // cannot be opened, they are skipped too.
        DrawScope scope(*this);
        if (!scope) return;
        // Translucent: over the background, so a repaint of the inputs alone looks the same.
        fillArea(brush("Background"));
        fillArea(brush("Grouping"));
    }
    for (auto& label : labels_) label->procPaint();
    for (auto& s : sliders_) s->procPaint();
}

EffectColorInputRGBControl::EffectColorInputRGBControl(Window::WindowControl& parent,
                                                       EffectColorSettingComponent& window)
    : EffectColorInputBase(parent, window, {L"R", L"G", L"B"}) {
    for (size_t i = 0; i < 3; ++i) {
        slider(i).setRange(0, 0, 255, 1);
        slider(i).changeFunction = [this, i](Control::SliderInputControl& s) {
            if (loading_) return;
            // Starts from the window's colour, not from the other two sliders, so only channel i
            // changes. A slider value of 128.7 is cut to 128 and stored as 128/255.
            System::RGBA next = window_.color;
            float* channel[3] = {&next.r, &next.g, &next.b};
            *channel[i] = float(std::trunc(s.getValue())) / 255.0f;
            window_.setColor(next);
            window_.applyColor();
        };
    }
    // Called here and not in the base constructor, where reload is still pure virtual.
    reload();
}

void EffectColorInputRGBControl::reload() {
    applySliderOptions();
    const Media::RGB8 bytes = Media::RGB8::fromFloat(window_.color.r, window_.color.g, window_.color.b);
    loading_ = true;
    slider(0).setValue(bytes.r);
    slider(1).setValue(bytes.g);
    slider(2).setValue(bytes.b);
    loading_ = false;
}

EffectColorInputHSVControl::EffectColorInputHSVControl(Window::WindowControl& parent,
                                                       EffectColorSettingComponent& window)
    : EffectColorInputBase(parent, window, {L"H", L"S", L"V"}) {
    const double maximum[3] = {360, 100, 100};
    for (size_t i = 0; i < 3; ++i) {
        slider(i).setRange(0, 0, maximum[i], 0.1);
        // Writes the component directly, since setColor would derive it again from the RGB colour
        // and lose it at black or grey. With V at 0, moving H leaves the colour black but the new
        // hue is kept. An S of 50 is stored as 50/100 = 0.5.
        slider(i).changeFunction = [this, i, scale = maximum[i]](Control::SliderInputControl& s) {
            if (loading_) return;
            const float x = std::clamp(float(s.getValue() / scale), 0.0f, 1.0f);
            float* component[3] = {&window_.hue, &window_.saturation, &window_.value};
            *component[i] = x;
            window_.color = Media::RGB8::fromHSV({window_.hue, window_.saturation, window_.value});
            window_.applyColor();
        };
    }
    // The first values come from the colour itself; later ones from the hue and saturation kept
    // through black and greys.
    const Media::HSV hsv = Media::RGB8::toHSV(window_.color.r, window_.color.g, window_.color.b);
    applySliderOptions();
    loading_ = true;
    slider(0).setValue(hsv.h * 360.0);
    slider(1).setValue(hsv.s * 100.0);
    slider(2).setValue(hsv.v * 100.0);
    loading_ = false;
}

// Reads the window's kept components instead of converting its colour, so H and S do not jump when
// V reaches 0.
void EffectColorInputHSVControl::reload() {
    applySliderOptions();
    loading_ = true;
    slider(0).setValue(window_.hue * 360.0);
    slider(1).setValue(window_.saturation * 100.0);
    slider(2).setValue(window_.value * 100.0);
    loading_ = false;
}

// ---- swatch

EffectColorPreviewControl::EffectColorPreviewControl(Window::WindowControl& parent, EffectColorSettingComponent& window)
    : WindowControlRenderTarget(parent, 0, 0, 1, 1), window_(window) {}

// The corner is the last quarter each way: a width of 100 puts its left edge at 75.
void EffectColorPreviewControl::procMove() {
    cornerX_ = fullRect().w * 3 / 4;
    cornerY_ = fullRect().h * 3 / 4;
}

void EffectColorPreviewControl::procMouseMove(int32_t x, int32_t y) {
    const bool next = x >= cornerX_ && y >= cornerY_;
    // Repaints only when the pointer crosses the corner's edge, not on each move.
    if (next == hover_) return;
    hover_ = next;
    trackMouseEvent();
    repaint();
}

void EffectColorPreviewControl::procMouseLeave() {
    hover_ = false;
    repaint();
}

void EffectColorPreviewControl::procLButtonDown(int32_t, int32_t) {
    // With equal bytes a swap would change nothing visible, yet would leave an undo step behind.
    if (!hover_ || sameBytes(window_.previousColor, window_.color)) return;
    Undo::UndoService* undo = window_.hasTarget() ? undoService() : nullptr;
    // The step is opened and filled before the swap, while both colours still have their old
    // values. applyColor then finds it open and starts none of its own. Without a target the swap
    // is not recorded.
    if (undo) {
        undo->openStep();
        undo->push(std::make_unique<ColorSettingUndo>(window_));
        window_.target.pushUndo(*undo);
    }
    const System::RGBA old = window_.previousColor;
    window_.previousColor = window_.color;
    window_.setColor(old);
    window_.applyColor();
    // Tests the pointer taken at the start, not hasTarget, because applyColor may have cleared the
    // target and the open step still needs its commit.
    if (undo) undo->commit();
}

void EffectColorPreviewControl::procPaint() {
    DrawScope scope(*this);
    if (!scope) return;
    const float w = float(fullRect().w), h = float(fullRect().h);
    Media::RenderTarget& d = drawing();
    ID2D1RenderTarget* t = d.target();
    // The caller owns the returned brush and must release it. On failure b stays null, so each use
    // is tested first.
    auto solid = [t](const System::RGBA& c) {
        ID2D1SolidColorBrush* b = nullptr;
        t->CreateSolidColorBrush(D2D1::ColorF(c.r, c.g, c.b, 1.0f), &b);
        return b;
    };
    auto grey = [&](const System::RGBA& c) {
        const float l = contrastGrey(c);
        return solid({l, l, l, 1});
    };
    d.fillRect(brush("Background"), 0, 0, w, h);
    d.fillRect(brush("Grouping"), 0, 0, w, h);
    const System::RGBA& c = window_.color;
    const System::RGBA& p = window_.previousColor;
    if (ID2D1SolidColorBrush* fill = solid(c)) {
        // Stops 3 pixels short of the right and bottom edges, so the corner swatch, drawn to the
        // full size, sticks out by that much.
        d.fillRect(fill, 0, 0, w - 3, h - 3);
        fill->Release();
    }
    if (ID2D1SolidColorBrush* frame = grey(c)) {
        t->DrawRectangle(D2D1::RectF(0.5f, 0.5f, w - 3.5f, h - 3.5f), frame, 1.0f);
        frame->Release();
    }
    const float cx = float(cornerX_), cy = float(cornerY_);
    if (ID2D1SolidColorBrush* fill = solid(p)) {
        t->FillRectangle(D2D1::RectF(cx, cy, w, h), fill);
        fill->Release();
    }
    if (ID2D1SolidColorBrush* frame = grey(p)) {
        // The inset of 0.75 is half the stroke width, which puts the frame's outer edge exactly on
        // the swatch's edge.
        t->DrawRectangle(D2D1::RectF(cx + 0.75f, cy + 0.75f, w - 0.75f, h - 0.75f), frame, 1.5f);
        frame->Release();
    }
    if (hover_) {
        // Both strokes follow the same rectangle; the 2 wide one covers the middle of the 3 wide
        // one and leaves a rim of 0.5 on either side.
        t->DrawRectangle(D2D1::RectF(cx + 1, cy + 1, w - 1, h - 1), brush("AnchorEdge"), 3.0f);
        t->DrawRectangle(D2D1::RectF(cx + 1, cy + 1, w - 1, h - 1), brush("AnchorHover"), 2.0f);
    }
}

}  // namespace Component
