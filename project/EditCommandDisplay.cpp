// The display switches of the timeline as commands: they change no model data and leave a log line.
#include "core/Log.h"
#include "project/EditCommand.h"

namespace Edit::EditCommand {

void setTempoGrid(bool enable) {
    System::Log::info("Edit::EditCommand::setTempoGrid", "set tempo grid enable=%d", enable ? 1 : 0);
}

void setWaveform(bool enable) {
    System::Log::info("Edit::EditCommand::setWaveform", "set waveform enable=%d", enable ? 1 : 0);
}

}  // namespace Edit::EditCommand
