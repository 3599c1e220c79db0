#pragma once
// The edit section a general plug-in's edit callback works through, the project data table and
// the functions of its edit handles. Edit calls run on the user-interface thread, one at a time;
// the per-call state (the open update section, the objects already recorded for undo) is a
// single global that only that thread touches.
#include <functional>
#include <string>

#include "plugin/CommonPluginRecords.h"

namespace Edit {
class UpdateSection;
}

namespace Plugin::CommonEditSection {

// Opens an update section of the current scene, fills the section's info and calls call with
// the edit section inside it; the section closes before an exception passes on. False when no
// model exists or an edit call is already running.
bool run(const std::function<void(EDIT_SECTION*)>& call);
// The same inside a section another command opened (its undo step begun here when not yet).
bool runInside(Edit::UpdateSection& section, const std::function<void(EDIT_SECTION*)>& call);
bool running();

// The project data table, its functions working on the data of the current key.
PROJECT_FILE* projectFile();
void setProjectDataKey(const std::wstring& pluginName);

// Fills the functions of a new edit handle.
void fillEditHandle(EDIT_HANDLE& handle, void* plugin);

// The user-interface side of event commands 5 and 6 (a plug-in thread's edit call).
void processEditCommand(LPARAM request, bool withParam);

}  // namespace Plugin::CommonEditSection
