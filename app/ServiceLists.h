#pragma once
// The service lists of the programs: which services a run creates, in the fixed start-up order
// (settings, log, translation, trust list, graphics, events, windows, plug-in services, caches,
// registry, undo, edit service, render workers, then the user-interface windows and menus).
#include <memory>
#include <vector>

#include "core/ServiceStack.h"

namespace Component {
class ExplorerComponent;
}

namespace System {

// Every service of the editor; the media explorers are kept by the caller for as long as the
// stack holds them.
void acquireEditorServices(ServiceStack& stack, std::vector<std::unique_ptr<Component::ExplorerComponent>>& explorers);
// The services an export of a project needs, in the editor's order, without its windows.
void acquireExportServices(ServiceStack& stack);

}  // namespace System
