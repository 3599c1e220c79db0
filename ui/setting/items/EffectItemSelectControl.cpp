/*
 * Lets the user pick one value from an item's list of choices through a drop-down list, a popup
 * menu or a font menu. Each of these ends in choose(), which opens an edit section, writes the
 * value through setChoice() and then reads the button text back from the item. The item stores an
 * integer key; its label is looked up and translated with the effect's name when it is shown.
 * showList(), attachList() and insertChoices() are static and work from the list, key and
 * callbacks passed to them, so they depend on no particular row.
 */
#include "ui/setting/items/EffectItemSelectControl.h"

#include "effect/EffectBase.h"
#include "media/FontManager.h"
#include "project/UpdateSection.h"
#include "ui/setting/SettingComponent.h"
#include "ui/tools/MenuBuilder.h"
#include "window/ListBox.h"
#include "window/WindowMenu.h"

namespace Component {

namespace {

// A value that is not a choice stores the smallest choice; false for an item of another class.
bool setChoice(Effect::EffectItem& item, int32_t value) {
    // The item arrives as the base type, so nothing is written until the cast has confirmed its
    // class.
    auto* select = dynamic_cast<Effect::EffectItemSelect*>(&item);
    if (!select) return false;
    // With the keys 0, 1 and 4, a value of 3 is stored as 0, so after this call the item holds a
    // key its list knows.
    select->value = select->list->hasKey(value) ? value : select->list->smallestKey();
    return true;
}

// An item may hold a key that its list lacks; the button is then left blank and getLabel() is not
// called with that key.
std::wstring choiceLabel(const Effect::EffectItemSelect& item, const wchar_t* effectName) {
    const auto& list = *item.list;
    return list.hasKey(item.value) ? Effect::translatedEffectText(list.getLabel(item.value), effectName) : std::wstring();
}

}  // namespace

EffectItemSelectControl::EffectItemSelectControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect,
                                                 Effect::EffectItem& item)
    : EffectItemControl(panel, std::move(effect), item, settingWindow().itemHeight() + 2) {
    addLabel();
    button_ = std::make_unique<Control::TextButtonWheelControl>(inner_, headerWidth_ + margin_, 1, 0, -1, 1);
    // item_.value is read at the click, not here, so the list opens with the choice that is
    // current at that moment.
    attachList(*button_, [this] {
        showList(*button_, *item_.list, item_.value, effect_->name, [this](int32_t key) { choose(key); });
    });
    addPart(*button_);
    reloadValue();
}

EffectItemSelectControl::~EffectItemSelectControl() { button_.reset(); }

void EffectItemSelectControl::reloadValue() { button_->text = choiceLabel(item_, effect_->name); }

// The lambda works on the item it is given and not on item_, so each item it runs on checks the
// value against its own list.
void EffectItemSelectControl::commitValue(int32_t value, Edit::UpdateSection& section) {
    commit(section, [value](Effect::EffectItem& item) { return setChoice(item, value); });
}

void EffectItemSelectControl::choose(int32_t value) {
    // If the section reports failure, the button keeps its text. On success the text is read back
    // from the item and not taken from value, because setChoice() may have stored another key.
    if (!runSection([&](Edit::UpdateSection& section) { commitValue(value, section); })) return;
    reloadValue();
    repaint();
}

void EffectItemSelectControl::buildChoiceMenu(Window::PopupMenu& menu) {
    insertChoices(menu, *item_.list, item_.value, effect_->name, [this](int32_t key) { choose(key); });
}

// The list box is shared by all buttons. It is initialized before entries are added, and show()
// comes last with the button as owner; attachList() compares that owner to tell whose list is
// open.
void EffectItemSelectControl::showList(Control::TextButtonWheelControl& button,
                                       const Effect::EffectItemSelect::SharedList& list, int32_t current,
                                       const wchar_t* effectName, std::function<void(int32_t)> choose) {
    Window::ListBox::initialize();
    // Each entry holds its own copies of choose and key, since it is clicked after this function
    // has returned.
    for (const auto& [key, label] : list.entries())
        Window::ListBox::addItem(Effect::translatedEffectText(*label, effectName), [choose, key = key] { choose(key); },
                                 key == current);
    const Window::Rect& r = button.visibleRect();
    Window::ListBox::show(button.window(), r.x, r.y, r.w, r.h, &button);
}

