#pragma once
// The first-start placement of the program's tool windows: the program-wide table of default
// placements in the form a window client takes.
#include "core/GlobalTables.h"
#include "window/WindowClient.h"

namespace Window {

inline WindowClient::DefaultLayout defaultLayout(System::Table::ToolWindow kind) {
    const System::Table::WindowPlacement& p = System::Table::defaultPlacement(kind);
    return {p.left, p.top, p.right, p.bottom, p.area, p.shown};
}

}  // namespace Window
