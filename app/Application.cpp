/*
 * Brings up COM and OLE, runs the editor between them and takes both down again in reverse. run()
 * calls runServices(), which fills a service stack, enters the message loop and empties the stack
 * once the loop ends. An exception during start-up unwinds to run() and becomes an error box and
 * exit code 1; one from the message loop is caught inside runServices() and goes through recovery
 * into the ordinary shutdown.
 */
#include "app/Application.h"

#include <objbase.h>
#include <ole2.h>
#include <shellapi.h>
#include <windows.h>

#include <memory>

#include "app/ServiceLists.h"
#include "core/Dialog.h"
#include "core/EventService.h"
#include "core/File.h"
#include "core/Exception.h"
#include "core/Log.h"
#include "plugin/ModuleService.h"
#include "project/EditService.h"
#include "render/CacheInstance.h"
#include "render/RenderService.h"
#include "ui/tools/ExplorerComponent.h"
#include "window/WindowService.h"

namespace System {

namespace {

template <class T>
T& the() {
    return *Singleton<T>::instance();
}

}  // namespace

void Application::runServices() {
    // Declared before the stack and so destroyed after it: the stack's release step for the
    // explorers still refers to this vector when start-up fails midway.
    std::vector<std::unique_ptr<Component::ExplorerComponent>> explorers;
    ServiceStack stack;
    acquireEditorServices(stack, explorers);

    the<Plugin::ModuleService>().saveTrustList();
    the<Window::WindowService>().updateLayout();
    Window::WindowFooter::setProgress(L"");
    the<Event::EventService>().applicationBegin.notify();

    try {
        the<Window::WindowService>().processMessage();
    } catch (const std::exception& e) {
        // Back on the user-interface thread, the one thread that may stop its timer; the
        // backup is written whatever the stop or the box does.
        Edit::recovering = true;
        try {
            the<Edit::EditService>().clearBackupTimer();
            Dialog::showException(e);
        } catch (const std::exception&) {
        }
        the<Edit::EditService>().applicationRecovery();
    }

    // Background work is stopped while the stack still holds the services, since these calls go
    // through live instances.
    the<Cache::CacheSet>().stopWaveformCache();
    the<Event::EventService>().applicationEnd.notify();
    the<Render::RenderService>().stopPlayer();
    the<Render::RenderService>().stopWorkers();
    stack.releaseAll();
}

void Application::reportStartupFailure(const std::exception& e) {
    Log::error("Dialog::showException", "show exception dialog.\n%s", e.what());
    Dialog::showErrorBox(e.what(), Dialog::kExceptionCaption);
}

int Application::run() {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    if (FAILED(hr)) {
        reportStartupFailure(makeHResultException("CoInitializeEx", "wWinMain", hr));
        return 1;
    }
    hr = OleInitialize(nullptr);
    if (FAILED(hr)) {
        reportStartupFailure(makeHResultException("OleInitialize", "wWinMain", hr));
        CoUninitialize();
        return 1;
    }
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);

    int exitCode = 0;
    try {
        runServices();
    } catch (const std::exception& e) {
        reportStartupFailure(e);
        exitCode = 1;
    }

    // runServices() has ended by now, so the new process starts after this one's services are
    // released; OLE and COM are still up for the shell call.
    if (Edit::restarting || Event::EventService::restartRequested) {
        const std::wstring path = System::File::getModulePath(nullptr);
        ShellExecuteW(nullptr, L"open", path.c_str(), L"-restart", nullptr, SW_SHOWNORMAL);
    }
    OleUninitialize();
    CoUninitialize();
    return exitCode;
}

}  // namespace System
