/*
 * Edits an animated number: one or two sliders for the values around the current section, and a
 * label that opens the movement menu. Slider changes run between the begin and end callbacks,
 * which open and commit one undo step, and are copied to matching items of the other selected
 * objects. Menu choices change the movement or its flags through an update section of their own,
 * reach the linked group as well, and ask for the panel to be rebuilt because the number of values
 * may change. In between, updateFrame follows the current section and procPaint refreshes the
 * label's icon.
 */
#include "ui/setting/items/EffectItemNumberControl.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "core/Singleton.h"
#include "effect/EffectBase.h"
#include "effect/EffectDefine.h"
#include "effect/EffectService.h"
#include "project/EditCommand.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"
#include "ui/setting/EffectTimeSettingComponent.h"
#include "ui/setting/EditFrame.h"
#include "ui/setting/SettingComponent.h"
#include "ui/setting/TimeCurveControl.h"
#include "ui/setting/panel/EffectSetting.h"
#include "ui/tools/MenuBuilder.h"
#include "window/WindowMenu.h"

namespace Component {

namespace {

Undo::UndoService& undoService() { return *System::Singleton<Undo::UndoService>::instance(); }

// The characters a typed value may hold: digits, the four operators, power, modulo, brackets.
const wchar_t kExpressionCharacters[] = L"[0-9+\\-.*/%^()]";

// Image resources 154 (settings) and 159 (time control) in the window's bitmap list.
constexpr size_t kSettingsBitmap = 16, kTimeControlBitmap = 20;

EffectTimeSettingComponent* timeWindow() { return System::Singleton<EffectTimeSettingComponent>::instance(); }

// No movement counts as no parameters, so callers need no null test of their own.
bool hasParams(const Effect::MovementBase* movement) { return movement && !movement->paramDefaults.empty(); }

}  // namespace

// The value count is taken once here, though the item's values can be resized later; the movement
// changes below request a panel rebuild, which makes a new row with the new count. The section
// index must be set before reloadValue, which picks the values by it.
EffectItemNumberControl::EffectItemNumberControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect,
                                                 Effect::EffectItem& item)
    : EffectItemControl(panel, std::move(effect), item, settingWindow().itemHeight() + 2),
      valueCount_(int32_t(item_.values.size())) {
    label_ = std::make_unique<Control::TextIconButtonControl>(inner_, 0, 0, headerWidth_, 0, labelText());
    label_->clickFunction = [this](Control::ButtonControl&) { showMovementMenu(); };
    label_->iconClickFunction = [this](Control::TextIconButtonControl&) { clickIcon(); };
    addPart(*label_);
    updateLabel();
    slider1_ = std::make_unique<Control::SliderInputControl>(inner_, headerWidth_ + margin_, 0, 0);
    // Made in both layouts, even for a single value; procMove later gives it a place or hides it.
    slider2_ = std::make_unique<Control::SliderInputControl>(inner_, -1, -1, 0);
    setupSlider(*slider1_, 0);
    setupSlider(*slider2_, 1);
    addPart(*slider1_);
    addPart(*slider2_);
    sectionIndex_ = getSectionIndex();
    reloadValue();
}

EffectItemNumberControl::~EffectItemNumberControl() {
    slider2_.reset();
    slider1_.reset();
    label_.reset();
}

// Time control takes precedence over parameters: a movement with both gets the time-control icon.
// Without either, the icon and its tooltip are cleared.
void EffectItemNumberControl::updateLabel() {
    const Effect::MovementBase* movement = item_.movement;
    label_->toolTip = movement ? Effect::translatedEffectName(movement->name) + movementParamsText() : std::wstring();
    ID2D1Bitmap* icon = nullptr;
    if (movement && movement->timeControl) {
        label_->iconToolTip = L"時間制御を編集";
        icon = bitmaps().bitmap(kTimeControlBitmap);
    } else if (hasParams(movement)) {
        label_->iconToolTip = L"設定値を変更";
        icon = bitmaps().bitmap(kSettingsBitmap);
    } else {
        label_->iconToolTip.clear();
    }
    // This runs on every paint of the row, so the bitmap is set only when it differs from the
    // current one.
    if (icon != label_->iconBitmap) label_->setIconBitmap(icon);
}

