/*
 * Runs the tool window in which the time curve of a single number item is edited. A target made of
 * object, effect and item comes from a focus or scene event, from showTarget or from the title's
 * menu; it is handed to the editor control, and the title text is then rebuilt from it. Presets
 * travel both ways: a chosen one is applied to the editor's anchors, and the current anchors can
 * be saved as a new one. While it lives, the window also holds a process-wide update-section hook,
 * through which edits made elsewhere refresh the editor.
 */
#include "ui/setting/EffectTimeSettingComponent.h"

#include <algorithm>

#include "core/Dialog.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/SettingValue.h"
#include "core/Singleton.h"
#include "core/TranslateService.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectService.h"
#include "effect/MovementParams.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UpdateSection.h"
#include "ui/setting/SettingComponent.h"
#include "ui/setting/SettingWindowMenu.h"
#include "ui/setting/TimeCurveControl.h"
#include "ui/tools/MenuBuilder.h"
#include "window/DialogItems.h"
#include "window/DialogTemplate.h"
#include "window/TextControl.h"
#include "window/ToolTips.h"
#include "window/WindowMenu.h"
#include "window/WindowTitleControl.h"
#include "window/DefaultPlacement.h"

namespace Component {
namespace {

constexpr const wchar_t* kTitle = L"時間制御編集";
constexpr size_t kBitmapPreset = 16;  // gear

Edit::EditService* editService() { return System::Singleton<Edit::EditService>::instance(); }

// The window whose update-section hook is installed: a window rebuilt in place installs its own
// before the old one goes, and the old one must then leave it be.
const EffectTimeSettingComponent* timeHookOwner = nullptr;

// Falls back to the untranslated text when translation is switched off or the service does not
// exist, so callers can pass the result straight to a dialog.
std::wstring messageText(const wchar_t* text) {
    auto* translate = System::Singleton<Translate::TranslateService>::instance();
    return Translate::active && translate ? translate->message().translate(text) : text;
}

// Accepts null, since dynamic_cast then yields null. A true result proves that the item is an
// EffectItemNumber with a movement, which selectTargetFromObject relies on for its static_cast.
bool followsCurve(const Effect::EffectItem* item) {
    auto* number = dynamic_cast<const Effect::EffectItemNumber*>(item);
    return number && number->movement && number->movement->timeControl;
}

// The members of the item's linked set, or none when it moves alone.
const std::vector<Effect::EffectItemNumber*>* linkedSet(const Effect::EffectItemNumber& item) {
    if (!item.group || !item.group->linked || item.group->items.size() < 2) return nullptr;
    return &item.group->items;
}

}  // namespace

std::vector<TimeTarget> EffectTimeSettingComponent::listTargets(const std::shared_ptr<Edit::Object>& object) {
    std::vector<TimeTarget> targets;
    if (!object) return targets;
    for (const auto& effect : object->effects) {
        for (Effect::EffectItem* item : effect->items) {
            if (item->type != Effect::kItemNumber) continue;
            auto* number = dynamic_cast<Effect::EffectItemNumber*>(item);
            if (!number || !number->movement || !number->movement->timeControl) continue;
            const auto* set = linkedSet(*number);
            // A linked set is represented by its front member. For a set X, Y, Z the items Y and Z
            // are skipped here; without this the menu would list the same set three times.
            if (set && set->front() != number) continue;
            targets.push_back({object, effect, number});
        }
    }
    return targets;
}

std::wstring EffectTimeSettingComponent::getTargetLabel(const TimeTarget& target) {
    if (!target) return {};
    const std::wstring& effectName = target.effect->name;
    std::wstring label = getTargetEffectName(*target.object, *target.effect) + L" [";
    const auto* set = linkedSet(*target.item);
    if (!set) {
        label += Effect::translatedEffectText(target.item->name, effectName);
    } else {
        // The names start at the target and wrap round: for a set X, Y, Z and target Y, first is 1
        // and the indices run 1, 2, 0, giving "Y,Z,X". A target not found in its set leaves first
        // equal to the size, and the names then run from the front.
        size_t first = size_t(std::find(set->begin(), set->end(), target.item) - set->begin());
        if (first == set->size()) first = 0;
        for (size_t n = 0; n < set->size(); ++n) {
            if (n) label += L",";
            label += Effect::translatedEffectText((*set)[(first + n) % set->size()]->name, effectName);
        }
    }
    return label + L"]";
}

EffectTimeSettingComponent::EffectTimeSettingComponent()
    : WindowClientRenderTarget(kTitle, "setting.time", Window::defaultLayout(System::Table::ToolWindow::TimeSetting),
                               Window::defaultDetachMode(System::Table::ToolWindow::TimeSetting)),
      itemHeight_(Setting::settingItemHeight), container_(this, priority() + 1, area_, area_) {
    config_.add("DisplaySectionPosition", &settings.displaySectionPosition, 1)
        .add("DisplaySectionTime", &settings.displaySectionTime, 1)
        .add("ShowWindowTargetMovement", &settings.showWindowTargetMovement, 1);
    config_.loadUser();
    // The layout has to exist before the title and the editor, because both are constructed on it.
    layout_ = std::make_unique<Control::LayoutControl>(container_, 0, 0, 0, 0);
    title_ = std::make_unique<WindowTitleControl>(*layout_, 0, itemHeight_, L"時間制御", nullptr, false);
    title_->clickFunction = [this](WindowTitleControl&) { showTargetMenu(); };
    auto& preset = title_->addBitmapButton(bitmaps().bitmap(kBitmapPreset));
    preset.toolTip = L"制御点のプリセットを読込";
    preset.clickFunction = [this](Control::ButtonControl&) { showPresetMenu(); };
    title_->addCloseButton(*this);
    editor_ = std::make_unique<EffectTimeSettingControl>(*layout_, *this);
    // Without an event service the window still works, but it does not follow focus, cursor or
    // scene by itself. The handlers capture this and use editor_, so they are registered under
    // eventOwner().
    if (Event::EventService* events = eventService()) {
        events->focusObjectChanged.add(eventOwner(),
                                       [this](std::shared_ptr<Edit::Object> o) { selectTargetFromObject(o); });
        events->cursorFrameChanged.add(eventOwner(), [this](int frame) { editor_->setFrame(frame); });
        // Target and frame both belong to a scene, so a scene change reads the two of them again
        // instead of waiting for separate focus and cursor events.
        events->sceneChanged.add(eventOwner(), [this](int) {
            selectTargetFromObject(focusedObject());
            editor_->setFrame(currentFrame());
        });
    }
    timeHookOwner = this;
    // A null object means that anything may have changed and refreshes regardless; otherwise the
    // editor is refreshed just when the edited object is the one it shows.
    Edit::UpdateSection::windowHooks().timeControlWindow = [this](const std::shared_ptr<Edit::Object>& object) {
        if (!object || object == editor_->target().object) editor_->refresh();
    };
    // Comes last because procMove dereferences layout_, title_ and editor_.
    procMove();
}

// The hook captures this, so it is removed before the editor it uses is destroyed. Editor and
// title then go before the layout they were built on; resetting the layout first would leave them
// with a dangling parent.
EffectTimeSettingComponent::~EffectTimeSettingComponent() {
    if (timeHookOwner == this) {
        timeHookOwner = nullptr;
        Edit::UpdateSection::windowHooks().timeControlWindow = nullptr;
    }
    editor_.reset();
    title_.reset();
    layout_.reset();
}

std::shared_ptr<Edit::Object> EffectTimeSettingComponent::focusedObject() const {
    Edit::EditService* edit = editService();
    return edit && edit->currentScene ? edit->currentScene->focus : nullptr;
}

int32_t EffectTimeSettingComponent::currentFrame() const {
    Edit::EditService* edit = editService();
    return edit && edit->currentScene ? edit->currentScene->cursorFrame : 0;
}

// The caller knows object and item, but a target also needs the effect between them, so the chain
// is searched for the effect that holds the item. An item outside this object changes nothing. The
// item must already have a movement, since updateTitle reads its name.
void EffectTimeSettingComponent::showTarget(const std::shared_ptr<Edit::Object>& object,
                                            Effect::EffectItemNumber* item) {
    if (!object || !item) return;
    for (const auto& effect : object->effects) {
        if (std::find(effect->items.begin(), effect->items.end(), item) == effect->items.end()) continue;
        editor_->setTarget({object, effect, item});
        updateTitle();
        showInLayout();
        if (auto* setting = System::Singleton<SettingComponent>::instance()) setting->paint();
        return;
    }
}

// Looks at one effect, not the whole chain: the front one, or the second if the front is of the
// input kind and has a successor. So the chain input, A, B gives A, and a lone input gives itself.
// The first item there with a time curve becomes the target. A hidden window, a null object, an
// empty chain or an effect without such an item clears the target.
void EffectTimeSettingComponent::selectTargetFromObject(const std::shared_ptr<Edit::Object>& object) {
    if (!isHidden() && object && !object->effects.empty()) {
        const auto& chain = object->effects;
        const auto& effect = chain.front()->kind == Effect::kKindInput && chain.size() > 1 ? chain[1] : chain.front();
        for (Effect::EffectItem* item : effect->items) {
            if (!followsCurve(item)) continue;
            editor_->setTarget({object, effect, static_cast<Effect::EffectItemNumber*>(item)});
            updateTitle();
            return;
        }
    }
    if (editor_->clearTarget()) updateTitle();
}

// Has to run after the editor's target changes, because the title keeps the text it was last
// given.
void EffectTimeSettingComponent::updateTitle() {
    const TimeTarget& target = editor_->target();
    if (!target) {
        title_->updateTitle();
        return;
    }
    const std::wstring& movement = target.item->movement->name;
    std::wstring text = getTargetLabel(target) + L" " + Effect::translatedEffectText(movement, movement);
    auto* translate = System::Singleton<Translate::TranslateService>::instance();
    title_->setTitle(translate ? std::wstring(translate->translateText(text.c_str())) : text);
}

void EffectTimeSettingComponent::showPresetMenu() {
    if (!editor_->target()) {
        showTipBelowCursor(L"時間制御の設定対象を選択すると表示されます");
        return;
    }
    Window::PopupMenu menu;
    Menu::SubMenuMap submenus;
    for (Effect::MovementParamsDefine* preset : Effect::EffectService::current().movementParams().getParamsList()) {
        if (preset->hide) continue;
        // The click handler gets its own copy of the values, so it does not depend on the preset
        // definition, which a reload of the presets could replace.
        std::vector<double> values = preset->values;
        Window::MenuBase& parent = Menu::insertMenuPath(Menu::getMenuLabel(*preset), menu, submenus);
        parent.insertItem(preset->getDisplayName(), [this, values] { editor_->applyControlAnchors(values); });
    }
    menu.insertSeparator();
    menu.insertItem(L"現在の設定でプリセットを作成", [this] { createPreset(); });
    menu.show();
}

// Asks until the name is usable and is either new or confirmed for overwriting. Name and label
// live outside the loop, so a repeated dialog opens with what was typed before. Cancelling returns
// before anything is written.
void EffectTimeSettingComponent::createPreset() {
    auto& presets = Effect::EffectService::current().movementParams();
    std::wstring name, label, path;
    for (;;) {
        Dialog::DialogTemplate dialog(L"プリセットを作成 - 時間制御");
        auto* nameField = dialog.add<Dialog::DialogItemNameText>(L"プリセット名", name, true);
        auto* labelField = dialog.add<Dialog::DialogItemNameFolderComboBox>(L"ラベル", label);
        labelField->choices = presets.getLabelList();
        if (!dialog.create()) return;
        name = nameField->text;
        label = labelField->text;
        // The name becomes a file name in the preset folder: never a way out of it nor a device.
        if (!System::FileName::isPlainName(name)) {
            Dialog::showError(L"プリセットの保存に失敗しました");
            continue;
        }
        path = System::FileName::expanded(L"%Default%\\" + name + L".params");
        // The short circuit asks for confirmation just when something already exists at the path;
        // declining goes round the loop again.
        if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES ||
            Dialog::showConfirm(messageText(L"同名のプリセットが存在しています\n上書きしますか？").c_str(), false))
            break;
    }
    bool saved = true;
    // The exception is held back as a flag so that the preset list is reloaded even after a failed
    // save. The error is reported once, at the end, for a failed save as well as for a preset that
    // cannot be found after the reload.
    try {
        Effect::MovementParamsDefine::saveMovementParamsFile(
            path, EffectTimeSettingControl::paramsFromAnchors(editor_->anchors()));
    } catch (const std::exception&) {
        saved = false;
    }
    presets.loadMovementParams();
    auto* preset = const_cast<Effect::MovementParamsDefine*>(presets.find(name));
    // The label is not part of what was passed to the save, so it is set on the definition in
    // memory. This must follow the reload, which is what brings in an entry for a new name.
    if (preset) preset->label = label;
    if (!saved || !preset) Dialog::showError(L"プリセットの保存に失敗しました");
}

