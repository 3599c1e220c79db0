#pragma once
// The input plug-in dialog: the media readers in priority order with their extensions. Rows are
// reordered by dragging or from the row menu, extensions edited in place (cleaned, lower case,
// empty restores the default). OK re-ranks the readers, stores the extensions and drops every
// cached media file in one update section; Cancel changes nothing.
#include <memory>
#include <string>

#include "plugin/InputPlugin.h"
#include "window/DialogItemListView.h"

namespace Dialog {

class InputPluginDialog : public DialogTemplate {
public:
    class InputPluginItem : public DialogItemListViewBase::Item {
    public:
        explicit InputPluginItem(Plugin::InputPlugin& reader);
        std::wstring getText(int column) override;
        void beginEdit(int column, DialogItem& editor) override;
        void endEdit(int column, DialogItem& editor) override;

        // Joined by "," with every character but ASCII digits, letters, comma, underscore and
        // hyphen removed.
        static std::wstring cleanExtText(const std::wstring& text);
        std::wstring defaultExtText() const;

        std::wstring name;
        std::wstring extText;
        Plugin::InputPlugin* reader;
    };

    InputPluginDialog(const wchar_t* caption = L"入力プラグインの設定") : DialogTemplate(caption) {}
    bool exec();

    DialogItemListView<InputPluginItem>* list = nullptr;
};

}  // namespace Dialog