// True also when the time-control window targets another member of the same linked group, since
// linked items share their movement. A group of fewer than two items does not count.
bool EffectItemNumberControl::timeControlShowsThis() const {
    EffectTimeSettingComponent* window = timeWindow();
    if (!window || window->isHidden() || !item_.movement || !item_.movement->timeControl) return false;
    const Effect::EffectItemNumber* target = window->editor().target().item;
    if (target == &item_) return true;
    const Effect::EffectItemNumberGroup* group = target ? target->group : nullptr;
    return group && group->linked && group->items.size() >= 2 &&
           std::find(group->items.begin(), group->items.end(), &item_) != group->items.end();
}

void EffectItemNumberControl::procPaint() {
    // The movement's parameters may have changed without a rebuild of the row.
    updateLabel();
    label_->iconActive = timeControlShowsThis();
    EffectItemControl::procPaint();
}

// Tests in the same order as updateLabel, so that the click does what the icon shows. Keep the two
// in step.
void EffectItemNumberControl::clickIcon() {
    const Effect::MovementBase* movement = item_.movement;
    if (movement && movement->timeControl) showTimeControl();
    else if (hasParams(movement)) editMovementSettings();
}

void EffectItemNumberControl::showTimeControl() {
    if (EffectTimeSettingComponent* window = timeWindow()) window->showTarget(object(), &item_);
}

void EffectItemNumberControl::editMovementSettings() {
    if (auto shown = object()) Edit::EditCommand::editMovementSettings(shown, item_);
}

void EffectItemNumberControl::toggleGroup() {
    if (auto shown = object(); shown && item_.group)
        Edit::EditCommand::toggleMovementGroup(shown, *item_.group, item_);
}

// The parameter which is 0 for the left slider and 1 for the right; it is added to the section
// index to find the value the slider writes.
void EffectItemNumberControl::setupSlider(Control::SliderInputControl& slider, int which) {
    const SettingComponent::Settings& settings = settingWindow().settings;
    slider.calculator = true;
    slider.edit().filter.emplace(kExpressionCharacters);
    slider.positionCursor = settings.sliderCursorHidden == 0;
    slider.hiddenCursorDrag = settings.slideMouseHidden != 0;
    slider.noButtons = settings.sliderButtonHidden != 0;
    // A position shown in frames: the transform comes first, as the range and the step are
    // read through it (one frame a step).
    if (auto* range = dynamic_cast<Effect::EffectItemTimeRangeNumber*>(&item_);
        range && range->type == Effect::kItemTimeRangeNumber && settings.displayPositionByFrame && range->converter) {
        // The callbacks hold the raw converter pointer, which must stay valid as long as the
        // slider does.
        auto* converter = range->converter;
        slider.transform = true;
        slider.forwardTransform = [converter](double seconds, bool end) { return converter->toFrameValue(seconds, end); };
        slider.backwardTransform = [converter](double frame, bool end) { return converter->toTimeValue(frame, end); };
    }
    const double scale = double(item_.scale);
    // Stored numbers are the shown ones times the scale. With a scale of 100, a stored 1250 reads
    // 12.5 and one step is 0.01.
    slider.setRange(item_.defaultValue / scale, item_.minimum / scale, item_.maximum / scale, 1.0 / scale);
    if (item_.zeroText) slider.zeroText = item_.zeroText;
    slider.edit().addEdit(EffectSetting::getFocusGroupList());
    // The states are recorded before the first change, those of the twins included, because
    // setValue writes to them too.
    slider.beginFunction = [this](Control::SliderInputControl&) {
        undoService().openStep();
        recordUndo();
    };
    slider.changeFunction = [this, which](Control::SliderInputControl& s) {
        // The section is looked up at each change, then held inside the values. With three values,
        // section 1 and the right slider give index 2; with a single value, last is 0 and both
        // sliders write index 0.
        const int32_t last = std::max(int32_t(item_.values.size()) - 1, 0);
        setValue(std::clamp(getSectionIndex() + which, 0, last), s.getValue());
    };
    slider.endFunction = [](Control::SliderInputControl&) { undoService().commit(); };
}

