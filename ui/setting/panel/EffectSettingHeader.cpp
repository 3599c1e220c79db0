/*
 * Builds, lays out and paints the header row of an effect panel. The constructor makes the fold
 * button and the name; configure then adds the buttons that suit the effect's kind, from the right
 * edge inwards, and finishes with refresh. State flows two ways: refresh copies the flags of the
 * effect and the shown object into the checks, while a click goes through an edit command. A press
 * on the free area is handed to the panel, which does the dragging. Painting and moving pass
 * through the children by hand, using a list of plain pointers to the placed buttons.
 */
#include "ui/setting/panel/EffectSettingHeader.h"

#include <algorithm>

#include "core/BaseMenu.h"
#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "effect/EffectBase.h"
#include "effect/EffectDefine.h"
#include "effect/EffectPresetManager.h"
#include "effect/EffectService.h"
#include "project/EditCommand.h"
#include "project/Object.h"
#include "ui/setting/SettingComponent.h"
#include "ui/setting/panel/EffectSetting.h"
#include "ui/tools/MenuBuilder.h"
#include "window/WindowMenu.h"

namespace Component {

namespace {

// The triangle points right while folded and down while expanded; a small square marks a panel
// with nothing to fold. The shapes are static because the fold button keeps a pointer to the one
// it shows.
const Media::IconShape& foldIcon(EffectSettingHeader::Fold state) {
    static const Media::IconShape folded{{{0.35f, 0.25f}, {0.35f, 0.75f}, {0.7f, 0.5f}}, {}, {}};
    static const Media::IconShape expanded{{{0.25f, 0.35f}, {0.75f, 0.35f}, {0.5f, 0.7f}}, {}, {}};
    static const Media::IconShape none{{}, {{{0.4f, 0.4f}, {0.6f, 0.6f}}}, {}};
    return state == EffectSettingHeader::Fold::Folded ? folded
           : state == EffectSettingHeader::Fold::Expanded ? expanded
                                                          : none;
}

SettingComponent& settingWindow() { return *System::Singleton<SettingComponent>::instance(); }

// Entries of the window's bitmap list: the check bitmaps on and off, and the switch button.
constexpr size_t kCameraOn = 1, kCameraOff = 2, kSwitchBitmap = 5, kLockOn = 8, kLockOff = 9, kClippingOn = 10,
                 kClippingOff = 11, kGroupOn = 12, kGroupOff = 13;

// Three stacked bars: the preset list.
const Media::IconShape& presetIcon() {
    static const Media::IconShape shape{
        {}, {{{0.25f, 0.25f}, {0.75f, 0.33f}}, {{0.25f, 0.46f}, {0.75f, 0.54f}}, {{0.25f, 0.67f}, {0.75f, 0.75f}}}, {}};
    return shape;
}

// Compares the internal name in full, not the translated display name the header shows, so the
// result does not depend on the translation.
bool named(const Effect::EffectBase& effect, std::wstring_view name) { return std::wstring_view(effect.name) == name; }

// Shows the popup at the cursor unless it is empty, while an object is shown.
void showPopup(const std::function<void(Window::PopupMenu&)>& build) {
    if (!settingWindow().object) return;
    Window::PopupMenu menu;
    build(menu);
    if (GetMenuItemCount(menu.handle()) > 0) menu.show();
}

// A check drawn as a filled square while on.
class HeaderCheck : public Control::CheckButtonControl {
public:
    using CheckButtonControl::CheckButtonControl;
    void drawContent(float w, float h) override {
        // The square's side is half the smaller dimension, centred, and the fill sits 2 inside the
        // border. For 20 by 18 the side is 9, the border starts at (5.5, 4.5) and the fill is 5 by
        // 5 at (7.5, 6.5).
        const float s = std::min(w, h) * 0.5f;
        drawing().drawRect(brush("Border"), (w - s) / 2, (h - s) / 2, s, s, 1.0f);
        if (checked) drawing().fillRect(brush("Text"), (w - s) / 2 + 2, (h - s) / 2 + 2, s - 4, s - 4);
    }
};

}  // namespace

EffectSettingHeader::EffectSettingHeader(EffectSetting& panel, Window::WindowControl& area, int32_t itemHeight)
    : WindowControlRenderTarget(area, 0, 2, 0, 0), panel_(panel), u_(itemHeight), row_(*this, 0, 0, 0, itemHeight) {
    foldButton_ = std::make_unique<Control::IconButtonControl>(row_, 0, 0, u_, 0);
    foldButton_->icon = &foldIcon(fold_);
    // An input and its output share one header, so both names are shown, as in "A [B]"; a panel
    // with one effect shows just "A".
    std::wstring name = Effect::translatedEffectName(panel.mainEffect()->getDisplayName());
    if (const auto& second = panel.secondEffect())
        name += L" [" + Effect::translatedEffectName(second->getDisplayName()) + L"]";
    name_ = std::make_unique<Control::TextControl>(row_, u_ + 2, 0, 0, 0, name, 2);
    // The row holder takes no mouse: a press on the name or a gap reaches the header.
    System::Singleton<Window::WindowMouseService>::instance()->removeWindowMouse(&row_);
}

EffectSettingHeader::~EffectSettingHeader() {
    // The list holds plain pointers to the buttons, so it is emptied before they are released. The
    // controls themselves were created inside row_ and go while row_ still exists, as members are
    // destroyed after this body.
    placedButtons_.clear();
    camera_.reset();
    group_.reset();
    clipping_.reset();
    preset_.reset();
    switch_.reset();
    lock_.reset();
    enable_.reset();
    name_.reset();
    foldButton_.reset();
}

void EffectSettingHeader::setFold(Fold state) {
    fold_ = state;
    foldButton_->icon = &foldIcon(state);
    // A panel with nothing to fold keeps the button as a marker, but it cannot be pressed.
    foldButton_->enabled = state != Fold::None;
}

template <class T>
T& EffectSettingHeader::place(std::unique_ptr<T>& button) {
    // Counted up first, so the number is that of the new button. With u_ 24, the second button
    // gets x -48 and width 18, and the name's layout is shortened to -48 to make room for it.
    ++placed_;
    button = std::make_unique<T>(row_, -placed_ * u_, 4, u_ - 6, -2);
    name_->setLayoutSpec(u_ + 2, 0, -placed_ * u_, 0);
    // Place a slot once per header: filling it again would free the old button while its pointer
    // stayed in this list.
    placedButtons_.push_back(button.get());
    return *button;
}

Control::CheckButtonControl& EffectSettingHeader::placeCheck(std::unique_ptr<Control::CheckButtonControl>& check) {
    std::unique_ptr<HeaderCheck> made;
    place(made);
    // Moving the pointer into the base-typed slot does not move the control, so the address
    // place() has just listed remains valid.
    check = std::move(made);
    check->framed = false;
    // Asked for at the time of drawing, so the check follows selection and hover without being
    // updated here.
    check->backgroundFunction = [this] { return background(); };
    return *check;
}

Control::CheckButtonControl& EffectSettingHeader::placeBitmapCheck(std::unique_ptr<Control::CheckButtonControl>& check,
                                                                   size_t on, size_t off) {
    std::unique_ptr<Control::CheckBitmapButtonControl> made;
    place(made);
    // Set while the pointer still has the bitmap type; after the move below the slot knows the
    // control as a plain check.
    made->bitmapOn = bitmaps().bitmap(on);
    made->bitmapOff = bitmaps().bitmap(off);
    check = std::move(made);
    check->framed = false;
    check->backgroundFunction = [this] { return background(); };
    return *check;
}

// The order of the place calls is the order on screen: the enable check is rightmost, then lock,
// switch, preset, clipping, group and camera follow to the left, each where it applies. Leaving
// one out closes the gap.
void EffectSettingHeader::configure(bool firstPanel) {
    const auto& effect = panel_.mainEffect();
    const auto& output = panel_.secondEffect();
    const bool input = effect->kind == Effect::kKindInput;
    // A click is wired up when there are item rows or a second effect to fold; otherwise the
    // button does nothing.
    if (!effect->items.empty() || output) foldButton_->clickFunction = [this](auto&) { panel_.toggleFold(); };
    Control::CheckButtonControl& enable = placeCheck(enable_);
    // On the first panel the check of anything but a filter is labelled as showing or hiding the
    // object; elsewhere it is labelled as switching the filter.
    enable.toolTip = firstPanel && effect->kind != Effect::kKindFilter ? L"オブジェクトの表示・非表示"
                                                                       : L"フィルタ効果の有効・無効";
    // The effect is captured as a shared pointer, so the callback keeps it alive, while the object
    // is looked up at the time of the click.
    enable.setCheckFunction([effect](Control::CheckButtonControl& check) {
        Edit::EditCommand::setEnableEffect(settingWindow().object, effect, check.checked);
    });
    if (effect->media != Effect::kMediaAudio && !named(*effect, L"フィルタオブジェクト")) {
        Control::CheckButtonControl& lock = placeBitmapCheck(lock_, kLockOn, kLockOff);
        lock.toolTip = L"プレビュー編集の操作をロック";
        lock.setCheckFunction([effect](Control::CheckButtonControl& check) {
            Edit::EditCommand::setLockEffect(settingWindow().object, effect, check.checked);
        });
    }

    // One switch button: a filter to one of the same label, an input (with its output) or a
    // scene change to one of the same family.
    const bool sceneChange = effect->kind == Effect::kKindControl && effect->objectMedia == Effect::kMediaNone &&
                             effect->filterObject;
    if (effect->kind == Effect::kKindFilter) {
        // Stored as a function because the list is built at each click, for the object shown then.
        switchMenu_ = [effect](Window::PopupMenu& menu) {
            Menu::insertSameLabelEffectMenu(menu, settingWindow().object, *effect);
        };
        place(switch_).toolTip = L"フィルタ効果を切替\n同じラベルのフィルタに切り替えます";
    } else if (input || sceneChange) {
        // An input passes its output along, which may be null, so the pair can be switched
        // together; a scene change has its main effect alone.
        switchMenu_ = [effect, output, input](Window::PopupMenu& menu) {
            if (input) Menu::insertSwitchInputMenu(menu, settingWindow().object, *effect, output.get());
            else Menu::insertSwitchControlMenu(menu, settingWindow().object, *effect);
        };
        place(switch_).toolTip = L"オブジェクトの切替\n同じラベルのオブジェクトに切り替えます";
    }
    // Empty for effects that are neither filter, input nor scene change; those get no switch
    // button.
    if (switch_) {
        switch_->bitmap = bitmaps().bitmap(kSwitchBitmap);
        switch_->clickFunction = [this](Control::ButtonControl&) {
            showPopup([this](Window::PopupMenu& menu) { buildSwitchMenu(menu); });
        };
    }
    if (!effect->items.empty()) {
        Control::IconButtonControl& preset = place(preset_);
        preset.icon = &presetIcon();
        preset.toolTip = L"プリセットを適用";
        preset.clickFunction = [this](Control::ButtonControl&) {
            showPopup([this](Window::PopupMenu& menu) { buildPresetMenu(menu); });
        };
    }

    if (input) {
        // True for an output that yields a picture, alone or with sound, other than the one named
        // here. Clipping and camera need this; the group check is placed for each input.
        const bool picture = output && (output->media == Effect::kMediaVideo || output->media == Effect::kMediaBoth) &&
                             !named(*output, L"基本出力");
        if (picture) {
            Control::CheckButtonControl& clipping = placeBitmapCheck(clipping_, kClippingOn, kClippingOff);
            clipping.toolTip = L"クリッピングオブジェクトの有効・無効\n下位レイヤーのオブジェクトを切り抜きする";
            clipping.setCheckFunction([](Control::CheckButtonControl& check) {
                Edit::EditCommand::setEnableClippingObject(settingWindow().object, check.checked);
            });
        }
        placeBitmapCheck(group_, kGroupOn, kGroupOff).toolTip = L"グループ制御の対象";
        if (picture) {
            Control::CheckButtonControl& camera = placeBitmapCheck(camera_, kCameraOn, kCameraOff);
            camera.toolTip = L"カメラ制御の対象";
            camera.setCheckFunction([](Control::CheckButtonControl& check) {
                Edit::EditCommand::setEnableCameraObject(settingWindow().object, check.checked);
            });
        }
    } else if (!output && (named(*effect, L"グループ制御") || named(*effect, L"グループ制御(音声)"))) {
        // A group control effect without an output gets the same check under another tooltip; both
        // set the group flag of the object.
        placeBitmapCheck(group_, kGroupOn, kGroupOff).toolTip = L"上位のグループ制御の対象";
    }
    if (group_)
        group_->setCheckFunction([](Control::CheckButtonControl& check) {
            Edit::EditCommand::setEnableGroupObject(settingWindow().object, check.checked);
        });
    // Comes last because the checks were created without a state; here they take the current
    // flags.
    refresh();
}

void EffectSettingHeader::buildSwitchMenu(Window::PopupMenu& menu) {
    if (switchMenu_ && settingWindow().object) switchMenu_(menu);
}

void EffectSettingHeader::buildPresetMenu(Window::PopupMenu& menu) {
    const auto& object = settingWindow().object;
    if (!object) return;
    Window::BaseMenu presets;
    Effect::EffectPresetManager::appendPresetMenu(presets, object, panel_.mainEffect(), false);
    menu.appendMenu(presets);
}

// Returns whether a check changed, so a caller can tell if a repaint is needed. Slots that were
// not placed are skipped, and `checked` is assigned directly, so no edit command is issued.
bool EffectSettingHeader::refresh() {
    bool changed = false;
    auto set = [&changed](Control::CheckButtonControl* check, bool on) {
        if (!check || check->checked == on) return;
        check->checked = on;
        changed = true;
    };
    const auto& effect = panel_.mainEffect();
    set(enable_.get(), !effect->disable);
    set(lock_.get(), effect->displayLock != 0);
    // These three flags belong to the object, not the effect; with no object shown the checks keep
    // their last state.
    if (const auto& object = settingWindow().object) {
        set(clipping_.get(), object->clipping != 0);
        set(group_.get(), object->groupControl != 0);
        set(camera_.get(), object->camera != 0);
    }
    return changed;
}

ID2D1Brush* EffectSettingHeader::background() const {
    // Selection is tested first, so hovering does not alter the colour of a selected panel.
    if (panel_.isSelected()) return brush("GroupingSelect");
    return brush(hovered ? "GroupingHover" : "Grouping");
}

void EffectSettingHeader::procLButtonDown(int32_t x, int32_t y) {
    // The free area of the header starts a panel drag.
    const Window::Rect& mine = visibleRect();
    const Window::Rect& panel = panel_.visibleRect();
    // With the panel as capture receiver, the mouse moves that follow go to it and not to the
    // header.
    System::Singleton<Window::WindowMouseService>::instance()->setCaptureReceiver(&panel_);
    // Turns header coordinates into panel coordinates: with the header at x 10 and the panel at x
    // 8, a press at 5 becomes 5 + 10 - 8 = 7.
    panel_.procLButtonDown(x + mine.x - panel.x, y + mine.y - panel.y);
}

void EffectSettingHeader::procPaint() {
    DrawScope scope(*this);
    if (!scope) return;
    const Window::Rect& r = fullRect();
    // The header's colours are translucent: each is laid on "Background", never on the header's
    // last picture, which would grow lighter at every repaint.
    const float inset = panel_.isSelected() ? 2.0f : 0.0f;
    // While selected, a margin of 2 on each side is left unpainted: a header of 200 by 28 fills
    // 196 by 24 from (2, 2).
    const float x = inset, y = inset, w = float(r.w) - 2 * inset, h = float(r.h) - 2 * inset;
    drawing().fillRect(brush("Background"), x, y, w, h);
    drawing().fillRect(background(), x, y, w, h);
    foldButton_->background = background();
    foldButton_->procPaint();
    name_->procPaint();
    for (Control::ButtonControl* button : placedButtons_) {
        // Bitmap and icon buttons hold a brush that must be renewed at each paint, as selection or
        // hover may have changed; the checks fetch theirs through backgroundFunction.
        if (auto* bitmap = dynamic_cast<Control::BitmapButtonControl*>(button)) bitmap->background = background();
        if (auto* icon = dynamic_cast<Control::IconButtonControl*>(button)) icon->background = background();
        button->procPaint();
    }
}

void EffectSettingHeader::procMove() {
    // The row comes first because its children are laid out within it; each child then gets its
    // new rectangle before its own procMove runs.
    row_.updateRect();
    std::vector<Window::WindowControl*> children{foldButton_.get(), name_.get()};
    children.insert(children.end(), placedButtons_.begin(), placedButtons_.end());
    for (Window::WindowControl* child : children) {
        child->updateRect();
        child->procMove();
    }
}

}  // namespace Component
