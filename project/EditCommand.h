#pragma once
// The editing commands: free functions that act on the target objects (the selection, else
// a focus object on a layer), each inside one update section with one undo step.
// First form: the commands the object menus offer, not yet carried out.

namespace Edit::EditCommand {

void cutObject(bool withRange);
void copyObject();
void pasteObject();  // at the cursor
void deleteObject();
void duplicateObject();
void setGroup();
void clearGroup();

}  // namespace Edit::EditCommand
