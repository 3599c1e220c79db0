#pragma once
// Holds automatic backups back while the preview plays or an export runs. The player and the
// output service report when they start and end (user-interface thread); when the last of them
// ends, a backup that fell due meanwhile is written at once.

namespace Edit::BackupHold {

void setPreviewPlaying(bool playing);
void setExportRunning(bool running);
// True while the preview plays or an export runs.
bool active();

}  // namespace Edit::BackupHold