// Offers the targets of the focused object, which need not be the object being edited. Two
// different tips tell the user whether the focus is missing or the object has no item with a time
// curve.
void EffectTimeSettingComponent::showTargetMenu() {
    std::shared_ptr<Edit::Object> object = focusedObject();
    if (!object) {
        showTipBelowCursor(L"設定対象のオブジェクトをフォーカスすると表示されます");
        return;
    }
    const std::vector<TimeTarget> targets = listTargets(object);
    if (targets.empty()) {
        showTipBelowCursor(L"時間制御の設定対象の項目がありません");
        return;
    }
    Window::PopupMenu menu;
    for (const TimeTarget& target : targets) {
        // The target is captured by value, since the list it comes from is local to this method.
        Window::MenuItem item = menu.insertItem(getTargetLabel(target), [this, target] {
            editor_->setTarget(target);
            updateTitle();
            if (auto* setting = System::Singleton<SettingComponent>::instance()) setting->paint();
        });
        Window::MenuBase::setRadioCheckType(item);
        if (target.item == editor_->target().item) CheckMenuItem(item.menu, item.id, MF_BYCOMMAND | MF_CHECKED);
    }
    menu.show();
}

// Negative sizes are clamped to zero before they reach the layout. The title takes a strip of
// itemHeight_ at the top and the editor starts at that offset. The specs must be set before
// updateChildLayout, and the two children are moved after it.
void EffectTimeSettingComponent::procMove() {
    const Window::Rect& r = rect();
    area_ = {r.x, r.y, std::max(r.w, 0), std::max(r.h, 0)};
    layout_->setLayoutSpec(0, 0, 0, 0);
    title_->setLayoutSpec(0, 0, 0, itemHeight_);
    editor_->setLayoutSpec(0, itemHeight_, 0, 0);
    container_.updateChildLayout();
    title_->procMove();
    editor_->procMove();
}

