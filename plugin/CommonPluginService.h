#pragma once
// General plug-ins and the host tables given to them. First form: no plug-in is loaded yet; the
// service keeps the menu entries plug-ins register (import, export, edit and settings commands),
// which the menus of the menu bar list and run by index.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace Plugin {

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

    CommonPluginService() = default;
    CommonPluginService(const CommonPluginService&) = delete;
    CommonPluginService& operator=(const CommonPluginService&) = delete;

    const std::vector<MenuEntry>& importMenus() const { return importMenus_; }
    const std::vector<MenuEntry>& exportMenus() const { return exportMenus_; }
    const std::vector<MenuEntry>& editMenus() const { return editMenus_; }
    const std::vector<ConfigMenuEntry>& configMenus() const { return configMenus_; }

    // Registration, while plug-ins initialise.
    void registerImportMenu(std::wstring name, std::function<void()> run) { importMenus_.push_back({std::move(name), std::move(run)}); }
    void registerExportMenu(std::wstring name, std::function<void()> run) { exportMenus_.push_back({std::move(name), std::move(run)}); }
    void registerEditMenu(std::wstring name, std::function<void()> run) { editMenus_.push_back({std::move(name), std::move(run)}); }
    void registerConfigMenu(std::wstring name, std::function<void(HWND)> run) { configMenus_.push_back({std::move(name), std::move(run)}); }

    // Run the entry at the index; an index without an entry throws "not found ... menu.".
    void importMenuCallback(int index) const;
    void exportMenuCallback(int index) const;
    void editMenuCallback(int index) const;

private:
    std::vector<MenuEntry> importMenus_, exportMenus_, editMenus_;
    std::vector<ConfigMenuEntry> configMenus_;
};

}  // namespace Plugin
