/*
 * Edits one colour item through typed hex digits, a preset menu, a screen pick or the separate
 * colour window. Presets and picks go through setColor, which commits to the item and its twins in
 * one section. Typing takes another path: beginFunction opens an undo step and saves the effects,
 * applyHexText writes each accepted text directly, and endFunction commits the step. reloadValue
 * then brings the digits, the decimal text and the swatch in line with the item.
 */
#include "ui/setting/items/EffectItemColorControl.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "core/Singleton.h"
#include "core/TranslateService.h"
#include "core/WindowMouseService.h"
#include "effect/EffectBase.h"
#include "effect/Palette.h"
#include "media/RGB8.h"
#include "media/StyleResource.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"
#include "ui/setting/EffectColorSettingComponent.h"
#include "ui/setting/SettingComponent.h"
#include "ui/setting/panel/EffectSetting.h"
#include "ui/tools/MenuBuilder.h"
#include "window/WindowMenu.h"

namespace Component {

namespace {

// Entries of the window's bitmap list: the colour-edit and the screen-pick images.
constexpr size_t kColorEditBitmap = 21, kPickBitmap = 19;

Undo::UndoService& undoService() { return *System::Singleton<Undo::UndoService>::instance(); }

// A section that refreshes what shows a colour, on the shown object.
struct ColorSection {
    explicit ColorSection(const std::shared_ptr<Edit::Object>& target)
        : section(*System::Singleton<Edit::EditService>::instance()) {
        section.objectChanged = 1;
        section.timeControlWindow = 1;
        section.colorWindow = 1;
        section.target = target;
    }
    Edit::UpdateSection section;
};

// A null colour means unset: the channels go to 0 and none is raised. Any real colour clears none,
// so black and unset stay distinct although both hold 0,0,0.
void setState(Effect::EffectItemColor& item, const Media::RGB8* color) {
    item.red = color ? color->r : 0;
    item.green = color ? color->g : 0;
    item.blue = color ? color->b : 0;
    item.none = color ? 0 : 1;
}

}  // namespace

EffectItemColorControl::EffectItemColorControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect,
                                               Effect::EffectItem& item)
    : EffectItemControl(panel, std::move(effect), item, settingWindow().itemHeight() + 2) {
    const int32_t u = settingWindow().itemHeight();
    label_ = std::make_unique<Control::TextIconButtonControl>(inner_, 0, 0, headerWidth_, 0, labelText());
    label_->clickFunction = [this](Control::ButtonControl&) { showPresetMenu(); };
    label_->iconToolTip = L"色を編集";
    label_->setIconBitmap(bitmaps().bitmap(kColorEditBitmap));
    label_->iconClickFunction = [this](Control::TextIconButtonControl&) {
        // Hands over the item's address, which procPaint later compares to decide whether the icon
        // is lit.
        if (auto* window = System::Singleton<EffectColorSettingComponent>::instance())
            window->setTarget(object(), &item_, true);
    };
    addPart(*label_);

    const int32_t hexX = headerWidth_ + margin_;
    hex_ = std::make_unique<Control::ButtonInputControl>(inner_, hexX, 0, headerWidth_, 0);
    hex_->valueFilter = std::wregex(L"^([0-9a-zA-Z]{6}|)$");
    hex_->edit().filter.emplace(L"[0-9a-zA-Z]");
    if (optional()) hex_->placeholder = L"未指定";
    hex_->edit().addEdit(EffectSetting::getFocusGroupList());
    // The effects are saved before the first keystroke changes them, twins included, so that one
    // undo brings back every object. applyHexText records nothing itself and relies on this having
    // run.
    hex_->beginFunction = [this](Control::ButtonInputControl&) {
        Undo::UndoService& undo = undoService();
        undo.openStep();
        undo.pushEffectUpdate(effect_);
        for (const SameItem& same : findSameItems()) undo.pushEffectUpdate(same.effect);
    };
    hex_->changeFunction = [this](Control::ButtonInputControl& input) { applyHexText(input.value); };
    hex_->endFunction = [this](Control::ButtonInputControl&) {
        undoService().commit();
        reloadValue();
    };
    addPart(*hex_);

    // Parts are placed from left to right, each from the previous one. With a header of 100, a
    // margin of 4 and u of 20, the hex input starts at 104, the pick button at 202, the swatch at
    // 222 and the decimal text at 242.
    const int32_t pickX = hexX + headerWidth_ - margin_ + 2;
    pick_ = std::make_unique<Control::BitmapButtonControl>(inner_, pickX, 0, u, 0);
    pick_->bitmap = bitmaps().bitmap(kPickBitmap);
    pick_->toolTip = L"画面上から色を取得";
    pick_->clickFunction = [this](Control::ButtonControl&) { beginPick(); };
    addPart(*pick_);

    swatch_ = std::make_unique<Control::RectControl>(inner_, pickX + u, 0, u, 0);
    swatch_->paintFunction = [this](Control::RectControl& rect) { paintSwatch(rect); };
    addPart(*swatch_);

    info_ = std::make_unique<Control::TextControl>(inner_, pickX + 2 * u, 0, 0, 0, L"", 2);
    addPart(*info_);
    reloadValue();
}

