#pragma once
// The Etc menu "その他": the plug-in, script and package information lists, the program's data
// folders opened in the shell's file browser, the web site and the version box.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include "ui/tools/menus/MenuBase.h"

namespace Menu {

// One of the three information lists: columns with widths, rows of one text per column (a
// package row also carries its identifier as key), a note under the list and, for packages, the
// uninstall command of the rows' right-click menu.
struct InformationList {
    struct Row {
        std::vector<std::wstring> texts;
        std::wstring key;
    };
    std::wstring caption;
    std::vector<std::pair<std::wstring, int>> columns;
    std::vector<Row> rows;
    std::wstring note;
    std::function<void(HWND owner, const Row& row)> uninstall;
};

class EtcMenu : public MenuBase {
public:
    using MenuBase::MenuBase;
    void createMenu() override;

    static InformationList pluginList();
    static InformationList scriptList();
    static InformationList packageList();
    // Shows a list; the list-view dialog registers itself here.
    static std::function<void(const InformationList&)>& listViewer();
    // The kind names of the lists' third column, index 0 the empty text.
    static std::wstring kindName(int kind);
    // The web site's address, kept scrambled in the program.
    static std::wstring webSiteAddress();
};

}  // namespace Menu
