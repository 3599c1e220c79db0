#pragma once
// The tool windows of general plug-ins: each window a plug-in registered in "RegisterPlugin"
// becomes a child of a dockable tool window named after it (hidden until the user shows it from
// the View menu), under a title header whose menu, or the floating window's system menu, holds
// the plug-in's "設定" command. The host moves, shows and hides the plug-in's window with the
// client but never destroys it.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/tools/ToolWindow.h"
#include "window/ChildWindowPicture.h"
#include "window/WindowControlRenderTarget.h"

namespace Plugin {

class CommonPlugin;
class CommonWindowClientList;

class CommonWindowClient : public Component::ToolWindow {
public:
    // The place below the header where the plug-in's window lies.
    // Where the user does not see the plug-in window itself at its place (the system shows the
    // window's Direct2D picture there), the plug-in window's own picture is drawn there.
    class Control : public Window::WindowControlRenderTarget {
    public:
        Control(CommonWindowClient& owner, Window::WindowControl& parent, HWND window);
        void procMove() override;
        void procPaint() override;
        HWND window() const { return window_; }

    private:
        CommonWindowClient& owner_;
        HWND window_;
        Window::ChildWindowPicture picture_{[this] { repaint(); }};
    };

    CommonWindowClient(CommonWindowClientList& list, CommonPlugin* plugin, const std::wstring& name, HWND window);
    ~CommonWindowClient() override;

    void procPaint() override;
    void setVisible(bool visible) override;
    Window::WindowClient* recreateClient() override;

    CommonPlugin* plugin() const { return plugin_; }
    const std::wstring& name() const { return name_; }
    HWND pluginWindow() const { return control_->window(); }
    // The plug-in window has been shown since the client was last hidden.
    bool shown() const { return shown_; }

protected:
    void layoutContent() override;

private:
    void addConfigCommand();
    void runConfig();

    CommonWindowClientList& list_;
    CommonPlugin* plugin_;
    std::wstring name_;
    std::unique_ptr<Control> control_;
    bool shown_ = false;
};

// The clients of every window the general plug-ins registered, in registration order; made at
// start-up after the plug-in service and the other tool windows.
class CommonWindowClientList {
public:
    CommonWindowClientList();
    ~CommonWindowClientList();
    CommonWindowClientList(const CommonWindowClientList&) = delete;
    CommonWindowClientList& operator=(const CommonWindowClientList&) = delete;

    // Rebuilds the client of that name (it went afloat or docked back) and returns the new one;
    // throws "not found window client" when no client has the name.
    CommonWindowClient* recreateWindowClient(const std::wstring& name);
    const std::vector<std::unique_ptr<CommonWindowClient>>& clients() const { return clients_; }

private:
    std::vector<std::unique_ptr<CommonWindowClient>> clients_;
};

}  // namespace Plugin