bool EffectItemNumberControl::twoSliders() const { return settingWindow().twoSliders(valueCount_); }

// With two sliders the left one stops at the last value but one, so that the right one still has a
// value to show: of four values the cap is 2, while a lone slider may go to 3. The lower end is
// not limited here; reloadValue and the change callback clamp it.
int32_t EffectItemNumberControl::getSectionIndex() const {
    const int32_t cap = twoSliders() ? std::max(valueCount_ - 2, 0) : std::max(valueCount_ - 1, 0);
    return std::min(cap, settingWindow().sectionIndex);
}

void EffectItemNumberControl::reloadValue() {
    const int32_t n = int32_t(item_.values.size());
    const int32_t i = std::clamp(sectionIndex_, 0, std::max(n - 1, 0));
    const double scale = double(item_.scale);
    // The markers first: a position shown in frames converts the last value as an end.
    slider1_->startMarker = i == 0;
    // With two values and i at 0, the left slider is the start and the right one the end. A lone
    // value is both start and end on the left slider.
    slider1_->endMarker = i + 1 == n;
    slider1_->setValue(double(item_.values[size_t(item_.clampValueIndex(i))]) / scale);
    if (twoSliders()) {
        // Stays on the last value when there is no next one.
        const int32_t j = std::min(i + 1, n - 1);
        slider2_->startMarker = false;
        slider2_->endMarker = i + 2 == n;
        slider2_->setValue(double(item_.values[size_t(item_.clampValueIndex(j))]) / scale);
    }
}

// Called as the frame moves; while the section stays the same there is nothing to read again. On a
// change just the two sliders are painted, not the whole row.
void EffectItemNumberControl::updateFrame() {
    const int32_t index = getSectionIndex();
    if (index == sectionIndex_) return;
    sectionIndex_ = index;
    reloadValue();
    DrawScope scope(*this);
    slider1_->procPaint();
    slider2_->procPaint();
}

void EffectItemNumberControl::procMove() {
    const int32_t width = fullRect().w;
    const int32_t left = headerWidth_ + margin_;
    if (twoSliders()) {
        // Shares what is left beside the header and three margins. A width of 400 with a header of
        // 100 and a margin of 4 gives (400 - 12 - 100) / 2 - 1 = 143; the lower bound of 1 keeps a
        // narrow row from getting a zero or negative width.
        const int32_t w = std::max(1, (width - 3 * margin_ - headerWidth_) / 2 - 1);
        slider1_->setLayoutSpec(left, 0, w, 0);
        slider2_->setLayoutSpec(-w, 0, w, 0);
        slider2_->visible = true;
    } else {
        slider1_->setLayoutSpec(left, 0, 0, 0);
        slider2_->setLayoutSpec(-1, -1, -1, -1);
        slider2_->visible = false;
    }
    // Comes last so that the base works with the layout just set.
    EffectItemBaseControl::procMove();
}

// Records all the twins found, even those setValue then skips for a different movement or value
// count.
void EffectItemNumberControl::recordUndo() {
    Undo::UndoService& undo = undoService();
    undo.pushEffectUpdate(effect_);
    for (const SameItem& same : findSameItems()) undo.pushEffectUpdate(same.effect);
}

// Opens no undo step: the slider's begin callback has done so, and this may run many times within
// it. The value x is in shown units, unscaled. The change notification goes to the shown effect
// alone, not to those of the twins.
void EffectItemNumberControl::setValue(int32_t index, double x) {
    EditFrame frame;
    Edit::UpdateSection section(*System::Singleton<Edit::EditService>::instance());
    section.objectChanged = 1;
    section.timeControlWindow = 1;
    section.panelValues = 1;  // the window then repaints only the rows whose value changed
    section.target = object();
    item_.setValue(x, index);
    effect_->notifyItemChange(section, object(), effect_, item_);
    for (const SameItem& same : findSameItems()) {
        auto* twin = dynamic_cast<Effect::EffectItemNumber*>(same.item);
        // A twin that moves differently or keeps another number of values would take a wrong value.
        if (twin && twin->movement == item_.movement && twin->values.size() == item_.values.size())
            twin->setValue(x, index);
    }
    section.close();
}