void EffectTimeSettingComponent::procPaint() {
    if (isHidden() || rect().w <= 0 || rect().h <= 0) return;
    // One drawing scope spans both children, so title and editor are painted in a single pass; if
    // it cannot be opened, nothing is drawn.
    Media::RenderTarget::Scope scope(drawing());
    if (!scope) return;
    title_->procPaint();
    editor_->procPaint();
}

void EffectTimeSettingComponent::buildContextMenu(Window::PopupMenu& menu) {
    // The field is passed as a pointer to member and captured by value, so one helper serves three
    // settings and the click finds the field after the helper is gone. A nonzero value becomes 0
    // and 0 becomes 1.
    auto toggle = [this](Window::MenuBase& into, const wchar_t* label, int32_t Settings::*field) {
        Window::MenuItem item = into.insertItem(label, [this, field] {
            settings.*field = settings.*field ? 0 : 1;
            editor_->repaint();
        });
        if (settings.*field) CheckMenuItem(item.menu, item.id, MF_BYCOMMAND | MF_CHECKED);
    };
    toggle(menu, L"中間点の位置を表示", &Settings::displaySectionPosition);
    toggle(menu, L"中間点の時間を表示", &Settings::displaySectionTime);
    menu.insertSeparator();
    {
        // The block ends the submenu object's life before the base class appends its own entries.
        Window::MenuBase options(menu, L"オプション");
        toggle(options, L"時間制御の設定対象へ変更した時にウィンドウを表示", &Settings::showWindowTargetMovement);
    }
    WindowClient::buildContextMenu(menu);
}

void EffectTimeSettingComponent::setVisible(bool visible) {
    // The base call goes first because procPaint tests isHidden(); when the window is being
    // hidden, the later calls just renew the layout.
    WindowClient::setVisible(visible);
    procMove();
    procPaint();
}

Window::WindowClient* EffectTimeSettingComponent::recreateClient() {
    config_.save();  // the new one starts from the settings this one holds
    // The old window can be destroyed by this call, so no member is touched afterwards and the new
    // window is fetched through the singleton.
    System::Singleton<EffectTimeSettingComponent>::recreateInstance();
    return System::Singleton<EffectTimeSettingComponent>::instance();
}

}  // namespace Component
