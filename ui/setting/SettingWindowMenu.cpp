/*
 * Shows a short message under the pointer, translated while a language is active, by offsetting
 * the cursor position by the system cursor height.
 */
#include "ui/setting/SettingWindowMenu.h"

#include "core/Singleton.h"
#include "core/TranslateService.h"
#include "window/ToolTips.h"

namespace Component {

void showTipBelowCursor(const wchar_t* text) {
    POINT p{};
    GetCursorPos(&p);
    p.y += GetSystemMetrics(SM_CYCURSOR);
    auto* translate = System::Singleton<Translate::TranslateService>::instance();
    Window::ToolTips::show(p, Translate::active && translate ? translate->message().translate(text) : text, 3000);
}

}  // namespace Component
