/*
 * Implements the service stack and the program run built on it. run() sets up COM and OLE and
 * calls runServices(), which lets acquireServices() push the services in order, runs the message
 * loop and then releases everything newest first. Since a release is recorded only after its
 * acquire succeeded, a failure midway undoes exactly what was done before the exception reaches
 * run(). Errors from the message loop are handled inside runServices() instead, so the normal
 * shutdown still follows them.
 */
#include "core/Application.h"

#include <objbase.h>
#include <ole2.h>
#include <shellapi.h>
#include <windows.h>

#include <memory>

#include "core/EventService.h"
#include "core/Exception.h"
#include "core/Log.h"
#include "core/Process.h"
#include "core/SettingService.h"
#include "core/Text.h"
#include "core/TranslateService.h"
#include "effect/EffectService.h"
#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/ImageService.h"
#include "media/ResourceService.h"
#include "media/XAudio2Service.h"
#include "plugin/CommonPluginService.h"
#include "plugin/FilterPluginService.h"
#include "plugin/InputService.h"
#include "plugin/ModuleService.h"
#include "plugin/OutputService.h"
#include "plugin/PluginHandle.h"
#include "plugin/ScriptModuleService.h"
#include "project/EditService.h"
#include "project/UndoService.h"
#include "render/CacheInstance.h"
#include "render/RenderService.h"
#include "script/ScriptService.h"
#include "ui/setting/EffectColorSettingComponent.h"
#include "ui/setting/EffectTextSettingComponent.h"
#include "ui/setting/EffectTimeSettingComponent.h"
#include "ui/setting/SettingComponent.h"
#include "ui/timeline/EditComponent.h"
#include "ui/timeline/PreviewEditComponent.h"
#include "ui/timeline/ScenePreviewComponent.h"
#include "ui/tools/ExplorerComponent.h"
#include "ui/tools/HistogramComponent.h"
#include "ui/tools/LayerSettingComponent.h"
#include "ui/tools/LogComponent.h"
#include "ui/tools/MainMenu.h"
#include "ui/tools/ObjectListComponent.h"
#include "ui/tools/SceneListComponent.h"
#include "ui/tools/StatusComponent.h"
#include "ui/tools/SystemInfoComponent.h"
#include "window/Dialog.h"
#include "window/Shortcut.h"
#include "window/WindowMouseService.h"
#include "window/WindowService.h"

