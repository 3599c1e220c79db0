#pragma once
// The trusted-module list ("%AppData%\module.ini") and the installation of plug-in files,
// script files and packages. No plug-in DLL or script file loads before the user trusted it;
// a trusted file keeps a fingerprint (size and write time) and is asked about again when it
// changes. Installing and uninstalling only record requests while the program runs: the files
// are copied or deleted while the service is destroyed at shut-down, and the program restarts.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Hash.h"

namespace System {
class Zip;
}

namespace Plugin {

class ModuleService {
public:
    // The questions the service asks; the user interface installs its dialogs, and until then
    // they are warning boxes through the program's message-box seam. True means yes.
    struct Questions {
        std::function<bool(const std::wstring& key)> trust;
        std::function<bool(const std::wstring& key, bool overwrite)> install;
        std::function<bool(const std::vector<std::pair<std::wstring, int>>& rows, const std::wstring& text)> package;
        std::function<bool(HWND owner, const std::vector<std::wstring>& files)> uninstall;
    };
    static void setQuestions(Questions questions);
    static Questions defaultQuestions();

    struct InstallRequest {
        std::wstring source, destination;
        int kind = 0;
    };

    // An opened package: the files it may install (under the eight data folders, no ".."),
    // sorted, and whether its root holds "package.txt".
    class Package {
    public:
        explicit Package(const std::wstring& path);
        ~Package();
        const std::vector<std::wstring>& files() const { return files_; }
        bool hasText() const { return hasText_; }
        std::wstring text();
        void install(const std::wstring& destination);

    private:
        std::vector<std::wstring> files_;
        bool hasText_ = false;
        std::wstring path_;
        std::unique_ptr<System::Zip> zip_;
    };

    // An installed-package record read back from "%Package%\<name>.ini".
    struct InstalledPackage {
        InstalledPackage(const std::wstring& recordPath, std::wstring installTime = {});
        void uninstall() const;
        std::wstring name, zipName, installTime, recordPath;
        std::vector<std::wstring> files;
    };

    ModuleService();
    ~ModuleService();
    ModuleService(const ModuleService&) = delete;
    ModuleService& operator=(const ModuleService&) = delete;

    void loadTrustList();
    // Writes the list, leaving out the entries of files no scan met this run (they are gone).
    void saveTrustList();
    // Writes only the answers and fingerprints that changed this run into the file as it stands
    // now, keeping every other entry: for a run that scans some kinds of module only.
    void mergeTrustList();

    // Whether the file (name, sub-folder or null, kind 1 plug-in / 2 script; other script
    // kinds count as 2) may be loaded, or in install mode installed.
    bool checkTrust(const std::wstring& fileName, const std::wstring* folder, int32_t kind, bool installMode = false);
    bool checkPluginTrust(const std::wstring& path);
    // Records an answer for the file as it stands now, as if the user had given it.
    void setTrust(const std::wstring& fileName, const std::wstring* folder, int32_t kind, bool trusted);
    bool checkModuleTrust(const std::wstring& path, const std::wstring& folder);
    // The trusted files of "%Plugin%" with the extension ("kvf2"), then those one sub-folder
    // down, each folder in name order.
    std::vector<std::wstring> findTrustedPlugins(const std::wstring& extension);

    static int getInstallFileType(const std::wstring& fileName);
    static std::wstring getInstallPluginScriptPath(int kind, const std::wstring& folder);
    static std::wstring findScriptFolder(const std::wstring& fileName);
    static std::wstring getInstalledFilePath(const std::wstring& zipPath);

    void requestInstallPluginScriptFile(const std::vector<std::wstring>& paths);
    void requestUninstall(HWND owner, const std::vector<std::wstring>& recordPaths);
    std::vector<InstalledPackage> getInstalledPackageList() const;
    void executeUninstallPackage();
    void executeInstallPluginScriptFile();

    bool installPending() const { return installPending_; }
    bool uninstallPending() const { return uninstallPending_; }
    const std::vector<InstallRequest>& installRequests() const { return installRequests_; }

private:
    struct TrustEntry {
        int32_t trust = 0;
        bool seen = false, changed = false;
        std::wstring fingerprint;
    };
    TrustEntry& entry(const std::wstring& key);
    bool confirmInstallPackage(const std::wstring& path);
    void restart();

    std::unordered_map<std::wstring, TrustEntry, System::Fnv1aHash, std::equal_to<>> trust_;
    std::vector<std::wstring> order_;  // keys in the order read or added
    bool installPending_ = false, uninstallPending_ = false;
    std::vector<InstallRequest> installRequests_;
    std::vector<InstalledPackage> uninstallRequests_;
};

}  // namespace Plugin
