#include "ui/tools/CommonWindowClient.h"

#include <algorithm>

#include "core/Exception.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "plugin/CommonPluginService.h"
#include "window/RenderTargetWindow.h"
#include "window/WindowFloating.h"
#include "window/WindowMenu.h"
#include "window/WindowService.h"
#include "window/DefaultPlacement.h"

namespace Plugin {
namespace {

constexpr wchar_t kConfigText[] = L"設定";

void place(HWND window, const Window::Rect& r, UINT flags) {
    SetWindowPos(window, nullptr, r.x, r.y, std::max(0, r.w), std::max(0, r.h), flags | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The plug-in's window becomes a child of the window the client lives in, hidden.
void adopt(HWND window, HWND parent) {
    LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    SetWindowLongPtrW(window, GWL_STYLE, (style & ~LONG_PTR(WS_POPUP | WS_CHILD)) | WS_CHILD);
    SetParent(window, parent);
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
}

// Gives the window back to the plug-in as a pop-up of its own before its client goes.
void release(HWND window) {
    SetParent(window, nullptr);
    LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    SetWindowLongPtrW(window, GWL_STYLE, (style & ~LONG_PTR(WS_CHILD)) | WS_POPUP);
}

}  // namespace

CommonWindowClient::Control::Control(CommonWindowClient& owner, Window::WindowControl& parent, HWND window)
    : WindowControlRenderTarget(parent, 0, 0, 0, 0), owner_(owner), window_(window) {}

void CommonWindowClient::Control::procMove() {
    if (!owner_.shown()) return;
    place(window_, fullRect(), 0);
    picture_.changed();
}

void CommonWindowClient::Control::procPaint() {
    if (!owner_.shown() || !IsWindowVisible(window_)) return;
    DrawScope scope(*this);
    if (scope) picture_.draw(drawing(), window_, 0, 0);
}

CommonWindowClient::CommonWindowClient(CommonWindowClientList& list, CommonPlugin* plugin, const std::wstring& name,
                                       HWND window)
    // Hidden until the user shows it, below the previews in the centre area.
    : ToolWindow(name, System::toUtf8(name), Window::defaultLayout(System::Table::ToolWindow::Other)), list_(list),
      plugin_(plugin), name_(name) {
    control_ = std::make_unique<Control>(*this, body(), window);
    adopt(window, targetWindow().window());
    if (plugin_ && plugin_->configMenu >= 0) addConfigCommand();
    procMove();
}

CommonWindowClient::~CommonWindowClient() { control_.reset(); }

void CommonWindowClient::addConfigCommand() {
    if (Window::WindowFloating* floating = floatingWindow()) {
        HMENU system = GetSystemMenu(targetWindow().window(), FALSE);
        InsertMenuW(system, UINT(-1), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        floating->insertSystemMenuItem(kConfigText, [this] { runConfig(); }, UINT(-1));
        return;
    }
    header().menuFunction = [this](Window::PopupMenu& menu) {
        menu.insertSeparator();
        menu.insertItem(kConfigText, [this] { runConfig(); });
    };
}

// The plug-in's last registered config command, with the main window.
void CommonWindowClient::runConfig() {
    auto* service = CommonPluginService::current();
    if (!service || !plugin_ || plugin_->configMenu < 0) return;
    service->configMenus().at(size_t(plugin_->configMenu)).run(Window::WindowService::mainWindow());
}

void CommonWindowClient::layoutContent() {
    if (!control_) return;
    control_->setLayoutSpec(0, headerHeight(), 0, 0);
    control_->procMove();
}

void CommonWindowClient::procPaint() {
    if (!hasArea()) return;
    if (!shown_) {
        place(control_->window(), control_->fullRect(), SWP_SHOWWINDOW);
        shown_ = true;
    }
    ToolWindow::procPaint();
}

void CommonWindowClient::setVisible(bool visible) {
    ToolWindow::setVisible(visible);
    if (!visible && shown_) {
        SetWindowPos(control_->window(), nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        shown_ = false;
    }
}

Window::WindowClient* CommonWindowClient::recreateClient() {
    setVisible(false);
    release(control_->window());
    // The list destroys this client: nothing of it may be touched after the call.
    CommonWindowClient* rebuilt = list_.recreateWindowClient(name_);
    rebuilt->setVisible(true);
    return rebuilt;
}

CommonWindowClientList::CommonWindowClientList() {
    auto* service = CommonPluginService::current();
    if (!service) return;
    for (const auto& entry : service->windowClients()) {
        // A handle that names no window, or a name another client has, cannot become a tool window.
        const bool taken = std::any_of(clients_.begin(), clients_.end(), [&](const auto& c) { return c->name() == entry.name; });
        if (!IsWindow(entry.window) || taken) {
            System::Log::warnW("Plugin::CommonWindowClientList::CommonWindowClientList", L"invalid window client [%s]",
                               entry.name.c_str());
            continue;
        }
        try {
            clients_.push_back(std::make_unique<CommonWindowClient>(*this, entry.plugin, entry.name, entry.window));
        } catch (const std::exception& e) {
            System::Log::error("Plugin::CommonWindowClientList::CommonWindowClientList", "%s", e.what());
        }
    }
}

CommonWindowClientList::~CommonWindowClientList() {
    // Newest first, as the other tool windows leave the dock. Each plug-in window is handed back
    // hidden: as a child it would be destroyed with the main window after its DLL was unloaded.
    while (!clients_.empty()) {
        HWND window = clients_.back()->pluginWindow();
        clients_.pop_back();
        if (!IsWindow(window)) continue;
        ShowWindow(window, SW_HIDE);
        release(window);
    }
}

CommonWindowClient* CommonWindowClientList::recreateWindowClient(const std::wstring& wanted) {
    const std::wstring name = wanted;  // the caller may be the client that goes, holding the text
    auto found = std::find_if(clients_.begin(), clients_.end(), [&](const auto& c) { return c->name() == name; });
    if (found == clients_.end())
        throw System::makeException("Plugin::CommonPluginService::recreateWindowClient", "not found window client");
    CommonPlugin* plugin = (*found)->plugin();
    HWND window = (*found)->pluginWindow();
    clients_.erase(found);
    clients_.push_back(std::make_unique<CommonWindowClient>(*this, plugin, name, window));
    return clients_.back().get();
}

}  // namespace Plugin