void EffectItemColorControl::procPaint() {
    // The icon stays lit while the colour window edits this very item.
    auto* window = System::Singleton<EffectColorSettingComponent>::instance();
    // Worked out anew on each paint, before the base class draws, because the colour window can be
    // hidden or given another target without telling this row.
    label_->iconActive = window && !window->isHidden() && window->target.item == &item_;
    EffectItemControl::procPaint();
}

EffectItemColorControl::~EffectItemColorControl() {
    info_.reset();
    swatch_.reset();
    pick_.reset();
    hex_.reset();
    label_.reset();
}

// Can run in the middle of a typing run, called by applyHexText, which is why setText is told
// whether the input is being edited. Red 255, green 128 and blue 0 give "ff8000" and "255,128,0".
// While a pick is running, the prompt takes the place of the decimal text, even if the colour is
// unset.
void EffectItemColorControl::reloadValue() {
    if (item_.none) {
        hex_->setText(L"", !hex_->editing, false);
    } else {
        wchar_t text[8];
        std::swprintf(text, 8, L"%02x%02x%02x", item_.red, item_.green, item_.blue);
        hex_->setText(text, !hex_->editing, false);
    }
    if (picking_) {
        info_->text = L"マウスクリックで色を取得";
        if (auto* translate = System::Singleton<Translate::TranslateService>::instance(); translate && Translate::active)
            info_->text = translate->translate(info_->text.c_str(), L"Message");
    } else if (item_.none) {
        info_->text.clear();
    } else {
        // The longest text, "255,255,255", needs 12 characters with its terminator, so 16 are
        // enough.
        wchar_t text[16];
        std::swprintf(text, 16, L"%d,%d,%d", item_.red, item_.green, item_.blue);
        info_->text = text;
    }
    repaint();
}

// Null comes from a pick that brought no colour: the item is left alone, but the section still
// closes with its refreshes and the row is reloaded.
void EffectItemColorControl::setColor(const uint8_t* rgb) {
    ColorSection scope(object());
    scope.section.panelValues = 1;
    if (rgb) {
        const Media::RGB8 color{rgb[0], rgb[1], rgb[2]};
        commit(scope.section, [&color](Effect::EffectItem& item) {
            auto* target = dynamic_cast<Effect::EffectItemColor*>(&item);
            if (!target) return false;
            setState(*target, &color);
            return true;
        });
    }
    // Read before close, as the row may no longer exist afterwards.
    const bool stays = !scope.section.panelRebuild;  // a rebuild destroys this row
    scope.section.close();
    if (stays) reloadValue();
}

