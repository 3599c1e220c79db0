#pragma once
// The menu order dialogs: the entries of one menu (effects and aliases, movements, time-control
// presets, preset colours, fonts) in their display order, reordered by dragging or from the row
// menu, labelled in place (nested submenus joined by single backslashes) and shown or hidden by
// their check boxes. OK renumbers the entries consecutively and stores label and visibility.
#include <algorithm>
#include <string>
#include <vector>

#include "effect/MenuDefine.h"
#include "window/DialogItemListView.h"

namespace Dialog {

class MenuDefineDialogBase : public DialogTemplate {
public:
    class MenuDefineItem : public DialogItemListViewBase::Item {
    public:
        explicit MenuDefineItem(Menu::MenuDefineBase& define)
            : name(define.getDisplayName()), label(define.label), visible(define.hide == 0), define(&define) {}
        std::wstring getText(int column) override;
        void beginEdit(int column, DialogItem& editor) override;
        void endEdit(int column, DialogItem& editor) override;
        void setChecked(bool checked) override { visible = checked; }
        bool isChecked() override { return visible; }

        std::wstring name;
        std::wstring label;
        bool visible;
        Menu::MenuDefineBase* define;
    };
    using List = DialogItemListView<MenuDefineItem>;

    using DialogTemplate::DialogTemplate;
    bool exec();

    // The reorderings of the row menu over the rows in display order.
    void moveSameLabel(MenuDefineItem& target, bool toTop);
    void groupByLabel();
    void setAllVisible(bool visible);

    List* list = nullptr;

protected:
    virtual void loadDefineList() = 0;
    template <class T>
    void addRows(std::vector<T*> defines, bool sort) {
        if (sort) std::stable_sort(defines.begin(), defines.end(), [](T* a, T* b) { return a->order < b->order; });
        for (T* define : defines) list->addRow(std::make_unique<MenuDefineItem>(*define));
    }
};

// The object-add menu: effects not kept out of it, then aliases, by order.
class EffectMenuDialog : public MenuDefineDialogBase {
public:
    EffectMenuDialog() : MenuDefineDialogBase(L"オブジェクト追加メニューの設定") {}

protected:
    void loadDefineList() override;
};

class MovementMenuDialog : public MenuDefineDialogBase {
public:
    MovementMenuDialog() : MenuDefineDialogBase(L"トラックバー移動メニューの設定") {}

protected:
    void loadDefineList() override;
};

class MovementParamsMenuDialog : public MenuDefineDialogBase {
public:
    MovementParamsMenuDialog() : MenuDefineDialogBase(L"時間制御メニューの設定") {}

protected:
    void loadDefineList() override;
};

class PresetColorMenuDialog : public MenuDefineDialogBase {
public:
    PresetColorMenuDialog() : MenuDefineDialogBase(L"プリセット色メニューの設定") {}

protected:
    void loadDefineList() override;
};

class FontMenuDialog : public MenuDefineDialogBase {
public:
    FontMenuDialog() : MenuDefineDialogBase(L"フォントメニューの設定") {}

protected:
    void loadDefineList() override;
};

}  // namespace Dialog