// The shown item comes first, then the twins that are number items. The object is passed on
// unchecked, so callers make sure beforehand that one is shown.
void EffectItemNumberControl::applyToSameItems(
    const std::function<void(const std::shared_ptr<Edit::Object>&, Effect::EffectItemNumber&)>& f) {
    f(object(), item_);
    for (const SameItem& same : findSameItems())
        if (auto* twin = dynamic_cast<Effect::EffectItemNumber*>(same.item)) f(same.object, *twin);
}

std::wstring EffectItemNumberControl::movementParamsText() const {
    if (!hasParams(item_.movement)) return {};
    // An item that never had its parameters set moves by the movement's defaults.
    const std::vector<double>& params =
        item_.params.size() == item_.movement->paramDefaults.size() ? item_.params : item_.movement->paramDefaults;
    std::wstring text = L" : ";
    for (size_t i = 0; i < params.size(); ++i) {
        if (i) text += L",";
        // Widening character by character is enough for the plain ASCII of a formatted number.
        std::string value = Effect::formatDouble(params[i]);
        text += std::wstring(value.begin(), value.end());
    }
    return text;
}

void EffectItemNumberControl::showMovementMenu() {
    Window::PopupMenu menu;
    buildMovementMenu(menu);
    menu.show();
}

// Kept apart from showMovementMenu so that the menu can be filled without being shown. An item
// without a movement gets just the list of movements, as the later entries all read from it.
void EffectItemNumberControl::buildMovementMenu(Window::PopupMenu& menu) {
    const Effect::MovementBase* movement = item_.movement;
    // The mark is set by command id, so the position of the entry in the menu does not matter.
    auto check = [](const Window::MenuItem& item, bool on) {
        if (on) CheckMenuItem(item.menu, item.id, MF_BYCOMMAND | MF_CHECKED);
    };
    Menu::insertMovementMenu(menu, item_, [this](Effect::MovementDefine& define) { updateMovement(define); });
    if (!movement) return;
    bool separated = false;
    // Puts one separator before whichever of the three flag entries comes first, and none if the
    // movement offers no flag.
    auto separate = [&] {
        if (!separated) menu.insertSeparator();
        separated = true;
    };
    // A value of -1 means the movement does not offer this flag; 0 and other values do.
    if (movement->acceleration != -1) {
        separate();
        check(menu.insertItem(L"加速", [this] { updateMovementFlag(Effect::EffectItemNumber::kAcceleration); }),
              item_.flags & Effect::EffectItemNumber::kAcceleration);
    }
    if (movement->deceleration != -1) {
        separate();
        check(menu.insertItem(L"減速", [this] { updateMovementFlag(Effect::EffectItemNumber::kDeceleration); }),
              item_.flags & Effect::EffectItemNumber::kDeceleration);
    }
    // Offered only when the setting is 0 or 1 and the movement's valueCount is negative.
    if ((movement->ignoreMidpoints == 0 || movement->ignoreMidpoints == 1) && movement->valueCount < 0) {
        separate();
        check(menu.insertItem(L"中間点無視", [this] { updateMovementFlag(Effect::EffectItemNumber::kIgnoreMidpoints); }),
              item_.flags & Effect::EffectItemNumber::kIgnoreMidpoints);
    }
    if (hasParams(movement)) {
        menu.insertSeparator();
        menu.insertItem(L"設定" + movementParamsText(), [this] { editMovementSettings(); });
    }
    if (item_.group) {
        menu.insertSeparator();
        check(menu.insertItem(L"グループ化 " + item_.group->getLabelText(effect_->name), [this] { toggleGroup(); }),
              item_.group->linked != 0);
    }
}

