/*
 * Fills the table of functions through which effect code reaches its setting panel, so that the
 * effect side needs none of the row, menu and tooltip classes used here.
 */
#include "ui/setting/panel/EffectPanelHooks.h"

#include "effect/SettingPanelHooks.h"
#include "ui/setting/items/EffectItemBaseControl.h"
#include "ui/setting/panel/EffectSetting.h"
#include "window/ToolTips.h"
#include "window/WindowMenu.h"

namespace Component {

void installEffectPanelHooks() {
    Effect::SettingPanelHooks& hooks = Effect::settingPanelHooks;
    hooks.invokeAction = [](EffectSetting& panel, const Effect::EffectItem& item) {
        // An item in a folded group or panel has no row, and the request is then dropped.
        if (EffectItemBaseControl* row = panel.findItemControl(&item)) row->invokeAction();
    };
    hooks.setItemButton = [](EffectSetting& panel, const Effect::EffectItem& item, const std::wstring& caption,
                             std::function<void()> action) {
        if (EffectItemBaseControl* row = panel.findItemControl(&item)) row->setItemButton(caption, std::move(action));
    };
    hooks.showMenu = [](const Window::BaseMenu& data) {
        Window::PopupMenu menu;
        menu.appendData(data);
        menu.show();
    };
    hooks.showToolTip = [](const std::wstring& text) {
        POINT p;
        GetCursorPos(&p);
        // Lowered by the cursor's height, so the tip does not open under the pointer.
        p.y += GetSystemMetrics(SM_CYCURSOR);
        Window::ToolTips::show(p, text, -1);  // until the mouse moves on
    };
}

}  // namespace Component
