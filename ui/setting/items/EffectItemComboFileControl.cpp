/*
 * Runs two rows whose value comes from one of several sources: a list entry or a file, and for the
 * mask a scene as well. The name button picks a file or opens the source menu, while the value
 * button opens the list. Each choice sets its own field and resets the others, because reloadValue
 * tells the source from which of key and scene is not negative. List choices go to the twins too;
 * files and scenes change the shown object only.
 */
#include "ui/setting/items/EffectItemComboFileControl.h"

#include "core/Dialog.h"
#include "core/FileName.h"
#include "core/GlobalTables.h"
#include "core/Singleton.h"
#include "effect/EffectBase.h"
#include "plugin/InputService.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UpdateSection.h"
#include "ui/setting/SettingComponent.h"
#include "ui/setting/items/EffectItemSelectControl.h"
#include "window/WindowMenu.h"

namespace Component {

namespace {

// The name as a button at the left and the value, which opens the choices, from the label's end.
template <class Row>
void addButtons(Row& row, Window::WindowControl& inner, int32_t headerWidth, int32_t margin, const std::wstring& label,
                std::unique_ptr<Control::TextButtonControl>& name,
                std::unique_ptr<Control::TextButtonWheelControl>& value) {
    name = std::make_unique<Control::TextButtonControl>(inner, 0, 0, headerWidth, 0, 0);
    name->text = label;
    value = std::make_unique<Control::TextButtonWheelControl>(inner, headerWidth + margin, 1, 0, -1, 1);
    // The row is captured by reference, which holds because the row owns this button and so
    // outlives it.
    EffectItemSelectControl::attachList(*value, [&row] { row.showChoices(); });
}

// A key that the list does not know gives an empty text.
std::wstring choiceName(const Effect::EffectItemSelect::SharedList& list, int32_t key) {
    return list.hasKey(key) ? list.getName(key) : std::wstring();
}

// Without an input service the filter for all files is used.
const std::wstring& imageFilter() {
    auto* input = System::Singleton<Plugin::InputService>::instance();
    return input ? input->imageFilter() : System::Table::kAllFileFilter;
}

}  // namespace

// ---- combo file

EffectItemComboFileControl::EffectItemComboFileControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect,
                                                       Effect::EffectItem& item)
    : EffectItemControl(panel, std::move(effect), item, settingWindow().itemHeight() + 2) {
    addButtons(*this, inner_, headerWidth_, margin_, labelText(), label_, value_);
    label_->toolTip = L"ファイルから選択";
    label_->clickFunction = [this](Control::ButtonControl&) {
        // The dialog works on a copy, so a cancelled choice leaves the item's path as it was.
        std::wstring path = item_.path;
        if (Dialog::selectOpenFile(path, item_.fileFilter.empty() ? imageFilter() : item_.fileFilter)) updateFile(path);
    };
    addPart(*label_);
    addPart(*value_);
    reloadValue();
}

EffectItemComboFileControl::~EffectItemComboFileControl() {
    value_.reset();
    label_.reset();
}

// A key of 0 or more names a list entry; a negative key means the path is the value.
void EffectItemComboFileControl::reloadValue() {
    value_->text = item_.key >= 0 ? choiceName(*item_.list, item_.key) : item_.path;
    repaint();
}

void EffectItemComboFileControl::updateFile(const std::wstring& path) {
    if (commitOnShown([&](Edit::UpdateSection& section) {
            // An empty path keeps the current source, though the effect is still notified.
            // Otherwise key becomes -1, without which reloadValue would go on showing the list
            // entry.
            if (!path.empty()) {
                item_.path = System::FileName::expanded(path);
                item_.key = -1;
            }
            effect_->notifyItemChange(section, object(), effect_, item_);
        }))
        reloadValue();
}

void EffectItemComboFileControl::selectValue(int32_t value) {
    const bool stays = runSection([&](Edit::UpdateSection& section) {
        commit(section, [value](Effect::EffectItem& item) {
            auto* combo = dynamic_cast<Effect::EffectItemComboFile*>(&item);
            if (!combo) return false;
            // Each item is checked against its own list. If 7 is chosen and a twin's list has no
            // 7, that twin takes its smallest key instead.
            combo->key = combo->list->hasKey(value) ? value : combo->list->smallestKey();
            combo->path.clear();
            return true;
        });
    });
    if (stays) reloadValue();
}

void EffectItemComboFileControl::showChoices() {
    EffectItemSelectControl::showList(*value_, *item_.list, item_.key, effect_->name,
                                      [this](int32_t key) { selectValue(key); });
}

// ---- mask

