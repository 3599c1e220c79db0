/*
 * Loads the general plug-ins, lets each register its features through a table of host functions,
 * and later runs the callbacks they left. The service's constructor does all loading: for each
 * path it creates a CommonPlugin, makes it the current one and calls its RegisterPlugin, during
 * which the HostFunctions store entries in the service or pass tables to other services. After the
 * last plug-in registration is closed for good. Menu, scene and clear-cache callbacks then run
 * through an edit section and a guarded call, while project, config and param menu callbacks run
 * under the plug-in's guard without one.
 */
#include "plugin/CommonPluginService.h"

#include "core/Dialog.h"
#include "core/Exception.h"
#include "core/File.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "core/TranslateService.h"
#include "plugin/CommonEditSection.h"
#include "plugin/ExternalInputPlugin.h"
#include "plugin/ExternalOutputPlugin.h"
#include "plugin/FilterPluginService.h"
#include "plugin/InputService.h"
#include "plugin/ModuleService.h"
#include "plugin/OutputService.h"
#include "plugin/PluginDll.h"
#include "plugin/ScriptModuleService.h"
#include "project/EditCommand.h"
#include "script/ScriptModuleTable.h"

namespace Plugin {
namespace {

// Set first in the constructor and cleared last in the destructor. The host functions are plain
// function pointers without an object, so they reach the service through this.
CommonPluginService* active = nullptr;

// The index is the entry's position in registration order. With three entries 0 to 2 are accepted,
// while -1 and 3 throw with the caller's place and text. An entry without a function does nothing.
void runEntry(const std::vector<CommonPluginService::MenuEntry>& entries, int index, const char* place,
              const char* missing) {
    if (index < 0 || size_t(index) >= entries.size()) throw System::makeException(place, missing);
    if (entries[size_t(index)].run) entries[size_t(index)].run();
}

// The file name of the module holding a plug-in's callback, "unknown" when none holds it.
std::wstring moduleNameOf(const void* address, HMODULE* module = nullptr) {
    // FROM_ADDRESS makes the call read its second argument as any address inside a module, not as
    // a name. UNCHANGED_REFCOUNT takes no reference, so there is nothing to free and the handle
    // does not keep the DLL loaded.
    HMODULE found = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &found))
        return L"unknown";
    const std::wstring full = System::File::getModulePath(found);
    if (full.empty()) return L"unknown";
    // Written only on success, so callers start their variable at null.
    if (module) *module = found;
    return full.substr(full.rfind(L'\\') + 1);
}

// The file name without folder and without its last extension.
std::wstring baseName(const std::wstring& path) {
    // Without a backslash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole text.
    // Only the last dot cuts: "tools.v2.kvx2" becomes "tools.v2".
    std::wstring name = path.substr(path.rfind(L'\\') + 1);
    if (const size_t dot = name.rfind(L'.'); dot != std::wstring::npos) name.resize(dot);
    return name;
}

// A missing output service counts as not exporting.
bool outputRunning() {
    auto* output = System::Singleton<OutputService>::instance();
    return output && output->isExporting();
}

}  // namespace

// The file's path stands in as information until the plug-in sets its own, so a plug-in that sets
// none is still listed. The name also serves as the key of its project data, so renaming the DLL
// changes that key.
CommonPlugin::CommonPlugin(const std::wstring& path)
    : module(std::make_unique<PluginModule>(path, "Plugin::CommonPlugin::CommonPlugin")) {
    name = baseName(module->path());
    information = module->path();
}

// Defined here, where PluginModule is a complete type, as deleting the module needs.
CommonPlugin::~CommonPlugin() = default;

HMODULE CommonPlugin::handle() const { return module->handle(); }

// Calls into the plug-in go through its own PluginModule, so that a fault is tied to this module
// and later calls can be refused. The texts name the call and the place it was made from.
template <class F>
void CommonPlugin::call(const char* callText, const char* place, F&& f) {
    module->call(callText, place, module->fileName().c_str(), std::forward<F>(f));
}

// The host table's functions. Each refuses once registration closed; exceptions stay on the
// host side of the plug-in's frames and come back after the guarded call.
struct HostFunctions {
    // Gives the service while a plug-in is registering, otherwise throws the refusal. What gets
    // registered belongs to currentPlugin_, whichever DLL makes the call, as the host functions
    // get no argument that identifies the caller.
    static CommonPluginService& open(const char* place, const char* refusal = "not register except initialize") {
        CommonPluginService* service = CommonPluginService::current();
        if (!service || service->closed_ || !service->currentPlugin_) throw System::makeException(place, refusal);
        return *service;
    }
    template <class T>
    static const T& table(const T* table, const char* place) {
        if (!table) throw System::makeException(place, "invalid table");
        return *table;
    }

