#pragma once
// The palette panel of the colour setting window: one palette of the palette manager as 8 x 8
// cells that apply their colour on a click, with menus to register, copy, paste and name colours
// (the named ones are the preset colours) and to switch, create and rename palette files.
#include <memory>
#include <string>
#include <vector>

#include "window/WindowControlRenderTarget.h"

namespace Effect {
struct Palette;
}
namespace Window {
class PopupMenu;
}

namespace Component {

class EffectColorSettingComponent;

class EffectColorPaletteControl : public Window::WindowControlRenderTarget {
public:
    EffectColorPaletteControl(Window::WindowControl& parent, EffectColorSettingComponent& window);
    ~EffectColorPaletteControl() override;

    // The palette of that exact name, else the manager's first; kept as the window's choice.
    void selectPalette(const std::wstring& name);
    void createPalette();
    void renamePalette();
    void setPresetName(int32_t index);
    void showPaletteMenu();
    // The palettes by their label paths, the shown one checked, then creating and renaming.
    void buildPaletteMenu(Window::PopupMenu& menu);
    // The cell under a point of the panel; edges belong to the last row and column.
    int32_t cellAt(int32_t x, int32_t y) const;
    // The tooltip text of a cell.
    std::wstring cellToolTip(int32_t index) const;
    // The items of a cell's context menu (register, copy, paste, set and clear its preset name).
    void buildCellMenu(Window::PopupMenu& menu, int32_t index);

    void procMouseMove(int32_t x, int32_t y) override;
    void procMouseLeave() override;
    void procMouseHover() override;
    void procLButtonDown(int32_t x, int32_t y) override;
    void procContextMenu(int32_t x, int32_t y) override;
    void procPaint() override;

    const std::shared_ptr<Effect::Palette>& palette() const { return palette_; }
    int32_t hoverIndex() const { return hoverIndex_; }

private:
    // Writes the palette and reloads the preset colours as one update.
    void saveAndReload();
    void showCellMenu(int32_t index);

    EffectColorSettingComponent& window_;
    std::shared_ptr<Effect::Palette> palette_;
    int32_t hoverIndex_ = -1;
    bool menuOpen_ = false;
};

}  // namespace Component
