#pragma once
// The Setting menu "設定": every settings dialog (captioned with its item's label), the backup
// and history settings, the display settings, and the plug-ins' own settings commands.
#include "ui/tools/menus/MenuBase.h"
#include "window/DialogTemplate.h"

namespace Dialog {

// The "Edit" group's resume, automatic backup and history limits; OK trims both histories at
// once and restarts the backup timer.
class BackupDialog : public DialogTemplate {
public:
    using DialogTemplate::DialogTemplate;
    bool exec();
};

// The "Direct3D" group's high-DPI mode, which takes effect at the next start.
class DislpaySettingDialog : public DialogTemplate {
public:
    using DialogTemplate::DialogTemplate;
    bool exec();
};

}  // namespace Dialog

namespace Menu {

class SettingMenu : public MenuBase {
public:
    using MenuBase::MenuBase;
    void createMenu() override;

private:
    void addPluginSettings();
};

}  // namespace Menu