    static void setPluginInformation(const wchar_t* information) {
        hostBoundary([&] {
            auto& s = open("Plugin::CommonPluginService::setPluginInformation");
            s.currentPlugin_->information = information ? copyPluginText(information) : std::wstring();
        });
    }
    static void registerInputPlugin(INPUT_PLUGIN_TABLE* input) {
        hostBoundary([&] {
            const char* place = "Plugin::CommonPluginService::registerInputPlugin";
            auto& s = open(place);
            // The state and table checks come before the service lookup, so a wrong call is
            // reported even when there is no input service; a right one is then dropped silently.
            const auto& t = table(input, place);
            auto* inputs = System::Singleton<InputService>::instance();
            if (!inputs) return;
            const std::wstring plugin = s.currentPlugin_->module->path();
            // The factory holds t and plugin by reference, so it may run only before this function
            // returns. The output registration below has the same limit.
            inputs->registerPlugin([&] { return std::make_shared<ExternalInputPlugin>(t, plugin.c_str()); },
                                   "Plugin::ExternalInputPlugin");
        });
    }
    static void registerOutputPlugin(OUTPUT_PLUGIN_TABLE* output) {
        hostBoundary([&] {
            const char* place = "Plugin::CommonPluginService::registerOutputPlugin";
            auto& s = open(place);
            const auto& t = table(output, place);
            auto* outputs = System::Singleton<OutputService>::instance();
            if (!outputs) return;
            const std::wstring plugin = s.currentPlugin_->module->path();
            outputs->registerPlugin([&] { return std::make_shared<ExternalOutputPlugin>(t, plugin.c_str()); },
                                    "Plugin::ExternalOutputPlugin");
        });
    }
    static void registerFilterPlugin(FILTER_PLUGIN_TABLE* filter) {
        hostBoundary([&] {
            const char* place = "Plugin::CommonPluginService::registerFilterPlugin";
            auto& s = open(place);
            const auto& t = table(filter, place);
            if (auto* filters = System::Singleton<FilterPluginService>::instance())
                filters->registerPlugin(t, s.currentPlugin_->module->path().c_str());
        });
    }
    static void registerScriptModule(SCRIPT_MODULE_TABLE* module) {
        hostBoundary([&] {
            const char* place = "Plugin::CommonPluginService::registerScriptModule";
            auto& s = open(place);
            if (!module) throw System::makeException(place, "invalid table");
            // The cast changes only the pointer's type, so both table types must describe the same
            // memory layout.
            if (auto* modules = System::Singleton<ScriptModuleService>::instance())
                modules->registerPlugin(reinterpret_cast<const ScriptModuleTable*>(module), s.currentPlugin_->module->path());
        });
    }
    // List selects the place text, the log text and the service's list at once, so both arrays
    // here and menuList must keep one order: import, export, layer, object, edit. List 2, for
    // example, is the layer menu in all three.
    template <int List>
    static void registerMenu(const wchar_t* name, EditCallback func) {
        static constexpr const char* kPlaces[] = {
            "Plugin::CommonPluginService::registerImportMenu", "Plugin::CommonPluginService::registerExportMenu",
            "Plugin::CommonPluginService::registerLayerMenu", "Plugin::CommonPluginService::registerObjectMenu",
            "Plugin::CommonPluginService::registerEditMenu"};
        static constexpr const char* kLogs[] = {"register import menu [%s]", "register export menu [%s]",
                                                "register layer menu [%s]", "register object menu [%s]",
                                                "register edit menu [%s]"};
        hostBoundary([&] {
            auto& s = open(kPlaces[List]);
            s.addMenu(s.menuList(List), name, func, kLogs[List]);
        });
    }
    template <int List>
    static void registerMenuParam(const wchar_t* name, void* param, MenuParamCallback func) {
        static constexpr const char* kPlaces[] = {
            "Plugin::CommonPluginService::registerImportMenuParam", "Plugin::CommonPluginService::registerExportMenuParam",
            "Plugin::CommonPluginService::registerLayerMenuParam", "Plugin::CommonPluginService::registerObjectMenuParam",
            "Plugin::CommonPluginService::registerEditMenuParam"};
        static constexpr const char* kLogs[] = {"register import menu param [%s]", "register export menu param [%s]",
                                                "register layer menu param [%s]", "register object menu param [%s]",
                                                "register edit menu param [%s]"};
        hostBoundary([&] {
            auto& s = open(kPlaces[List]);
            s.addMenuParam(s.menuList(List), name, param, func, kLogs[List]);
        });
    }
    static void registerWindowClient(const wchar_t* name, HWND window) {
        hostBoundary([&] {
            auto& s = open("Plugin::CommonPluginService::registerWindowClient");
            // The tool-window list of the user interface docks it once start-up has made the windows.
            s.windowClients_.push_back({name ? copyPluginText(name) : std::wstring(), window, s.currentPlugin_});
            System::Log::infoW("Plugin::CommonPluginService::registerWindowClient", L"register window client [%s]",
                               s.windowClients_.back().name.c_str());
        });
    }
    static EDIT_HANDLE* createEditHandle() {
        return hostBoundary([]() -> EDIT_HANDLE* {
            auto& s = open("Plugin::CommonPluginService::createEditHandle", "not create except initialize");
            // The plug-in keeps the raw pointer, so each handle is allocated on its own: when the
            // vector grows, the owning pointers move but the handles stay where they are. The
            // service owns them.
            s.editHandles_.push_back(std::make_unique<EDIT_HANDLE>());
            CommonEditSection::fillEditHandle(*s.editHandles_.back(), s.currentPlugin_);
            System::Log::infoW("Plugin::CommonPluginService::createEditHandle", L"create edit handle [%s]",
                               s.currentPlugin_->module->path().c_str());
            return s.editHandles_.back().get();
        }, static_cast<EDIT_HANDLE*>(nullptr));
    }
    // Load and save differ only in the event they join and in their texts. A null func or a
    // missing event service drops the registration without a log line.
    static void registerProjectHandler(ProjectCallback func, bool load) {
        hostBoundary([&] {
            auto& s = open(load ? "Plugin::CommonPluginService::registerProjectLoadHandler"
                                : "Plugin::CommonPluginService::registerProjectSaveHandler");
            // Copied to a local for the handler to capture, as currentPlugin_ will point to
            // another plug-in when the next one loads.
            CommonPlugin* plugin = s.currentPlugin_;
            Event::EventService* events = System::Singleton<Event::EventService>::instance();
            if (!events || !func) return;
            auto handler = [plugin, func, load] {
                // The project table is shared by all plug-ins and works on the current key, so the
                // key must be set right before each call. Otherwise the callback would read or
                // write under the key of whichever plug-in came before.
                CommonEditSection::setProjectDataKey(plugin->name);
                plugin->call(load ? "funcProjectLoad" : "funcProjectSave",
                             load ? "Plugin::CommonPlugin::registerProjectLoadHandler"
                                  : "Plugin::CommonPlugin::registerProjectSaveHandler",
                             [&] { func(CommonEditSection::projectFile()); });
            };
            (load ? events->projectLoaded : events->projectSaving).add(plugin->owner(), handler);
            System::Log::infoW("Plugin::CommonPluginService::registerProjectHandler",
                               load ? L"register project load handler [%s]" : L"register project save handler [%s]",
                               plugin->name.c_str());
        });
    }
    static void registerProjectLoadHandler(ProjectCallback func) { registerProjectHandler(func, true); }
    static void registerProjectSaveHandler(ProjectCallback func) { registerProjectHandler(func, false); }
    static void registerConfigMenu(const wchar_t* name, void (*func)(HWND, HINSTANCE)) {
        hostBoundary([&] {
            auto& s = open("Plugin::CommonPluginService::registerConfigMenu");
            CommonPlugin* plugin = s.currentPlugin_;
            // Copied at once, so the entry does not depend on the plug-in keeping its text alive.
            const std::wstring text = name ? copyPluginText(name) : std::wstring();
            // Guarded like every other call into the plug-in.
            s.configMenus_.push_back({text, [plugin, func](HWND window) {
                                          if (func)
                                              plugin->call("callback", "Plugin::CommonPluginService::configMenuCallback",
                                                           [&] { func(window, plugin->handle()); });
                                      }});
            // Index of the entry just added, counted over all plug-ins: the third config menu
            // overall gets 2. A second registration by the same plug-in adds another entry and
            // moves this index to it.
            plugin->configMenu = int(s.configMenus_.size()) - 1;
            System::Log::infoW("Plugin::CommonPluginService::registerConfigMenu", L"register config menu [%s]", text.c_str());
        });
    }
    static void registerClearCacheHandler(EditCallback func) {
        hostBoundary([&] {
            auto& s = open("Plugin::CommonPluginService::registerClearCacheHandler");
            // A null func is not stored, as runClearCacheHandlers calls the entries without
            // checking them.
            if (func) s.clearCacheHandlers_.push_back({s.currentPlugin_, func});
            System::Log::infoW("Plugin::CommonPluginService::registerClearCacheHandler",
                               L"register cache clear handler [%s]", s.currentPlugin_->name.c_str());
        });
    }
    static void registerChangeSceneHandler(EditCallback func) {
        hostBoundary([&] {
            auto& s = open("Plugin::CommonPluginService::registerChangeSceneHandler");
            Event::EventService* events = System::Singleton<Event::EventService>::instance();
            if (!events || !func) return;
            // The new scene's number is dropped, since an EditCallback has no parameter for it.
            // The service is looked up again at each event, and callEditSection skips the callback
            // while an output runs.
            events->sceneChanged.add(s.currentPlugin_->owner(), [func](int) {
                if (auto* service = CommonPluginService::current()) service->callEditSection(func);
            });
            System::Log::infoW("Plugin::CommonPluginService::registerChangeSceneHandler",
                               L"register change scene handler [%s]", s.currentPlugin_->name.c_str());
        });
    }
};

