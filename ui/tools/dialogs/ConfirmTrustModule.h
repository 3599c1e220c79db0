#pragma once
// The confirmations the module service shows before it trusts and installs a plug-in or script
// file, installs a package's files or uninstalls them: the files (marked where they would be
// overwritten or deleted), the malware warnings and the restart notice. Only a click on the
// confirm button (or Space while it has the focus) answers yes: the decline button is the
// default with the first focus, and Enter, Escape and the close box decline.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "window/DialogItemListView.h"
#include "window/DialogItems.h"

namespace Dialog {

class ConfirmTrustModule : public DialogTemplate {
public:
    enum Mark { kPlain = 0, kOverwrite = 1, kDelete = 2 };

    class PackageFileView : public DialogItemListViewBase::Item {
    public:
        explicit PackageFileView(std::wstring text) : text(std::move(text)) {}
        std::wstring getText(int) override { return text; }
        std::wstring text;
    };

    using DialogTemplate::DialogTemplate;

    // A file found in the plug-in or script folders that is not trusted yet, named by its key.
    bool execAdded(const std::wstring& key);
    bool execTrust(const std::wstring& path, bool overwrite);
    bool execInstall(const std::vector<std::pair<std::wstring, int>>& rows, const std::wstring& text = {});
    bool execUninstall(HWND owner, const std::vector<std::wstring>& paths);

    // The path followed by " (上書き)" or " (削除)", the word translated under a language file.
    static std::wstring markedPath(const std::wstring& path, int mark);

    DialogItemListView<PackageFileView>* fileList = nullptr;

private:
    void addHeader(const wchar_t* text);
    void addFileList();
    void addWarnings(const wchar_t* notice, const wchar_t* decline = L"インストールしない");
    bool run(HWND owner);
};

}  // namespace Dialog
