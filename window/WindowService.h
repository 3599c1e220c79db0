#pragma once
// The window service: the main window ("kelvra2Manager") with its menu bar, footer and dock of
// tool windows, the one window procedure of every program window, and the message loop that
// also waits on registered handles. It is the receiver under every client, where separators
// are dragged, and serves the lower areas' user-interface seam while it exists.
#include <windows.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Config.h"
#include "core/WindowMouse.h"
#include "window/DockLayout.h"
#include "window/RenderTargetWindow.h"
#include "window/WindowMenu.h"

namespace System {
class UserInterfaceHost;
}

namespace Window {

class WindowClient;
class PopupMenu;

// The interface of the object that owns a program window (its GWLP_USERDATA).
class WindowProcHook {
public:
    virtual ~WindowProcHook() = default;
    virtual LRESULT procMessage(HWND window, UINT message, WPARAM w, LPARAM l) = 0;
};

// Moves a window that lies wholly outside the virtual screen back to its nearest edge.
void keepWindowOnScreen(HWND window);

class WindowService : public WindowMouse, public WindowProcHook {
public:
    static constexpr wchar_t kClassName[] = L"kelvra2Manager";
    static constexpr wchar_t kTitle[] = L"Kelvra Tobrin2";
    // Set before the service is made by a run without a person (the export program): the main
    // window then only carries the message loop and the event commands. It is never shown and
    // gets no Direct2D target, which spares the swap chain at start and the display's wait for
    // the unmapped window at the end.
    static inline bool headless = false;

    WindowService();
    ~WindowService() override;

    // Handles input messages while input is disabled; true when it consumed the message.
    using InputHook = std::function<bool(HWND, UINT, WPARAM, LPARAM)>;

    static HWND mainWindow();
    // Runs until WM_QUIT; an exception of a handler escapes to the caller.
    void processMessage();
    void setTitle(const std::wstring& text);
    // While disabled, input, menu commands, drops and closing go only to the hook (an export
    // runs); the five top menus are greyed.
    void setInputEnabled(bool enabled, InputHook hook);
    bool isInputEnabled() const { return inputEnabled_; }
    // The message loop calls the callback on this thread whenever the handle is signalled; a
    // handle already present keeps its callback.
    void addWaitHandle(HANDLE handle, std::function<void()> callback);
    void removeWaitHandle(HANDLE handle);
    bool hasWaitHandle(HANDLE handle) const { return waitHandles_.count(handle) != 0; }

    // The dock.
    void registerClient(WindowClient* client);
    void unregisterClient(WindowClient* client);
    // The client of a settings key ("Window.preview"), or none.
    WindowClient* findClient(const std::string& key) const;
    // The clients alive now, docked or floating.
    std::vector<WindowClient*> registeredClients() const;
    // The registry keys of the clients alive now, in the order of their first registration (a
    // rebuilt client keeps its place); findClient gives the client of a key.
    std::vector<std::string> registeredKeys() const;
    void resizeLayout(int32_t width, int32_t height);
    void updateLayout();
    void relayoutClients();
    void normalizeLayout() { dock_.normalize(); }
    void showClient(WindowClient& client);
    // The grouped, docked clients of an area, in registration order.
    std::vector<WindowClient*> groupMembers(int32_t area) const;
    // The client takes the place of its group's shown member, which is hidden.
    void takeGroupPlace(WindowClient& client);
    void setGrouping(WindowClient& client, bool grouped);
    Rect dockRect(const ClientLayout& layout) const { return dock_.pixelRect(layout); }
    // The placement submenu "ウィンドウ配置" and the parts the group tab's menu shares with it.
    void buildPlacementMenu(WindowClient& client, MenuBase& menu);
    void addAreaItems(WindowClient& client, MenuBase& menu);
    void addMoveMenu(WindowClient& client, MenuBase& menu);
    void addDetachGroupItems(WindowClient& client, MenuBase& menu);
    // Width of a text in the user-interface font, in whole pixels.
    float textWidth(const std::wstring& text);
    DockLayout& dock() { return dock_; }
    Media::RenderTargetWindow& renderTarget() { return target_; }

    WindowMenuManager& menu() { return *menu_; }
    const std::wstring& title() const { return title_; }
    DWORD uiThread() const { return uiThread_; }

    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM w, LPARAM l);
    static LRESULT defaultProcedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT procMessage(HWND window, UINT message, WPARAM w, LPARAM l) override;

    // The separator drag of the dock.
    void procMouseMove(int32_t x, int32_t y) override;
    void procLButtonDown(int32_t x, int32_t y) override;
    void procMouseDrag(int32_t dx, int32_t dy) override;
    void procCaptureEnd() override;

    // The "Window" group: the main window's normal place and its maximised state.
    int32_t x = 0, y = 0, w = 1280, h = 720, zoom = 0;

private:
    void registerClass();
    void createWindowManager();
    void readStyle();
    void paint();
    void paintEmptyFrame();
    void paintSeparators();
    void paintFooter();
    void paintClients();
    void moveInArea(WindowClient& client, int step);

    std::unique_ptr<System::UserInterfaceHost> host_;
    std::wstring title_ = kTitle;
    HINSTANCE instance_;
    DWORD uiThread_;
    HWND window_ = nullptr;
    Rect area_;
    Media::RenderTargetWindow target_;
    int32_t separatorSize_ = 5, footerHeight_ = 24;
    int32_t width_ = -1, height_ = -1;
    std::unique_ptr<WindowMenuManager> menu_;
    struct ClientReference {
        size_t ordinal;
        WindowClient* client;
    };
    // Keyed by the clients' settings keys, which a translated title would not keep.
    std::unordered_map<std::string, ClientReference> registry_;
    DockLayout dock_;
    bool inputEnabled_ = true;
    InputHook inputHook_;
    std::unordered_map<HANDLE, std::function<void()>> waitHandles_;
    System::Config config_{"Window"};
};

// The status strip at the bottom of the main window: left and right texts and the progress
// of a long task.
class WindowFooter {
public:
    static void setText(const wchar_t* left, const wchar_t* right);
    static void setProgress(const std::wstring& text, const wchar_t* detail = nullptr, double ratio = 0.0);
    static const std::wstring& progressText();
    static float progressRatio();
    static const std::wstring& leftText();
    static const std::wstring& rightText();
};

// Disables the main window while a modal box runs, and re-enables what it disabled.
class ModalLock {
public:
    ModalLock();
    ~ModalLock();
    ModalLock(const ModalLock&) = delete;
    ModalLock& operator=(const ModalLock&) = delete;

private:
    std::unordered_map<HWND, bool> enabled_;
};

}  // namespace Window