CommonPluginService* CommonPluginService::current() { return active; }

CommonPluginService::CommonPluginService() {
    // Must come before any plug-in loads: the host functions look up the service here while this
    // constructor is still running, and would refuse every registration without it.
    active = this;
    // Filled by position, in the member order of HOST_APP_TABLE. The template numbers follow
    // menuList, so layer and object (2 and 3) come before the config menu and edit (4) after it.
    hostTable_ = {HostFunctions::setPluginInformation,   HostFunctions::registerInputPlugin,
                  HostFunctions::registerOutputPlugin,   HostFunctions::registerFilterPlugin,
                  HostFunctions::registerScriptModule,   HostFunctions::registerMenu<0>,
                  HostFunctions::registerMenu<1>,        HostFunctions::registerWindowClient,
                  HostFunctions::createEditHandle,       HostFunctions::registerProjectLoadHandler,
                  HostFunctions::registerProjectSaveHandler, HostFunctions::registerMenu<2>,
                  HostFunctions::registerMenu<3>,        HostFunctions::registerConfigMenu,
                  HostFunctions::registerMenu<4>,        HostFunctions::registerClearCacheHandler,
                  HostFunctions::registerChangeSceneHandler, HostFunctions::registerMenuParam<0>,
                  HostFunctions::registerMenuParam<1>,   HostFunctions::registerMenuParam<2>,
                  HostFunctions::registerMenuParam<3>,   HostFunctions::registerMenuParam<4>};
    // The hooks are in place before any plug-in code runs, so an edit call from a thread that a
    // plug-in starts while registering finds its handler.
    if (auto* events = System::Singleton<Event::EventService>::instance()) {
        events->setCommandHook(Event::EventService::kCommandPluginEdit,
                               [](LPARAM value) { CommonEditSection::processEditCommand(value, false); });
        events->setCommandHook(Event::EventService::kCommandPluginEditParam,
                               [](LPARAM value) { CommonEditSection::processEditCommand(value, true); });
    }
    // Captures this, so the destructor has to take it out again.
    Edit::EditCommand::clearCacheHandlers() = [this](Edit::UpdateSection& section) { runClearCacheHandlers(section); };
    // Without the trust list nothing is loaded.
    if (auto* modules = System::Singleton<ModuleService>::instance())
        for (const auto& path : modules->findTrustedPlugins(L"kvx2")) registerPlugin(path);
    // From here on open throws for every host function, also when a plug-in has kept the table's
    // pointer.
    closed_ = true;
}