void EffectItemColorControl::applyHexText(const std::wstring& text) {
    ColorSection scope(object());
    Media::RGB8 color;
    const Media::RGB8* state = nullptr;
    // Only an optional colour may be emptied, and then state stays null, which means unset. For
    // any other colour an empty text fails the length test below and changes nothing.
    if (!(optional() && text.empty())) {
        // Six hex digits only: "zzzzzz" passes the input's pattern but is no colour.
        if (text.size() != 6 || text.find_first_not_of(L"0123456789abcdefABCDEF") != std::wstring::npos) {
            scope.section.close();
            return;
        }
        try {
            Media::RGB8::parseHex(text, color);
        } catch (const std::exception&) {
            scope.section.close();
            return;
        }
        state = &color;
    }
    // Written directly instead of through commit, since the open typing step already holds the old
    // values.
    setState(item_, state);
    const auto twins = findSameItems();
    for (const SameItem& same : twins)
        if (auto* twin = dynamic_cast<Effect::EffectItemColor*>(same.item)) setState(*twin, state);
    if (!twins.empty()) reloadValue();
    scope.section.close();
}

// Starts the pick and returns; the colour arrives later in procColorPick. picking_ is raised
// before reloadValue so that the row shows the prompt.
void EffectItemColorControl::beginPick() {
    picking_ = true;
    System::Singleton<Window::WindowMouseService>::instance()->startColorPick(this);
    ColorSection scope(object());
    undoService().begin(scope.section);
    if (optional() && !item_.none) {
        // The effect is saved before the colour is cleared, otherwise undo would bring back the
        // unset state.
        undoService().pushEffectUpdate(effect_);
        setState(item_, nullptr);
    }
    reloadValue();
    scope.section.close();
}

void EffectItemColorControl::procColorPick(const uint8_t* rgb) {
    // Lowered before setColor, whose reloadValue would otherwise keep showing the prompt.
    picking_ = false;
    setColor(rgb);
}

void EffectItemColorControl::showPresetMenu() {
    Window::PopupMenu menu;
    Menu::insertPresetColorMenu(menu, [this](Effect::PresetColorDefine& define) {
        const Media::RGB8 c = Media::RGB8::fromFloat(define.color.r, define.color.g, define.color.b);
        const uint8_t rgb[3] = {c.r, c.g, c.b};
        setColor(rgb);
    });
    // An empty popup is not shown.
    if (GetMenuItemCount(menu.handle()) > 0) menu.show();
}

// Keeps the outline visible against its fill. Black has luma 0 and gets 0.66, white has luma 1 and
// gets 0.34. Pure green has 0.587, and 0.587 - 0.66 falls below zero, so it is raised to 0.2; pure
// red, 0.299 + 0.66, is cut to 0.8.
float EffectItemColorControl::outlineGrey(uint8_t r, uint8_t g, uint8_t b) {
    const float y = 0.299f * r / 255.0f + 0.587f * g / 255.0f + 0.114f * b / 255.0f;
    return std::clamp(y < 0.5f ? y + 0.66f : y - 0.66f, 0.2f, 0.8f);
}

void EffectItemColorControl::paintSwatch(Control::RectControl& rect) {
    const float w = float(rect.fullRect().w), h = float(rect.fullRect().h);
    auto& d = rect.drawing();
    ID2D1RenderTarget* target = d.target();
    if (!target) return;
    auto solid = [target](float r, float g, float b) {
        Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> brush;
        // Attach takes over the reference that create returns without adding another, so the brush
        // is released when the pointer goes out of scope.
        brush.Attach(Resource::ColorBrush::create(target, D2D1_COLOR_F{r, g, b, 1.0f}));
        return brush;
    };
    // An unset colour is drawn as a bare grey frame with no fill, which tells it apart from black.
    if (item_.none) {
        d.drawRect(solid(0.66f, 0.66f, 0.66f).Get(), 0, 0, w, h, 1.0f);
        return;
    }
    // The fill is inset by 1 on each side to leave room for the outline.
    d.fillRect(solid(item_.red / 255.0f, item_.green / 255.0f, item_.blue / 255.0f).Get(), 1, 1, w - 2, h - 2);
    const float grey = outlineGrey(item_.red, item_.green, item_.blue);
    d.drawRect(solid(grey, grey, grey).Get(), 0, 0, w, h, 1.0f);
}

}  // namespace Component
