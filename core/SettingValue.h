#pragma once
// Program-wide values that follow the style settings. Each starts at zero (or empty) and is
// recomputed from the settings service at the end of every construction of that service, so
// every value is set before any window exists. A required key that is missing fails start-up.
#include <cstdint>
#include <functional>
#include <string>

#include "core/SettingService.h"

namespace Setting {

template <class T>
class SettingValue {
public:
    explicit SettingValue(std::function<T(SettingService&)> getter) {
        registerReloadCallback([this, getter = std::move(getter)](SettingService& s) { value_ = getter(s); });
    }
    SettingValue(const SettingValue&) = delete;
    SettingValue& operator=(const SettingValue&) = delete;

    const T& get() const { return value_; }
    operator const T&() const { return value_; }

private:
    T value_{};
};

extern SettingValue<std::wstring> defaultFontFamily;  // "Font" "DefaultFamily"
extern SettingValue<int32_t> windowSeparatorSize;     // "Layout" "WindowSeparatorSize"
extern SettingValue<int32_t> footerHeight;            // "Layout" "FooterHeight"
extern SettingValue<int32_t> scrollBarSize;           // "Layout" "ScrollBarSize"
extern SettingValue<int32_t> settingItemHeight;       // "Layout" "SettingItemHeight" (required)
extern SettingValue<int32_t> settingItemHeight2;      // the same plus 2
extern SettingValue<int32_t> titleHeaderHeight;       // "Layout" "TitleHeaderHeight"
extern SettingValue<int32_t> explorerHeaderHeight;    // "Layout" "ExplorerHeaderHeight" (required)
extern SettingValue<int32_t> listItemHeight;          // "Layout" "ListItemHeight" (required)

}  // namespace Setting
