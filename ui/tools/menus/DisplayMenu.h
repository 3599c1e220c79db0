#pragma once
// The Display menu "表示": the tool windows (media explorers in their own submenu, with titles
// that follow their folders), the edit preview's and the timeline's zoom, the display switches
// and the playback commands of the two previews.
#include <cstdint>
#include <functional>

#include "ui/tools/menus/MenuBase.h"

namespace Menu {

class DisplayMenu : public MenuBase {
public:
    using MenuBase::MenuBase;
    void createMenu() override;

    // The edit preview's zoom as the menu reaches it. The preview window replaces these while it
    // exists; by default the zoom is the "DisplayZoom" value of "Window.preview" in the user
    // settings and the fitting zoom is 100.
    struct PreviewAccess {
        std::function<int32_t()> getZoom;
        std::function<void(int32_t)> setZoom;  // stores and repaints
        std::function<int32_t()> windowSizeZoom;
        std::function<void()> relayout;        // the level meter was switched
    };
    static PreviewAccess& previewAccess();
    // The access through the user settings alone, put back when the preview window goes.
    static PreviewAccess settingPreviewAccess();

    // The zoom "ズームイン" (step +1) or "ズームアウト" (step -1) gives from a zoom (0 = fit).
    static int32_t steppedZoom(int32_t zoom, int32_t fitting, int32_t step);
    // Play or stop (returnToStart) or pause, of the edit preview or, when the scene preview is
    // shown and has priority, the scene preview.
    static void togglePreviewPlayback(bool returnToStart, bool fillBuffer);
    static void toggleScenePlayback(bool returnToStart, bool fillBuffer);

private:
    void addToolWindowItems();
    void addZoomMenus();
    void addSwitches();
};

}  // namespace Menu
