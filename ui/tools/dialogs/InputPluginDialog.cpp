/*
 * Lets the user rank the media readers and edit the extensions of each. Every reader becomes a row
 * that holds its own copy of the extension text, and edits, moves and resets touch only the rows.
 * After OK the row order becomes the priority, the texts go to the readers, and then the cached
 * media and the extension table are refreshed. When an edit service exists this runs inside an
 * update section, which is closed last.
 */
#include "ui/tools/dialogs/InputPluginDialog.h"

#include <cwctype>
#include <optional>

#include "ui/tools/dialogs/DialogServices.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "plugin/InputService.h"
#include "project/EditService.h"
#include "project/UpdateSection.h"
#include "window/DialogItems.h"
#include "window/WindowMenu.h"

namespace Dialog {
namespace {

std::wstring joined(const std::vector<std::wstring>& pieces) {
    std::wstring text;
    for (size_t i = 0; i < pieces.size(); ++i) text += (i ? L"," : L"") + pieces[i];
    return text;
}

// The comma is kept because it separates the extensions. Dots, spaces and asterisks are not, so
// "*.MP4, .mov" cleans to "MP4,mov".
bool kept(wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L',' ||
           c == L'_' || c == L'-';
}

}  // namespace

InputPluginDialog::InputPluginItem::InputPluginItem(Plugin::InputPlugin& reader)
    : name(Window::dialogText(reader.name())), extText(cleanExtText(joined(reader.getExtList()))), reader(&reader) {}

std::wstring InputPluginDialog::InputPluginItem::cleanExtText(const std::wstring& text) {
    std::wstring clean;
    for (wchar_t c : text)
        if (kept(c)) clean += c;
    return clean;
}

// Built from the reader's own file filter, so it does not depend on the extension list set by an
// earlier run.
std::wstring InputPluginDialog::InputPluginItem::defaultExtText() const {
    return cleanExtText(joined(System::FileName::getFilterExtensionList(reader->fileFilter())));
}

std::wstring InputPluginDialog::InputPluginItem::getText(int column) {
    if (column == 0) return name;
    return column == 1 ? extText : std::wstring();
}

void InputPluginDialog::InputPluginItem::beginEdit(int column, DialogItem& editor) {
    if (column == 1) static_cast<DialogItemText&>(editor).text = extText;
}

// Cleans first and then lowers the case: ".MP4, .Mov" becomes "mp4,mov". A text with no kept
// character, such as " . ", cleans to empty and brings back the reader's default list.
void InputPluginDialog::InputPluginItem::endEdit(int column, DialogItem& editor) {
    if (column != 1) return;
    std::wstring text = cleanExtText(static_cast<DialogItemText&>(editor).text);
    for (wchar_t& c : text) c = wchar_t(std::towlower(c));
    extText = text.empty() ? defaultExtText() : text;
}

bool InputPluginDialog::exec() {
    Plugin::InputService* input = &requireService<Plugin::InputService>("Dialog::InputPluginDialog::exec");
    list = add<DialogItemListView<InputPluginItem>>(400, true, true);
    list->addColumn(L"プラグイン(優先順位)", 300);
    auto editor = std::make_unique<DialogItemText>(nullptr, L"", false);
    // Releasing Enter in the editor ends the edit at once.
    editor->messageHook = [this](HWND, UINT message, WPARAM w, LPARAM) {
        // Returns false even after ending the edit, so the key message is not reported as handled.
        if (message == WM_KEYUP && w == VK_RETURN) list->endEditItem();
        return false;
    };
    list->addColumn(L"拡張子", 400, std::move(editor));
    for (const auto& reader : input->readers()) list->addRow(std::make_unique<InputPluginItem>(*reader));
    message = L"プラグイン項目の右クリックメニューから設定が出来ます";

    // Reads the context row at each call, because the row is not known while the menu is being
    // built. It may be null, so the entries test it first.
    auto target = [this] { return static_cast<InputPluginItem*>(list->contextItem); };
    list->contextMenu.insertItem(L"先頭に移動", [this, target] {
        if (target()) list->moveItem(list->getItemLine(target()), 0);
    });
    list->contextMenu.insertItem(L"最後に移動", [this, target] {
        if (target()) list->moveItem(list->getItemLine(target()), int(list->items.size()) - 1);
    });
    list->contextMenu.insertSeparator();
    list->contextMenu.insertItem(L"拡張子を標準に戻す", [this, target] {
        if (!target()) return;
        target()->extText = target()->defaultExtText();
        list->update();
    });
    list->contextMenu.insertSeparator();
    Window::MenuItem setting = list->contextMenu.insertItem(L"プラグインの設定", [this, target] {
        if (target()) target()->reader->showSetting(list->control);
    });
    list->beforeMenu = [this, target, setting] {
        // Runs before the menu appears and greys the settings entry when there is no row or the
        // reader's flag lacks bit value 4.
        bool has = target() && (target()->reader->flag() & 4);
        EnableMenuItem(setting.menu, setting.id, MF_BYCOMMAND | (has ? MF_ENABLED : MF_GRAYED));
    };
    if (!create(700)) return false;

    std::vector<InputPluginItem*> rows = list->rows();
    // The row index is the priority: the top row gets 0, the next 1, with no gaps or duplicates.
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i]->reader->config.priority = int32_t(i);
        rows[i]->reader->setExtList(rows[i]->extText);
    }
    auto* edit = System::Singleton<Edit::EditService>::instance();
    // Optional because the readers are updated even without an edit service; the section is then
    // neither opened nor closed.
    std::optional<Edit::UpdateSection> section;
    if (edit) {
        section.emplace(*edit);
        section->objectChanged = 1;
        section->panelValues = 1;
    }
    System::Log::info("Dialog::InputPluginDialog::exec", "update input plugin order");
    // The installed hook takes the place of the service's own cache clearing; the two are not both
    // called.
    if (auto& clear = Edit::UpdateSection::renderHooks().clearMediaCaches) clear();
    else input->clearFileCache();
    // Must follow the loop above, which gives the readers the priorities and extensions now in
    // force.
    input->updateExtTypeList();
    if (section) section->close();
    return true;
}

}  // namespace Dialog
