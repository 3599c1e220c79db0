#pragma once
// Installs what effects may ask of their setting panel (Effect::settingPanelHooks): row actions,
// row buttons of their own and menus shown at the mouse.

namespace Component {

void installEffectPanelHooks();

}  // namespace Component