namespace {

// The items a movement change reaches: the linked group, or the item alone.
std::vector<Effect::EffectItemNumber*> linkedItems(Effect::EffectItemNumber& item) {
    // Returns a copy of the group's list, so the callers' loops do not depend on the group itself.
    if (item.group && item.group->linked) return item.group->items;
    return {&item};
}

}  // namespace

void EffectItemNumberControl::updateMovementFlag(uint32_t flag) {
    auto shown = object();
    if (!shown) return;
    System::Log::info("Component::EffectItemNumberControl::updateMovementFlag", "toggle move flag [%d] layer=%d frame=%d",
                      int(flag), shown->layer, shown->start);
    const Effect::MovementBase* movement = item_.movement;
    // The shown item decides the new state once, and the others are brought to it instead of being
    // flipped one by one. If the flag is off here and on in a twin, the twin is left alone and all
    // end up on.
    const bool on = (item_.flags & flag) == 0;
    Edit::UpdateSection section(*System::Singleton<Edit::EditService>::instance());
    // The panel is rebuilt because resizing the values makes the counts cached in the rows out of
    // date.
    section.panelRebuild = section.colorWindow = section.textWindow = section.timeControlWindow = 1;
    section.objectChanged = 1;
    section.target = shown;
    undoService().begin(section);
    applyToSameItems([&](const std::shared_ptr<Edit::Object>& owner, Effect::EffectItemNumber& item) {
        // A twin with another movement is skipped, as the flag was offered on the strength of the
        // shown item's movement.
        if (item.movement != movement) return;
        // Recorded before the loop changes the members, as the step must hold the old flags and
        // values.
        undoService().pushObjectSection(owner);
        for (Effect::EffectItemNumber* member : linkedItems(item)) {
            if (((member->flags & flag) != 0) == on) continue;
            member->flags ^= flag;
            // The count follows the object that owns the item, not the shown one: with 3 entries
            // in sections, 5 values are asked for.
            member->resizeValues(int32_t(owner->sections.size()) + 2);
        }
    });
    section.close();
}

void EffectItemNumberControl::updateMovement(const Effect::MovementDefine& define) {
    auto shown = object();
    if (!shown) return;
    System::Log::infoW("Component::EffectItemNumberControl::updateMovement", L"set move type [%s] layer=%d frame=%d",
                       define.getName().c_str(), shown->layer, shown->start);
    // Movements are shared definitions compared by address, and the items keep this raw pointer,
    // so the definition must outlive them.
    const Effect::MovementBase* movement = define.movement.get();
    Edit::UpdateSection section(*System::Singleton<Edit::EditService>::instance());
    section.panelRebuild = section.colorWindow = section.textWindow = section.timeControlWindow = 1;
    section.objectChanged = 1;
    section.target = shown;
    undoService().begin(section);
    applyToSameItems([&](const std::shared_ptr<Edit::Object>& owner, Effect::EffectItemNumber& item) {
        // An item that already has this movement is passed over together with its linked group, so
        // nothing is recorded for it.
        if (item.movement == movement) return;
        undoService().pushObjectSection(owner);
        for (Effect::EffectItemNumber* member : linkedItems(item)) {
            // The order counts: the movement is set first, so that the resize and the update that
            // follow work with the new one and not the old.
            member->setMovement(movement);
            member->resizeValues(int32_t(owner->sections.size()) + 2);
            member->updateMovement(*owner);
        }
    });
    // A movement timed by a curve is edited in the time-control window: show it on this item.
    EffectTimeSettingComponent* window = timeWindow();
    // This also runs when the chosen movement was already set, so picking it again brings the
    // window back to this item. It depends on the window's own setting and comes after the loop,
    // when the item has its new movement.
    if (item_.movement && item_.movement->timeControl && window && window->settings.showWindowTargetMovement != 0)
        window->showTarget(shown, &item_);
    section.close();
}

}  // namespace Component
