#pragma once
// Connects the menus to the tool dialogs: the Setting menu's dialogs by their class names and
// the Etc menu's information lists to the list-view dialog, and the output writers to their settings dialogs. Done at start-up, undone at the end.
namespace System {

void registerToolDialogs();
void unregisterToolDialogs();
// The questions about trusting, installing and uninstalling modules as trust dialogs: installed
// once the window framework runs, before the plug-in services load what they find.
void registerTrustQuestions();
void unregisterTrustQuestions();

}  // namespace System