EffectItemMaskControl::EffectItemMaskControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect,
                                             Effect::EffectItem& item)
    : EffectItemControl(panel, std::move(effect), item, settingWindow().itemHeight() + 2) {
    addButtons(*this, inner_, headerWidth_, margin_, labelText(), label_, value_);
    label_->toolTip = L"ファイル・シーンから選択";
    label_->clickFunction = [this](Control::ButtonControl&) {
        Window::PopupMenu menu;
        buildSourceMenu(menu);
        menu.show();
    };
    addPart(*label_);
    addPart(*value_);
    // Brings the linked item's flag in line with the scene while the row is being built. With no
    // section passed, it asks for no panel rebuild.
    applyDependentItem(nullptr);
    reloadValue();
}

EffectItemMaskControl::~EffectItemMaskControl() {
    value_.reset();
    label_.reset();
}

// The scene is tested ahead of the key, so with scene 3 and key 2 the scene's name is shown. The
// path counts only when both are negative.
void EffectItemMaskControl::reloadValue() {
    if (item_.key < 0 && item_.scene < 0) {
        value_->text = item_.path;
    } else if (item_.scene < 0) {
        value_->text = choiceName(*item_.list, item_.key);
    } else {
        auto* edit = System::Singleton<Edit::EditService>::instance();
        value_->text = edit ? edit->getSceneName(item_.scene) : std::wstring();
        if (value_->text.empty()) value_->text = Edit::Scene::getDefaultName(item_.scene);
    }
    repaint();
}

// Sets the linked check item's hasControl to 1 while a scene is the source and to 0 otherwise.
// Going from a file to scene 3 turns 0 into 1 and asks for a panel rebuild; going from scene 3 to
// scene 5 changes nothing and returns early, so the row stays. An item without a link is skipped.
void EffectItemMaskControl::applyDependentItem(Edit::UpdateSection* section) {
    Effect::EffectItemCheck* dependent = item_.lengthLink;
    const uint8_t shown = item_.scene >= 0 ? 1 : 0;
    if (!dependent || dependent->hasControl == shown) return;
    dependent->hasControl = shown;
    if (!section) return;
    section->panelRebuild = 1;
    section->timeControlWindow = 1;
    section->colorWindow = 1;
    section->textWindow = 1;
}

void EffectItemMaskControl::updateFile(const std::wstring& path) {
    const bool stays = commitOnShown([&](Edit::UpdateSection& section) {
        if (!path.empty()) {
            item_.path = System::FileName::expanded(path);
            item_.key = -1;
            item_.scene = -1;
        }
        // Must follow the change above, since it reads item_.scene. The rebuild it may request
        // destroys this row, hence the test of stays before reloadValue.
        applyDependentItem(&section);
    });
    if (stays) reloadValue();
}

void EffectItemMaskControl::setScene(int32_t id) {
    const bool stays = commitOnShown([&](Edit::UpdateSection& section) {
        item_.setScene(id);
        applyDependentItem(&section);
    });
    if (stays) reloadValue();
}

void EffectItemMaskControl::selectValue(int32_t value) {
    const bool stays = runSection([&](Edit::UpdateSection& section) {
        commit(section, [value](Effect::EffectItem& item) {
            auto* mask = dynamic_cast<Effect::EffectItemMaskSelect*>(&item);
            if (!mask) return false;
            mask->key = mask->list->hasKey(value) ? value : mask->list->smallestKey();
            mask->path.clear();
            // Without this reset reloadValue would still show the scene, which wins over the key.
            mask->scene = -1;
            return true;
        });
        // Runs after commit, when item_.scene is already -1, so leaving a scene turns the linked
        // flag off.
        applyDependentItem(&section);
    });
    if (stays) reloadValue();
}

void EffectItemMaskControl::showChoices() {
    // While a scene is the source, -1 is passed so that no list key is given as the current one.
    EffectItemSelectControl::showList(*value_, *item_.list, item_.scene >= 0 ? -1 : item_.key, effect_->name,
                                      [this](int32_t key) { selectValue(key); });
}

// Offers the two sources that are not in the list: a file, starting from the current path, and the
// scenes, with the present scene id handed over. The entries capture this, so the row has to be
// alive when one is picked.
void EffectItemMaskControl::buildSourceMenu(Window::PopupMenu& menu) {
    menu.insertItem(L"ファイルから選択", [this] {
        std::wstring path = item_.path;
        if (Dialog::selectOpenFile(path, imageFilter())) updateFile(path);
    });
    menu.insertSeparator();
    insertSceneMenu(menu, item_.scene, [this](int32_t id) { setScene(id); });
}

}  // namespace Component
