/*
 * Fills a service stack for two kinds of run: the full editor, and an export without the editor's
 * interface. A step is recorded together with its undoing, so its place in the list fixes both
 * when a service appears and when it goes, and whatever a step uses must stand above it. Both
 * lists share acquireModelServices(), which expects the settings, window and plug-in services to
 * be in place. Some steps install a callback or a pointer instead of a service; they come after
 * the service they rely on and are therefore cleared before it is released.
 */
#include "app/ServiceLists.h"

#include "app/Application.h"
#include "app/ToolDialogWiring.h"

#include "core/EventService.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/Process.h"
#include "core/SettingService.h"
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
#include "plugin/OutputTarget.h"
#include "plugin/PluginHandle.h"
#include "plugin/ScriptModuleService.h"
#include "plugin/TimelineView.h"
#include "project/EditService.h"
#include "project/LoadReport.h"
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
#include "ui/tools/CommonWindowClient.h"
#include "ui/tools/ExplorerComponent.h"
#include "ui/tools/HistogramComponent.h"
#include "ui/tools/LayerSettingComponent.h"
#include "ui/tools/LogComponent.h"
#include "ui/tools/MainMenu.h"
#include "ui/tools/ObjectListComponent.h"
#include "ui/tools/SceneListComponent.h"
#include "ui/tools/StatusComponent.h"
#include "ui/tools/SystemInfoComponent.h"
#include "window/Shortcut.h"
#include "core/WindowMouseService.h"
#include "window/WindowService.h"

