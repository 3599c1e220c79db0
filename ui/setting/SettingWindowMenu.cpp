#include "ui/setting/SettingWindowMenu.h"

#include "core/Singleton.h"
#include "core/TranslateService.h"
#include "window/ToolTips.h"

namespace Component {

Window::MenuBase& SubmenuPath::at(const std::wstring& path) {
    if (path.empty()) return root_;
    for (auto& [key, menu] : made_)
        if (key == path) return *menu;
    const size_t slash = path.rfind(L'\\');
    Window::MenuBase& parent = at(slash == std::wstring::npos ? std::wstring() : path.substr(0, slash));
    made_.emplace_back(path, std::make_unique<Window::MenuBase>(
                                 parent, slash == std::wstring::npos ? path : path.substr(slash + 1)));
    return *made_.back().second;
}

void showTipBelowCursor(const wchar_t* text) {
    POINT p{};
    GetCursorPos(&p);
    p.y += GetSystemMetrics(SM_CYCURSOR);
    auto* translate = System::Singleton<Translate::TranslateService>::instance();
    Window::ToolTips::show(p, Translate::active && translate ? translate->message().translate(text) : text, 3000);
}

}  // namespace Component
