#pragma once
// General plug-ins (".kvx2"): the trusted DLLs of "%Plugin%" (and one sub-folder level) get the
// host table in their "RegisterPlugin" call, through which they add readers, writers, filters,
// script modules, menu commands and handlers, and take edit handles. Registration closes when
// the service's constructor ends. The service also runs every edit callback of a plug-in inside
// one update section (callEditSection), the only way plug-in code changes the project.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/EventService.h"
#include "plugin/CommonPluginRecords.h"

namespace Edit {
class UpdateSection;
}

namespace Plugin {

class PluginModule;

// One loaded general plug-in; its event handlers leave the event lists with it.
class CommonPlugin : public Event::EventInstance {
public:
    explicit CommonPlugin(const std::wstring& path);
    ~CommonPlugin();

    // Guarded call into code of this plug-in (none after its first fault).
    template <class F>
    void call(const char* callText, const char* place, F&& f);
    const void* owner() const { return eventOwner(); }
    HMODULE handle() const;

    std::wstring name;         // file name without folder and last extension; the project data key
    std::wstring information;  // the full path until the plug-in sets its own text
    int configMenu = -1;       // index of its last config menu entry
    std::unique_ptr<PluginModule> module;
};

class CommonPluginService {
public:
    // A command a plug-in registered for a menu; run runs it (inside an edit section for the
    // edit callbacks, directly for the parameter callbacks).
    struct MenuEntry {
        std::wstring name;
        std::function<void()> run;
    };
    // A settings command: called with the main window.
    struct ConfigMenuEntry {
        std::wstring name;
        std::function<void(HWND)> run;
    };
    // A plug-in window waiting for its tool-window client.
    struct WindowClientEntry {
        std::wstring name;
        HWND window;
        CommonPlugin* plugin;
    };
    struct InfoEntry {
        std::wstring name, information, kindLabel, note;
        int kind = 9;
    };

    CommonPluginService();
    ~CommonPluginService();
    CommonPluginService(const CommonPluginService&) = delete;
    CommonPluginService& operator=(const CommonPluginService&) = delete;

    // The service while it exists (host functions called by plug-ins find it here).
    static CommonPluginService* current();
    // The file name of the module holding a plug-in's callback, "unknown" when none holds it:
    // the name a fault in that callback is reported with.
    static std::wstring callbackModuleName(const void* address);

    // Loads one DLL and calls its "RegisterPlugin"; a failure is shown and loading goes on.
    void registerPlugin(const std::wstring& path);

    const std::vector<MenuEntry>& importMenus() const { return importMenus_; }
    const std::vector<MenuEntry>& exportMenus() const { return exportMenus_; }
    const std::vector<MenuEntry>& editMenus() const { return editMenus_; }
    const std::vector<MenuEntry>& layerMenus() const { return layerMenus_; }
    const std::vector<MenuEntry>& objectMenus() const { return objectMenus_; }
    const std::vector<ConfigMenuEntry>& configMenus() const { return configMenus_; }
    const std::vector<WindowClientEntry>& windowClients() const { return windowClients_; }
    const std::vector<std::shared_ptr<CommonPlugin>>& plugins() const { return plugins_; }
    std::vector<InfoEntry> getInformationList() const;
    const HOST_APP_TABLE* hostTable() const { return &hostTable_; }
    bool registrationClosed() const { return closed_; }
    // The plug-in of an edit handle the service made, or null for any other pointer.
    CommonPlugin* editHandleOwner(const EDIT_HANDLE* handle) const;

    // Host-side registration of menu commands (the host table's functions add through these).
    void registerImportMenu(std::wstring name, std::function<void()> run) { importMenus_.push_back({std::move(name), std::move(run)}); }
    void registerExportMenu(std::wstring name, std::function<void()> run) { exportMenus_.push_back({std::move(name), std::move(run)}); }
    void registerEditMenu(std::wstring name, std::function<void()> run) { editMenus_.push_back({std::move(name), std::move(run)}); }
    void registerConfigMenu(std::wstring name, std::function<void(HWND)> run) { configMenus_.push_back({std::move(name), std::move(run)}); }

    // Run the entry at the index; an index without an entry throws "not found ... menu.".
    void importMenuCallback(int index) const;
    void exportMenuCallback(int index) const;
    void editMenuCallback(int index) const;
    void layerMenuCallback(int index) const;
    void objectMenuCallback(int index) const;

    // Runs an edit callback on the user-interface thread inside one update section (one undo
    // step); false during an export, inside another edit call, or when the model is not there.
    // A fault of the callback passes on after the section closed.
    bool callEditSection(EditCallback func);
    bool callEditSection(void* param, EditParamCallback func);
    // The same for a caller that guards the plug-in's callback itself.
    bool callEditSection(const std::function<void(EDIT_SECTION*)>& guardedCall);
    // Runs every clear-cache handler as an edit callback inside the cache command's section.
    void runClearCacheHandlers(Edit::UpdateSection& section);

private:
    friend struct HostFunctions;
    struct ClearCacheEntry {
        CommonPlugin* plugin;
        EditCallback func;
    };

    std::vector<MenuEntry>& menuList(int list);
    void addMenu(std::vector<MenuEntry>& list, const wchar_t* name, EditCallback func, const char* logFormat);
    void addMenuParam(std::vector<MenuEntry>& list, const wchar_t* name, void* param, MenuParamCallback func,
                      const char* logFormat);
    bool runEditCall(const std::function<void(EDIT_SECTION*)>& call, const void* address, const char* callText);
    // The guarded call of a plug-in's edit callback.
    void callGuarded(const std::function<void(EDIT_SECTION*)>& call, const void* address, const char* callText,
                     EDIT_SECTION* edit);
    CommonPlugin* pluginOf(const void* address) const;

    HOST_APP_TABLE hostTable_{};
    std::vector<std::shared_ptr<CommonPlugin>> plugins_;
    std::vector<MenuEntry> importMenus_, exportMenus_, editMenus_, layerMenus_, objectMenus_;
    std::vector<ConfigMenuEntry> configMenus_;
    std::vector<ClearCacheEntry> clearCacheHandlers_;
    std::vector<std::unique_ptr<EDIT_HANDLE>> editHandles_;
    std::vector<WindowClientEntry> windowClients_;
    CommonPlugin* currentPlugin_ = nullptr;
    bool closed_ = false;
};

}  // namespace Plugin