namespace System {
namespace {

// Dereferences the instance without a null check, so it may be used only between the acquire and
// the release of that service.
template <class T>
T& the() {
    return *Singleton<T>::instance();
}

// Needs SettingService. The fallback passed for the conversion is 1, so one explorer is the
// default.
int explorerWindowCount() {
    return the<Setting::SettingService>().layout().getOrCreateValue("ExplorerWindowNum").toIntOr(1);
}

// After the plug-in services: the caches, the effect registry, undo, the edit service and the
// render workers.
void acquireModelServices(ServiceStack& stack) {
    // Both callers acquire InputService and the other plug-in services of their list first; moved
    // ahead of them, this line would use an instance that is not there yet.
    the<Plugin::InputService>().updateExtTypeList();
    stack.acquire<Cache::CacheSet>("Cache::CacheSet");
    stack.acquire<Effect::EffectService>("Effect::EffectService");
    stack.acquire<Undo::UndoService>("Undo::UndoService");
    stack.acquire<Edit::EditService>("Edit::EditService");
    // Saves keep the export's rule: nothing is written over a file the project reads or over a
    // read-only file.
    stack.push(
        "Edit::EditService::setSaveCheck",
        [] {
            // The check is set on the EditService instance, which is why this step follows its
            // acquire: in reverse order the check is cleared while the service still exists. The
            // lambda captures nothing and only forwards to saveRefusal().
            the<Edit::EditService>().setSaveCheck([](const Edit::Project& project, const std::wstring& path) {
                return Plugin::OutputTarget::saveRefusal(project, path);
            });
        },
        [] { the<Edit::EditService>().setSaveCheck(nullptr); });
    stack.acquire<Render::RenderService>("Render::RenderService");
    // A project's load report names media files its readers cannot open (header only).
    stack.push(
        "Edit::LoadReport::setMediaCheck",
        [] {
            // This check is not tied to a service instance, so the release step has to clear it;
            // left in place it would look up InputService after that service is gone. The lookup
            // happens at each call, not when the check is installed.
            Edit::LoadReport::setMediaCheck([](const std::wstring& path, bool sound, std::wstring& reason) {
                auto& input = the<Plugin::InputService>();
                const std::wstring extension = FileName::getExtension(path);
                // The two maps are asked separately because one extension may be in both, as a
                // container with picture and sound can be.
                const bool video = input.videoMap().count(extension) != 0, audio = input.audioMap().count(extension) != 0;
                if (!video && !audio) return true;  // models, figures and the like: their loaders decide
                // Picks the reader kind. An extension in both maps follows the request: sound true
                // gives audio, sound false gives video. One known only as audio gives audio even
                // with sound false, because !video is true, and one known only as video gives
                // video even with sound true, because audio is false.
                const bool asSound = audio && (sound || !video);
                return input.getInputFile(path, asSound ? Plugin::kInputAudio : Plugin::kInputVideo, &reason) != nullptr;
            });
        },
        [] { Edit::LoadReport::setMediaCheck(nullptr); });
}

}  // namespace

// If a step throws, the steps already done stay on the caller's stack, which releases them newest
// first. The explorers vector is kept by reference in a release step that runs long after this
// function has returned, so it must outlive the stack.
void acquireEditorServices(ServiceStack& stack, std::vector<std::unique_ptr<Component::ExplorerComponent>>& explorers) {
    stack.acquire<Setting::SettingService>("Setting::SettingService");
    Process::SetThreadPriority("MainThreadPriority");
    stack.acquire<Log>("System::Log");
    // The log comes this early so that the later steps can write to it. The CPU name and memory
    // size below are read from SettingService, which therefore has to be acquired before these
    // lines.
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
    // Placed after ModuleService and WindowService, so on the way down the default questions
    // return while both are still held.
    stack.push("Plugin::ModuleQuestions", registerTrustQuestions, unregisterTrustQuestions);
    // The footer keeps this text through the rest of the list; runServices() clears it with an
    // empty string once everything is acquired.
    Window::WindowFooter::setProgress(L"Initializing...");
    stack.acquire<Plugin::LogHandleList>("Plugin::LogHandleList");
    stack.acquire<Plugin::ConfigHandleList>("Plugin::ConfigHandleList");
    stack.acquire<Plugin::InputService>("Plugin::InputService");
    stack.acquire<Plugin::OutputService>("Plugin::OutputService");
    stack.acquire<Plugin::ScriptService>("Plugin::ScriptService");
    stack.acquire<Plugin::FilterPluginService>("Plugin::FilterPluginService");
    stack.acquire<Plugin::ScriptModuleService>("Plugin::ScriptModuleService");
    stack.acquire<Plugin::CommonPluginService>("Plugin::CommonPluginService");
    acquireModelServices(stack);
    // Acquired before the next step because that one stores its address. On release the stored
    // pointer is set to null first, so it does not outlast the component.
    stack.acquire<Component::EditComponent>("Component::EditComponent");
    // Plug-ins' edit calls reach the timeline for its mouse position, scrolling and selection.
    stack.push(
        "Plugin::TimelineView", [] { Plugin::setTimelineView(&the<Component::EditComponent>()); },
        [] { Plugin::setTimelineView(nullptr); });
    // From here to the end come the editor's interface parts, none of which the export list
    // acquires.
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
    // The explorers are numbered objects, several of one type, so they cannot go through
    // acquire<T>(), which handles a single instance per type. The vector owns them and clearing it
    // destroys them at this step's turn in the release order.
    stack.push(
        "Component::ExplorerComponent",
        [&] {
            // The count is read once, before the loop. A setting of 3 creates explorers 0, 1 and
            // 2; zero or a negative number creates none.
            for (int i = 0, n = explorerWindowCount(); i < n; ++i)
                explorers.push_back(std::make_unique<Component::ExplorerComponent>(i));
        },
        [&] { explorers.clear(); });
    stack.acquire<Component::LogComponent>("Component::LogComponent");
    stack.acquire<Component::SystemInfoComponent>("Component::SystemInfoComponent");
    stack.acquire<Plugin::CommonWindowClientList>("Plugin::CommonWindowClientList");
    // The openers are registered before the main menu exists and removed after it is released, so
    // the menu has them for its whole life.
    stack.push("Dialog::ToolDialogs", registerToolDialogs, unregisterToolDialogs);
    stack.acquire<Menu::MainMenu>("Menu::MainMenu");
}

// Follows the editor's order with entries left out: no XAudio2, shortcuts, mouse service, script
// modules, common plug-ins or interface components. The dialogs for trust questions are not
// installed either. When adding a service to the editor's list that the model services or the
// plug-ins use, add it at the matching place here too.
void acquireExportServices(ServiceStack& stack) {
    stack.acquire<Setting::SettingService>("Setting::SettingService");
    stack.acquire<Log>("System::Log");
    stack.acquire<Translate::TranslateService>("Translate::TranslateService");
    stack.acquire<Plugin::ModuleService>("Plugin::ModuleService");
    stack.acquire<Media::ImageService>("Media::ImageService");
    stack.acquire<Media::Direct2DService>("Media::Direct2DService");
    stack.acquire<Media::Direct3DService>("Media::Direct3DService");
    stack.acquire<Resource::ResourceService>("Resource::ResourceService");
    stack.acquire<Event::EventService>("Event::EventService");
    // Has to be set before WindowService is acquired on the next line, so that the service is
    // created with the flag on. The flag is static and no release step resets it, so it holds for
    // the rest of the process.
    Window::WindowService::headless = true;
    stack.acquire<Window::WindowService>("Window::WindowService");
    stack.acquire<Plugin::LogHandleList>("Plugin::LogHandleList");
    stack.acquire<Plugin::ConfigHandleList>("Plugin::ConfigHandleList");
    stack.acquire<Plugin::InputService>("Plugin::InputService");
    stack.acquire<Plugin::OutputService>("Plugin::OutputService");
    // Script effects and the text object's blocks run as in the editor.
    stack.acquire<Plugin::ScriptService>("Plugin::ScriptService");
    // Filter plug-ins, so that projects using their effects export as they show.
    stack.acquire<Plugin::FilterPluginService>("Plugin::FilterPluginService");
    // Comes last because it uses InputService at once; no interface component follows it as in the
    // editor.
    acquireModelServices(stack);
}

}  // namespace System
