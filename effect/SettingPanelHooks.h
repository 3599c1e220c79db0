#pragma once
// What an effect may ask of the object setting panel it is shown in, from its panel hook
// (`EffectBase::afterSettingPanel`): the setting window installs these when it is made, so
// effects shape their rows and show their menus without knowing the window.
#include <functional>
#include <string>

namespace Component {
class EffectSetting;
}
namespace Window {
class BaseMenu;
}

namespace Effect {

class EffectItem;

struct SettingPanelHooks {
    // Makes the row of `item` show the item's full value when the mouse rests on it.
    std::function<void(Component::EffectSetting& panel, const EffectItem& item)> invokeAction;
    // Gives the row of `item` a button of the effect's own: its caption (a tooltip where the
    // row shows an icon) and the action a press runs. A panel without that row ignores it.
    std::function<void(Component::EffectSetting& panel, const EffectItem& item, const std::wstring& caption,
                       std::function<void()> action)>
        setItemButton;
    // Shows a menu given as data at the mouse position and runs the chosen command.
    std::function<void(const Window::BaseMenu& menu)> showMenu;
    // Shows a tooltip just below the mouse cursor.
    std::function<void(const std::wstring& text)> showToolTip;
};

inline SettingPanelHooks settingPanelHooks;

}  // namespace Effect
