#pragma once
// The menu settings every menu-listed definition carries: label (sub-menu path), order and
// hide, kept per definition in its own section of the user settings file. The constructor's
// arguments are the defaults; what the user settings file holds overrides them, and the
// settings are stored back when the definition is destroyed.
#include <cstdint>
#include <string>

#include "core/Config.h"

namespace Menu {

class MenuDefineBase {
public:
    // prefix: "Effect", "Movement", "Params", "Color" or "Font"; the section is prefix.name.
    MenuDefineBase(const char* prefix, const std::wstring& name, int32_t order, std::wstring label, bool visible);
    virtual ~MenuDefineBase() = default;
    MenuDefineBase(const MenuDefineBase&) = delete;
    MenuDefineBase& operator=(const MenuDefineBase&) = delete;

    virtual std::wstring getName() const = 0;
    virtual std::wstring getDisplayName() const { return getName(); }

    const std::string& sectionName() const { return section_; }
    // The user settings document while the settings service exists, else null.
    static System::IniFile* userDocument();

    std::wstring label;  // sub-menus separated by backslashes; empty: the top level
    int32_t order = 0;
    int32_t hide = 0;

protected:
    std::string section_;
    System::Config config_;  // after the fields and the section name: stores them when destroyed
};

}  // namespace Menu
