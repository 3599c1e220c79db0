#pragma once
// The first-start placement of the program's tool windows: the program-wide table of default
// placements and detach modes in the form a window client takes.
#include "core/GlobalTables.h"
#include "window/WindowClient.h"

namespace Window {

inline WindowClient::DefaultLayout defaultLayout(System::Table::ToolWindow kind) {
    const System::Table::WindowPlacement& p = System::Table::defaultPlacement(kind);
    return {p.left, p.top, p.right, p.bottom, p.area, p.shown};
}

// How a tool window may float: 0 never (the explorers' shell pane cannot be rebuilt), 2 in a
// window without caption (the setting windows with their own title bar), 1 in a framed window.
inline int32_t defaultDetachMode(System::Table::ToolWindow kind) {
    using Kind = System::Table::ToolWindow;
    switch (kind) {
    case Kind::ExplorerFirst:
    case Kind::Explorer: return 0;
    case Kind::ColorSetting:
    case Kind::TimeSetting:
    case Kind::TextSetting:
    case Kind::LayerSetting: return 2;
    default: return 1;
    }
}

}  // namespace Window