namespace System {

// The observer is called before acquire, so an observer that throws makes the named service fail
// without touching it. The name is stored as a bare pointer and must outlive the stack, as string
// literals do.
void ServiceStack::push(const char* name, const std::function<void()>& acquire, std::function<void()> release) {
    if (observer) observer(name, true);
    acquire();
    // Reached only if acquire() returned. If the third of three pushes throws, two releases are
    // recorded and the third service is not released.
    releases_.emplace_back(name, std::move(release));
}

// With A, B and C acquired, this releases C, B, A. A second call finds nothing left, so the
// destructor may follow an explicit call.
void ServiceStack::releaseAll() {
    while (!releases_.empty()) {
        auto [name, release] = std::move(releases_.back());
        // The entry leaves the list before its release runs. Should the release throw, the
        // destructor goes on with the remaining entries and does not repeat this one.
        releases_.pop_back();
        release();
        if (observer) observer(name, false);
    }
}

namespace {

// Valid only while the service is held by the stack; the instance pointer is not checked.
template <class T>
T& the() {
    return *Singleton<T>::instance();
}

// An empty setting gives 1 and "3" gives 3. Text that std::stoi cannot read makes it throw, which
// ends start-up like any failing acquire.
int explorerWindowCount() {
    std::string value = the<Setting::SettingService>().styleValue("Layout", "ExplorerWindowNum");
    return value.empty() ? 1 : std::stoi(value);
}

// The order is a dependency order in both directions: a service may use those above it while
// starting and, as release runs backwards, while stopping too. Insert a new service below
// everything it needs.
void acquireServices(ServiceStack& stack, std::vector<std::unique_ptr<Component::ExplorerComponent>>& explorers) {
    stack.acquire<Setting::SettingService>("Setting::SettingService");
    Process::SetThreadPriority("MainThreadPriority");
    stack.acquire<Log>("System::Log");
    Log::info("wWinMain", "Application Start: %s %s (%d)", Application::kTitle, Application::kVersion,
              Application::kBuild);
    Log::infoW("wWinMain", L"CPU: %s", the<Setting::SettingService>().cpuName().c_str());
    Log::info("wWinMain", "Memory: %dMB", the<Setting::SettingService>().memoryMB());
    stack.acquire<Translate::TranslateService>("Translate::TranslateService");
    stack.acquire<Plugin::ModuleService>("Plugin::ModuleService");
    stack.acquire<Media::ImageService>("Media::ImageService");
    stack.acquire<Media::Direct2DService>("Media::Direct2DService");
    stack.acquire<Media::Direct3DService>("Media::Direct3DService");
    stack.acquire<Media::XAudio2Service>("Media::XAudio2Service");
    stack.acquire<Resource::ResourceService>("Resource::ResourceService");
    stack.acquire<Event::EventService>("Event::EventService");
    stack.acquire<Window::Shortcut>("Window::Shortcut");
    stack.acquire<Window::WindowMouseService>("Window::WindowMouseService");
    stack.acquire<Window::WindowService>("Window::WindowService");
    // Possible only now that WindowService is held; runServices() replaces the text with an empty
    // one when the list is complete.
    Window::WindowFooter::setProgress(L"Initializing...");
    stack.acquire<Plugin::LogHandleList>("Plugin::LogHandleList");
    stack.acquire<Plugin::ConfigHandleList>("Plugin::ConfigHandleList");
    stack.acquire<Plugin::InputService>("Plugin::InputService");
    stack.acquire<Plugin::OutputService>("Plugin::OutputService");
    stack.acquire<Plugin::ScriptService>("Plugin::ScriptService");
    stack.acquire<Plugin::FilterPluginService>("Plugin::FilterPluginService");
    stack.acquire<Plugin::ScriptModuleService>("Plugin::ScriptModuleService");
    stack.acquire<Plugin::CommonPluginService>("Plugin::CommonPluginService");
    // Stands after the plug-in services and ahead of the caches and the edit service, so the
    // extension list is refreshed before those are created.
    the<Plugin::InputService>().updateExtTypeList();
    stack.acquire<Cache::CacheSet>("Cache::CacheSet");
    stack.acquire<Effect::EffectService>("Effect::EffectService");
    stack.acquire<Undo::UndoService>("Undo::UndoService");
    stack.acquire<Edit::EditService>("Edit::EditService");
    stack.acquire<Render::RenderService>("Render::RenderService");
    stack.acquire<Component::EditComponent>("Component::EditComponent");
    stack.acquire<Component::StatusComponent>("Component::StatusComponent");
    stack.acquire<Component::SettingComponent>("Component::SettingComponent");
    stack.acquire<Component::PreviewEditComponent>("Component::PreviewEditComponent");
    stack.acquire<Component::ScenePreviewComponent>("Component::ScenePreviewComponent");
    stack.acquire<Component::EffectColorSettingComponent>("Component::EffectColorSettingComponent");
    stack.acquire<Component::EffectTimeSettingComponent>("Component::EffectTimeSettingComponent");
    stack.acquire<Component::EffectTextSettingComponent>("Component::EffectTextSettingComponent");
    stack.acquire<Component::LayerSettingComponent>("Component::LayerSettingComponent");
    stack.acquire<Component::SceneListComponent>("Component::SceneListComponent");
    stack.acquire<Component::ObjectListComponent>("Component::ObjectListComponent");
    stack.acquire<Component::HistogramComponent>("Component::HistogramComponent");
    // Pushed by hand because there can be several explorers, while acquire<T>() manages one
    // instance per type. Both lambdas refer to the caller's vector, not to a local of this
    // function.
    stack.push(
        "Component::ExplorerComponent",
        [&] {
            // Index i is handed to each explorer: a count of 2 gives explorers 0 and 1, and a
            // count of 0 gives none.
            for (int i = 0, n = explorerWindowCount(); i < n; ++i)
                explorers.push_back(std::make_unique<Component::ExplorerComponent>(i));
        },
        [&] { explorers.clear(); });
    stack.acquire<Component::LogComponent>("Component::LogComponent");
    stack.acquire<Component::SystemInfoComponent>("Component::SystemInfoComponent");
    stack.acquire<Menu::MainMenu>("Menu::MainMenu");
}

}  // namespace

void Application::runServices() {
    // Must stay above the stack: locals are destroyed in reverse order, and the stack's destructor
    // may still have to clear this vector.
    std::vector<std::unique_ptr<Component::ExplorerComponent>> explorers;
    ServiceStack stack;
    acquireServices(stack, explorers);

    // From here the full list is held. The layout is updated and the progress text cleared before
    // applicationBegin tells its listeners that the program is running.
    the<Plugin::ModuleService>().saveTrustList();
    the<Window::WindowService>().updateLayout();
    Window::WindowFooter::setProgress(L"");
    the<Event::EventService>().applicationBegin.notify();

    try {
        the<Window::WindowService>().processMessage();
    } catch (const std::exception& e) {
        // Set before the other steps, so the flag is already on while the exception box is open
        // and while recovery runs.
        Edit::recovering = true;
        the<Edit::EditService>().clearBackupTimer();
        Dialog::showException(e);
        the<Edit::EditService>().applicationRecovery();
    }

    // Reached after a normal end of the loop and after recovery. The caches, the player and the
    // workers are stopped while their services still exist; after releaseAll() these calls would
    // have no instance to go to.
    the<Cache::CacheSet>().stopWaveformCache();
    the<Event::EventService>().applicationEnd.notify();
    the<Render::RenderService>().stopPlayer();
    the<Render::RenderService>().stopWorkers();
    // Called explicitly although the destructor would do it: an exception from a release can then
    // reach run(), whereas one leaving a destructor ends the process.
    stack.releaseAll();
}

// Used before any service is acquired or after the stack has unwound, so it relies on static
// functions only. The message is logged first because the box waits for the user.
void Application::reportStartupFailure(const std::exception& e) {
    Log::error("Dialog::showException", "show exception dialog.\n%s", e.what());
    Dialog::showErrorBox(e.what(), Dialog::kExceptionCaption);
}

// Each successful initialisation is matched by one uninitialise call on the way out, in reverse
// order. S_FALSE, meaning COM was already initialised on this thread, counts as success and needs
// its match too.
int Application::run() {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    if (FAILED(hr)) {
        reportStartupFailure(makeHResultException("CoInitializeEx", "wWinMain", hr));
        return 1;
    }
    hr = OleInitialize(nullptr);
    if (FAILED(hr)) {
        reportStartupFailure(makeHResultException("OleInitialize", "wWinMain", hr));
        // Only COM is undone here, since OleInitialize() did not succeed.
        CoUninitialize();
        return 1;
    }
    // Has to come before runServices() creates windows, because the process's DPI awareness must
    // be set before its first window.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);

    int exitCode = 0;
    try {
        runServices();
    } catch (const std::exception& e) {
        reportStartupFailure(e);
        exitCode = 1;
    }

    // The services are already released, so the new process does not overlap with them. COM is
    // still initialised, which ShellExecuteW may need for shell extensions.
    if (Edit::restarting) {
        wchar_t path[MAX_PATH];
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        ShellExecuteW(nullptr, L"open", path, L"-restart", nullptr, SW_SHOWNORMAL);
    }
    OleUninitialize();
    CoUninitialize();
    return exitCode;
}

}  // namespace System
