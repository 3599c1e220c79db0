/*
 * Builds two rows of an effect's settings. The push button forwards a click to the action stored
 * in its item. The scene row sends a click on its name or on its text to showSceneMenu, which has
 * buildSceneMenu fill a popup; picking an entry runs commitScene, which stores the id, notifies
 * the effect inside an update section and then refreshes the text. Scene id 0 means that no scene
 * is chosen.
 */
#include "ui/setting/items/EffectItemButtonControl.h"

#include "core/Singleton.h"
#include "effect/EffectBase.h"
#include "core/TranslateService.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"
#include "ui/setting/SettingComponent.h"
#include "window/ToolTips.h"
#include "window/WindowMenu.h"

namespace Component {

namespace {

Edit::EditService& editService() { return *System::Singleton<Edit::EditService>::instance(); }

}  // namespace

// ---- push button

EffectItemButtonControl::EffectItemButtonControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect,
                                                 Effect::EffectItem& item)
    : EffectItemControl(panel, std::move(effect), item, settingWindow().itemHeight() + 2) {
    applySpan(item_.layout[0], item_.layout[1]);
    button_ = std::make_unique<Control::TextButtonControl>(inner_, 0, 0, 0, -2, 0);
    button_->text = labelText();
    button_->clickFunction = [this](Control::ButtonControl&) {
        if (auto action = item_.action) action();  // a copy: the action may rebuild the panel
    };
    addPart(*button_);
}

EffectItemButtonControl::~EffectItemButtonControl() { button_.reset(); }

// ---- scene

EffectItemSceneControl::EffectItemSceneControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect,
                                               Effect::EffectItem& item)
    : EffectItemControl(panel, std::move(effect), item, settingWindow().itemHeight() + 2) {
    label_ = std::make_unique<Control::TextButtonControl>(inner_, 0, 0, headerWidth_, 0, 0);
    label_->text = labelText();
    label_->clickFunction = [this](Control::ButtonControl&) { showSceneMenu(); };
    addPart(*label_);
    value_ = std::make_unique<Control::TextControl>(inner_, headerWidth_ + margin_, 0, 0, 0, L"", 2);
    addPart(*value_);
    // The scene's name (or "未選択") opens the list as the label does: a press on the text
    // reaches the row.
    clickAction = [this] { showSceneMenu(); };
    reloadValue();
}

EffectItemSceneControl::~EffectItemSceneControl() {
    value_.reset();
    label_.reset();
}

// Id 0 shows the "not selected" text, translated only when the service exists and translation is
// active. For other ids the scene's own name comes first, and an empty name falls back to the
// default name made from the id.
void EffectItemSceneControl::reloadValue() {
    const int32_t id = item_.value;
    if (id == 0) {
        value_->text = L"未選択";
        auto* translate = System::Singleton<Translate::TranslateService>::instance();
        if (translate && Translate::active) value_->text = translate->translate(value_->text.c_str(), L"Name");
    } else {
        value_->text = editService().getSceneName(id);
        if (value_->text.empty()) value_->text = Edit::Scene::getDefaultName(id);
    }
    repaint();
}

bool EffectItemSceneControl::buildSceneMenu(Window::PopupMenu& menu) {
    const auto scenes = otherScenes();
    if (scenes.empty()) return false;
    for (const auto& scene : scenes) {
        const int32_t id = scene->id;
        // The id is captured by value, because the loop variable is gone by the time an entry is
        // picked.
        const Window::MenuItem entry = menu.insertItem(scene->name, [this, id] { commitScene(id); });
        Window::MenuBase::setRadioCheckType(entry);
        // The mark needs the menu handle and command id that insertItem returned, so it can only
        // follow the insert. An item whose scene is not in the list leaves every entry unmarked.
        if (id == item_.value) CheckMenuItem(entry.menu, entry.id, MF_BYCOMMAND | MF_CHECKED);
    }
    return true;
}

void EffectItemSceneControl::showSceneMenu() {
    Window::PopupMenu menu;
    if (!buildSceneMenu(menu)) {
        POINT p;
        GetCursorPos(&p);
        // Puts the tip below the pointer: y 500 with a cursor 32 pixels high gives 532.
        p.y += GetSystemMetrics(SM_CYCURSOR);
        Window::ToolTips::show(p, L"シーンを追加すると表示されます", 3000);
        return;
    }
    menu.show();
}

void EffectItemSceneControl::commitScene(int32_t id) {
    if (item_.value == id) return;
    if (commitOnShown([&](Edit::UpdateSection& section) {
            // The id is stored before the notification, since the effect is handed the item
            // itself. When the call returns false the row may be gone, so reloadValue is skipped.
            item_.value = id;
            effect_->notifyItemChange(section, object(), effect_, item_);
        }))
        reloadValue();
}

}  // namespace Component
