#pragma once
// The Edit menu "編集": cursor moves, object commands on the target objects, frame-range and
// multiple selection, alignment, focus stepping, media nudges, the plug-ins' edit commands,
// undo, redo, discarding the caches and the image copies of the cursor frame.
#include <cstdint>

#include "ui/tools/menus/MenuBase.h"

namespace Menu {

class EditMenu : public MenuBase {
public:
    using MenuBase::MenuBase;
    void createMenu() override;

    // Renders the cursor frame and puts it on the clipboard: 24-bit, or 32-bit with alpha. The
    // render thread posts the picture back; it never waits for the user-interface thread.
    static void copyFrameImage(bool withAlpha);
    // Focuses the next object under the cursor, layer after layer, wrapping around.
    static void focusObjectAtCursor();
    static void focusNextObject(int32_t direction);

private:
    void addMoveMenu();
    void addPluginMenu();
};

}  // namespace Menu
