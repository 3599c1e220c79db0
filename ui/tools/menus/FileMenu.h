#pragma once
// The File menu "ファイル": new, open and close project, the recent and backup lists made anew
// each time the menu opens, save, one export item per output writer, the plug-ins' import and
// export commands, and quitting.
#include "ui/tools/menus/MenuBase.h"

namespace Menu {

class FileMenu : public MenuBase {
public:
    using MenuBase::MenuBase;
    void createMenu() override;

    // Asks to save, runs the scene dialog from the "Edit" project defaults and keeps the new
    // project's size and rates as the next defaults.
    static void newProject();
    static void openProject();
    // Saves, and closes the program only when the save succeeded.
    static void saveAndQuit();
};

}  // namespace Menu
