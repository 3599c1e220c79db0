#pragma once
// Movement parameter presets: named lists of numbers (time-control curves) kept in ".params"
// files, the built-in "%AppInstall%\preset.params" and the user's "%Default%\*.params".
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Hash.h"
#include "effect/MenuDefine.h"

namespace Effect {

class MovementParamsDefine : public Menu::MenuDefineBase {
public:
    // valueText: decimal numbers separated by ','; a number that does not parse throws.
    MovementParamsDefine(std::wstring key, int32_t order, const std::string& valueText);

    std::wstring getName() const override { return name; }

    // (name, value text) of each meaningful "name=value" line; empty when unreadable.
    static std::vector<std::pair<std::string, std::string>> readParamsFile(const std::wstring& path);
    // Writes the single line "params=<values>" (numbers without trailing zeros), CR LF.
    static void saveMovementParamsFile(const std::wstring& path, const std::vector<double>& values);

    std::vector<double> values;
    std::wstring name;

private:
    // The numbers are parsed before the menu entry (and its settings section) exists.
    MovementParamsDefine(std::wstring key, int32_t order, std::vector<double> parsed);
};

class MovementParamsManager {
public:
    MovementParamsManager() = default;
    MovementParamsManager(const MovementParamsManager&) = delete;
    MovementParamsManager& operator=(const MovementParamsManager&) = delete;

    // Empties the presets and reads the built-in file, then every user file by name.
    void loadMovementParams();
    void registerMovementParams(const std::wstring& path, bool builtIn);
    // All presets by ascending menu order.
    std::vector<MovementParamsDefine*> getParamsList() const;
    // The distinct non-empty labels in menu order.
    std::vector<std::wstring> getLabelList() const;
    const MovementParamsDefine* find(const std::wstring& key) const;

private:
    std::unordered_map<std::wstring, MovementParamsDefine, System::Fnv1aHash, std::equal_to<>> params_;
    int32_t order_ = 0;  // never reset: presets loaded again get higher default orders
};

}  // namespace Effect
