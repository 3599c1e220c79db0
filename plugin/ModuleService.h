#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <tuple>

namespace Plugin {

// The trusted-module list and package installation. First form: the trust answers of this run;
// a file not asked about yet is trusted and remembered.
class ModuleService {
public:
    ModuleService();
    ~ModuleService();
    ModuleService(const ModuleService&) = delete;
    ModuleService& operator=(const ModuleService&) = delete;
    void saveTrustList() {}

    // Whether the file (name, sub-folder or null, module kind) may be loaded.
    bool checkTrust(const std::wstring& fileName, const std::wstring* folder, int32_t kind);
    void setTrust(const std::wstring& fileName, const std::wstring* folder, int32_t kind, bool trusted);

private:
    using Key = std::tuple<std::wstring, std::wstring, int32_t>;
    static Key makeKey(const std::wstring& fileName, const std::wstring* folder, int32_t kind) {
        return {fileName, folder ? *folder : std::wstring(), kind};
    }
    std::map<Key, bool> trust_;
};

}  // namespace Plugin