void EffectItemSelectControl::attachList(Control::TextButtonWheelControl& button, std::function<void()> show) {
    button.clickFunction = [show](Control::ButtonControl&) { show(); };
    // The list may be open for another row's button, so being shown is not enough: the owner has
    // to be this button. The wheel handler below makes the same test.
    button.wheelPredicate = [](Control::TextButtonWheelControl& self) {
        return Window::ListBox::shown() && Window::ListBox::owner() == &self;
    };
    button.wheelFunction = [](Control::TextButtonWheelControl& self, int delta) {
        // Just the sign of delta counts: -120 and -240 both move one entry down.
        if (Window::ListBox::shown() && Window::ListBox::owner() == &self) Window::ListBox::moveSelection(delta < 0 ? 1 : -1);
    };
}

void EffectItemSelectControl::insertChoices(Window::MenuBase& menu, const Effect::EffectItemSelect::SharedList& list,
                                            int32_t current, const wchar_t* effectName,
                                            const std::function<void(int32_t)>& choose) {
    for (const auto& [key, label] : list.entries()) {
        Window::MenuItem entry =
            menu.insertItem(Effect::translatedEffectText(*label, effectName), [choose, key = key] { choose(key); });
        // The entry is addressed by its command id and not by position, so entries already in the
        // menu do not shift the check mark.
        if (key == current) CheckMenuItem(entry.menu, entry.id, MF_BYCOMMAND | MF_CHECKED);
    }
}

// ---- choice as a button

EffectItemSelectButtonControl::EffectItemSelectButtonControl(EffectSetting& panel,
                                                             std::shared_ptr<Effect::EffectBase> effect,
                                                             Effect::EffectItem& item)
    : EffectItemControl(panel, std::move(effect), item, settingWindow().itemHeight() + 2) {
    // This row has no name label: the item's two layout numbers set its span, and the button
    // starts at 0 where the drop-down row leaves headerWidth_ free.
    applySpan(item_.layout[0], item_.layout[1]);
    button_ = std::make_unique<Control::TextButtonControl>(inner_, 0, 0, 0, -2, 0);
    button_->clickFunction = [this](Control::ButtonControl&) {
        Window::PopupMenu menu;
        buildChoiceMenu(menu);
        menu.show();
    };
    addPart(*button_);
    reloadValue();
}

EffectItemSelectButtonControl::~EffectItemSelectButtonControl() { button_.reset(); }

void EffectItemSelectButtonControl::reloadValue() { button_->text = choiceLabel(item_, effect_->name); }

// Takes the same path as the drop-down row: an unknown key becomes the smallest one, and a failed
// section leaves the button as it was.
void EffectItemSelectButtonControl::choose(int32_t value) {
    if (!runSection([&](Edit::UpdateSection& section) {
            commit(section, [value](Effect::EffectItem& item) { return setChoice(item, value); });
        }))
        return;
    reloadValue();
    repaint();
}

void EffectItemSelectButtonControl::buildChoiceMenu(Window::PopupMenu& menu) {
    for (const auto& [key, label] : item_.list->entries()) {
        Window::MenuItem entry = menu.insertItem(Effect::translatedEffectText(*label, effect_->name),
                                                 [this, key = key] { choose(key); });
        // The radio type changes the look of the mark to a bullet but marks nothing itself, so the
        // current entry still needs its check.
        Window::MenuBase::setRadioCheckType(entry);
        if (key == item_.value) CheckMenuItem(entry.menu, entry.id, MF_BYCOMMAND | MF_CHECKED);
    }
}

EffectItemFontSelectControl::EffectItemFontSelectControl(EffectSetting& panel,
                                                         std::shared_ptr<Effect::EffectBase> effect,
                                                         Effect::EffectItem& item)
    : EffectItemSelectControl(panel, std::move(effect), item) {
    // The base constructor has already set up the label and the button; the label gets its click
    // here, and the button keeps the plain choice list.
    label_->clickFunction = [this] {
        Window::PopupMenu menu;
        buildFontMenu(menu);
        menu.show();
    };
}

void EffectItemFontSelectControl::buildFontMenu(Window::PopupMenu& menu) {
    const auto& list = *item_.list;
    // The font menu marks its current entry by name and not by key, so the key is turned into its
    // label first. A key missing from the list gives an empty name.
    const std::wstring current = list.hasKey(item_.value) ? list.getLabel(item_.value) : std::wstring();
    Menu::insertFontMenu(
        menu,
        [this](Media::FontDefine& font) {
            // The menu hands back a font while choose() needs a key. An unnamed font, or one the
            // list lacks, takes the default key, so getValue() is asked only for names the list
            // contains.
            const auto& fonts = *item_.list;
            choose(font.name.empty() || !fonts.contains(font.name) ? Effect::EffectItemFontSelect::defaultFontKey()
                                                                   : fonts.getValue(font.name));
        },
        current);
}

}  // namespace Component
