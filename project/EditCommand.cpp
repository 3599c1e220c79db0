#include "project/EditCommand.h"

#include "core/Log.h"

namespace Edit::EditCommand {
namespace {

void notYet(const char* place) { System::Log::warn(place, "not implement."); }

}  // namespace

void cutObject(bool) { notYet("Edit::EditCommand::cutObject"); }
void copyObject() { notYet("Edit::EditCommand::copyObject"); }
void pasteObject() { notYet("Edit::EditCommand::pasteObject"); }
void deleteObject() { notYet("Edit::EditCommand::deleteObject"); }
void duplicateObject() { notYet("Edit::EditCommand::duplicateObject"); }
void setGroup() { notYet("Edit::EditCommand::setGroup"); }
void clearGroup() { notYet("Edit::EditCommand::clearGroup"); }

}  // namespace Edit::EditCommand