CommonPluginService::~CommonPluginService() {
    // The ways in from outside go first, so that no command or cache clearing reaches the entries
    // while they are being taken down.
    if (auto* events = System::Singleton<Event::EventService>::instance()) {
        events->setCommandHook(Event::EventService::kCommandPluginEdit, nullptr);
        events->setCommandHook(Event::EventService::kCommandPluginEditParam, nullptr);
    }
    Edit::EditCommand::clearCacheHandlers() = nullptr;
    // Entries hold callbacks into the DLLs: they go before the plug-ins, front to back.
    importMenus_.clear(), exportMenus_.clear(), editMenus_.clear(), layerMenus_.clear(), objectMenus_.clear();
    configMenus_.clear();
    clearCacheHandlers_.clear();
    // Reset one by one because the standard leaves open in which order a vector destroys its
    // elements.
    for (auto& plugin : plugins_) plugin.reset();
    // Cleared only when it still points here, so a service created later keeps its place.
    if (active == this) active = nullptr;
}

// A failure is shown to the user and ends this plug-in's registration only; the constructor goes
// on with the next path. What the plug-in had registered before the failure stays.
void CommonPluginService::registerPlugin(const std::wstring& path) {
    const char* place = "Plugin::CommonPluginService::registerPlugin";
    try {
        auto plugin = std::make_shared<CommonPlugin>(path);
        System::Log::infoW(place, L"register common plugin [%s]", path.c_str());
        // Stored before its code runs, because menu entries, handlers and edit handles keep raw
        // pointers to it. It therefore stays in the list even if RegisterPlugin is missing or
        // throws.
        plugins_.push_back(plugin);
        currentPlugin_ = plugin.get();
        auto proc = plugin->module->require<void (*)(HOST_APP_TABLE*)>("RegisterPlugin", place);
        plugin->module->call("(void(*)(HOST_APP_TABLE*))proc", place, path.c_str(), [&] { proc(&hostTable_); });
    } catch (const std::exception& e) {
        // The message goes in as an argument, not as the format, so a percent sign in it is shown
        // as it is.
        Dialog::showError("%s", e.what());
    }
}

