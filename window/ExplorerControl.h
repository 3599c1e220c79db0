#pragma once
// Hosts the shell's explorer browser as a pane of the main window inside a control's
// rectangle. It creates the pane on its first visible layout, follows the control, keeps the
// folder and view settings (mode, icon size, sort column, columns and widths) in its owner's
// settings group and tells the owner about every completed navigation. Where the user does not
// see the pane itself at its place (the system shows the window's Direct2D picture there), the
// pane's own picture is drawn there.
#include <shobjidl.h>
#include <wrl/client.h>

#include <functional>
#include <string>
#include <vector>

#include "core/Config.h"
#include "window/ChildWindowPicture.h"
#include "window/FolderViewSettings.h"
#include "window/WindowControlRenderTarget.h"

namespace Control {

class ExplorerControl : public Window::WindowControlRenderTarget {
public:
    // section: the owner's settings group ("Window.explorer:1").
    ExplorerControl(Window::ControlContainer& container, int32_t x, int32_t y, int32_t w, int32_t h,
                    std::string section);
    ~ExplorerControl() override;

    void procMove() override;
    void procPaint() override;
    void initialize();
    void initialize(const RECT& rect);
    bool browseTo(const std::wstring& path);
    void loadSetting();
    void saveSetting();
    bool initialized() const { return initialized_; }
    IExplorerBrowser* browser() const { return browser_.Get(); }

    std::function<void(ExplorerControl&)> navigationFunction;

    // The stored settings.
    std::wstring folderPath;
    int32_t viewMode = 4, iconSize = 48;
    std::wstring sortColumn;
    int32_t sortDirection = 1;
    int32_t columnNum = 0;
    std::wstring columnList, columnWidth;

    class Listener;

private:
    bool currentView(FolderViewSettings& view);
    void applyColumns(IColumnManager* columns);

    std::string section_;
    System::Config config_;
    Microsoft::WRL::ComPtr<IExplorerBrowser> browser_;
    bool initialized_ = false;
    HWND pane_ = nullptr;  // the browser's own window
    Microsoft::WRL::ComPtr<IExplorerBrowserEvents> listener_;
    DWORD cookie_ = 0;
    Window::ChildWindowPicture picture_{[this] { repaint(); }};
};

}  // namespace Control
