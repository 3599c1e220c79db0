#pragma once
// What the colour, time-control and text setting windows share around their menus: submenus
// made along a label path, and the short tooltip at the pointer that stands in for an empty menu.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "window/WindowMenu.h"

namespace Component {

// The submenus of one popup by label path ("a\b"), each made once, in the order first asked.
class SubmenuPath {
public:
    explicit SubmenuPath(Window::MenuBase& root) : root_(root) {}
    Window::MenuBase& at(const std::wstring& path);

private:
    Window::MenuBase& root_;
    std::vector<std::pair<std::wstring, std::unique_ptr<Window::MenuBase>>> made_;
};

// The text (through the Message table) below the pointer by the pointer's height, for 3 seconds.
void showTipBelowCursor(const wchar_t* text);

}  // namespace Component