// The order must match the List numbers of registerMenu and registerMenuParam. There is no range
// check, as the numbers come from template arguments 0 to 4.
std::vector<CommonPluginService::MenuEntry>& CommonPluginService::menuList(int list) {
    std::vector<MenuEntry>* lists[] = {&importMenus_, &exportMenus_, &layerMenus_, &objectMenus_, &editMenus_};
    return *lists[list];
}

void CommonPluginService::addMenu(std::vector<MenuEntry>& list, const wchar_t* name, EditCallback func,
                                  const char* logFormat) {
    const std::wstring text = name ? copyPluginText(name) : std::wstring();
    // A null func still gets an entry, so the menu item exists and does nothing when chosen.
    // Otherwise the callback runs inside an edit section, through callEditSection.
    list.push_back({text, [this, func] {
                        if (func) callEditSection(func);
                    }});
    // The format must hold exactly one %s, which takes the wide menu text.
    System::Log::infoW("Plugin::CommonPluginService::registerMenu", System::fromUtf8(logFormat).c_str(), text.c_str());
}

// Unlike addMenu, the callback gets its param and no edit section, and it also runs while an
// output is running. Both kinds share one list and one numbering.
void CommonPluginService::addMenuParam(std::vector<MenuEntry>& list, const wchar_t* name, void* param,
                                       MenuParamCallback func, const char* logFormat) {
    const std::wstring text = name ? copyPluginText(name) : std::wstring();
    // Captured by value, since currentPlugin_ will have moved on by the time the menu is chosen.
    CommonPlugin* plugin = currentPlugin_;
    list.push_back({text, [plugin, param, func] {
                        if (func)
                            plugin->call("handle->callbackparam", "Plugin::CommonPluginService::callEditSection",
                                         [&] { func(param); });
                    }});
    System::Log::infoW("Plugin::CommonPluginService::registerMenu", System::fromUtf8(logFormat).c_str(), text.c_str());
}

std::vector<CommonPluginService::InfoEntry> CommonPluginService::getInformationList() const {
    std::wstring kindLabel = L"汎用プラグイン";
    // Translated once before the loop, as all rows share the label.
    if (Translate::active)
        if (auto* translate = System::Singleton<Translate::TranslateService>::instance())
            kindLabel = translate->name().translate(kindLabel);
    std::vector<InfoEntry> list;
    for (const auto& plugin : plugins_)
        if (!plugin->information.empty()) list.push_back({plugin->name, plugin->information, kindLabel, L"", 9});
    return list;
}

// Compares addresses before reading host, so a pointer the service did not create is not
// dereferenced and gives null.
CommonPlugin* CommonPluginService::editHandleOwner(const EDIT_HANDLE* handle) const {
    for (const auto& owned : editHandles_)
        if (owned.get() == handle) return static_cast<CommonPlugin*>(owned->host);
    return nullptr;
}

