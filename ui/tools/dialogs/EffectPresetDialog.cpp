// The create-preset dialog as a dialog of the framework: switching the scope refills the rows,
// whose checks live in the caller's targets and so survive the refill.
#include "project/EffectPresetDialog.h"

#include "core/Singleton.h"
#include "core/TranslateService.h"
#include "window/DialogItemListView.h"
#include "window/DialogItems.h"

namespace Dialog {
namespace {

// Gives the text back unchanged unless a translation is active. The effect's name is passed along
// with the text, so to translate that name itself callers pass it twice.
std::wstring effectText(const std::wstring& text, const std::wstring& effectName) {
    auto* translate = System::Singleton<Translate::TranslateService>::instance();
    return Translate::active && translate ? translate->translateEffectString(text, effectName.c_str()) : text;
}

// One row of the list, pointing at a target and one of its items in the caller's data. Those
// vectors must not grow or shrink while rows exist, or the pointers would dangle.
class EffectPresetItem : public DialogItemListViewBase::Item {
public:
    EffectPresetItem(Effect::PresetTarget& target, Effect::PresetTargetItem& item) : target_(&target), item_(&item) {}
    std::wstring getText(int column) override {
        if (column == 0) return effectText(item_->name, target_->effectName);
        return column == 1 ? effectText(target_->effectName, target_->effectName) : std::wstring();
    }
    // Writes straight to the caller's item, without waiting for the dialog to be accepted.
    void setChecked(bool checked) override { item_->include = checked; }
    bool isChecked() override { return item_->include; }

private:
    Effect::PresetTarget* target_;
    Effect::PresetTargetItem* item_;
};

class EffectPresetWindow : public DialogTemplate {
public:
    EffectPresetWindow(const wchar_t* caption, Effect::EffectPresetTargetList& targets)
        : DialogTemplate(caption), targets_(targets) {}

    // The rows of the chosen scope: the preset's own effect only, or every listed effect.
    std::vector<std::unique_ptr<DialogItemListViewBase::Item>> makeRows(bool all) {
        // With two targets of 3 and 2 items, of which only the first is in scope, false gives 3
        // rows and true gives 5.
        std::vector<std::unique_ptr<DialogItemListViewBase::Item>> rows;
        for (auto& target : targets_.targets)
            if (all || target.inScope)
                for (auto& item : target.items) rows.push_back(std::make_unique<EffectPresetItem>(target, item));
        return rows;
    }

    bool procMessage(HWND, UINT message, WPARAM w, LPARAM l) override {
        // The label combo box can send the same notification, so the sender's handle is compared
        // with that of the scope list.
        if (message == WM_COMMAND && HIWORD(w) == CBN_SELCHANGE && scope && HWND(l) == scope->control) {
            LRESULT index = SendMessageW(scope->control, CB_GETCURSEL, 0, 0);
            // Index 1 is the second choice added in show; anything else, including the -1 for no
            // selection, lists the scoped targets only.
            list->replaceRows(makeRows(index == 1));
        }
        return false;
    }

    DialogItemListBox* scope = nullptr;
    DialogItemListView<EffectPresetItem>* list = nullptr;

private:
    Effect::EffectPresetTargetList& targets_;
};

}  // namespace

bool EffectPresetDialog::show() {
    const wchar_t* title = L"プリセットを作成";
    auto* translate = System::Singleton<Translate::TranslateService>::instance();
    if (Translate::active && translate) title = translate->dialog().translate(title);
    const std::wstring caption = std::wstring(title) + L" - " + effectText(effectName_, effectName_);
    EffectPresetWindow dialog(caption.c_str(), targets);
    DialogItemNameText* nameItem = dialog.addItemNameText(L"プリセット名", name);
    DialogItemNameComboBox* labelItem = dialog.addItemNameComboBox(folder);
    labelItem->choices = folders;
    // The preselected index relies on the order of the two choices below: 0 for the own items, 1
    // for all.
    dialog.scope = dialog.addListBox(L"対象範囲", all ? 1 : 0);
    dialog.scope->addItem(L"自身の項目のみ");
    dialog.scope->addItem(L"自身以降のフィルタ効果を含める");
    dialog.list = dialog.add<DialogItemListView<EffectPresetItem>>(480, false, true);
    dialog.list->checkBoxes = true;
    // Column 0 shows the item's name and column 1 its effect's name, as getText hands them out.
    dialog.list->addColumn(L"対象項目", 400);
    dialog.list->addColumn(L"", 200);
    // Filled by hand the first time, because Windows sends CBN_SELCHANGE only when the user
    // changes the selection, not for the initial one.
    dialog.list->replaceRows(dialog.makeRows(all));
    dialog.message = L"対象項目から外すとプリセット適用時に元の値が維持されます";
    if (!dialog.create(640)) return false;
    // Name, folder and scope are copied back only after acceptance; a cancelled dialog leaves
    // these three as they were.
    name = nameItem->text;
    folder = labelItem->text;
    all = dialog.scope->selected != 0;
    return true;
}

}  // namespace Dialog