// The index runs over the import entries of all plug-ins. If one registers two and the next
// registers one, the latter's entry is 2. The four callbacks below work alike on their own lists.
void CommonPluginService::importMenuCallback(int index) const {
    runEntry(importMenus_, index, "Plugin::CommonPluginService::importMenuCallback", "not found import menu.");
}

void CommonPluginService::exportMenuCallback(int index) const {
    runEntry(exportMenus_, index, "Plugin::CommonPluginService::exportMenuCallback", "not found export menu.");
}

void CommonPluginService::editMenuCallback(int index) const {
    runEntry(editMenus_, index, "Plugin::CommonPluginService::editMenuCallback", "not found edit menu.");
}

void CommonPluginService::layerMenuCallback(int index) const {
    runEntry(layerMenus_, index, "Plugin::CommonPluginService::layerMenuCallback", "not found layer menu.");
}

void CommonPluginService::objectMenuCallback(int index) const {
    runEntry(objectMenus_, index, "Plugin::CommonPluginService::objectMenuCallback", "not found object menu.");
}

std::wstring CommonPluginService::callbackModuleName(const void* address) { return moduleNameOf(address); }

// Finds the plug-in by the module that holds the address. The test for a null module keeps an
// address outside any module from matching a plug-in whose handle is null.
CommonPlugin* CommonPluginService::pluginOf(const void* address) const {
    HMODULE module = nullptr;
    moduleNameOf(address, &module);
    for (const auto& plugin : plugins_)
        if (module && plugin->handle() == module) return plugin.get();
    return nullptr;
}

// Chooses the guard by where the callback's code lies, so callers need only the function's
// address. Code outside the loaded plug-ins is still guarded, under its module's file name.
void CommonPluginService::callGuarded(const std::function<void(EDIT_SECTION*)>& call, const void* address,
                                      const char* callText, EDIT_SECTION* edit) {
    const char* place = "Plugin::CommonPluginService::callEditSection";
    // A callback of a loaded plug-in is not called again after its module's first fault.
    if (CommonPlugin* plugin = pluginOf(address)) plugin->call(callText, place, [&] { call(edit); });
    else callPluginProc([&] { call(edit); }, callText, place, moduleNameOf(address).c_str());
}

// False means the callback did not run: an output is running or no edit section could be opened.
// The section is opened outside the guard, so it is still open while the guarded call returns.
bool CommonPluginService::runEditCall(const std::function<void(EDIT_SECTION*)>& call, const void* address,
                                      const char* callText) {
    if (outputRunning()) return false;
    return CommonEditSection::run([&](EDIT_SECTION* edit) { callGuarded(call, address, callText, edit); });
}

bool CommonPluginService::callEditSection(EditCallback func) {
    if (!func) return false;
    return runEditCall([func](EDIT_SECTION* edit) { func(edit); }, reinterpret_cast<const void*>(func), "callback");
}

// The address passed on is that of func, not of the lambda around it. The lambda lies in the
// host's own module and would lead pluginOf to the wrong owner.
bool CommonPluginService::callEditSection(void* param, EditParamCallback func) {
    if (!func) return false;
    return runEditCall([func, param](EDIT_SECTION* edit) { func(param, edit); }, reinterpret_cast<const void*>(func),
                       "params->callback");
}

// Adds no guard, as there is no plug-in address to find an owner by. The caller must have wrapped
// its call into the plug-in already.
bool CommonPluginService::callEditSection(const std::function<void(EDIT_SECTION*)>& guardedCall) {
    if (outputRunning()) return false;
    return CommonEditSection::run(guardedCall);
}

void CommonPluginService::runClearCacheHandlers(Edit::UpdateSection& section) {
    // Leaves before an edit section is filled when there is nobody to call.
    if (clearCacheHandlers_.empty()) return;
    // The command clearing the cache has already opened the section, so this joins it instead of
    // opening a second one. The handlers share one edit section and run in registration order; an
    // exception leaving one of them ends the loop.
    CommonEditSection::runInside(section, [&](EDIT_SECTION* edit) {
        for (const auto& entry : clearCacheHandlers_) {
            const EditCallback func = entry.func;
            callGuarded([func](EDIT_SECTION* e) { func(e); }, reinterpret_cast<const void*>(func), "callback", edit);
        }
    });
}

}  // namespace Plugin
