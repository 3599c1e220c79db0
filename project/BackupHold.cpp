/*
 * Keeps one flag per activity; clearing either flag tries the backup, which goes ahead only once
 * both are clear.
 */
#include "project/BackupHold.h"

#include "core/Singleton.h"
#include "project/EditService.h"

namespace Edit::BackupHold {
namespace {

bool previewPlaying = false;
bool exportRunning = false;

void released() {
    // The caller has already cleared its own flag, so this is true only while the other activity
    // goes on.
    if (active()) return;
    if (auto* edit = System::Singleton<EditService>::instance()) edit->backupHistory.autoBackupProject();
}

}  // namespace

void setPreviewPlaying(bool playing) {
    previewPlaying = playing;
    if (!playing) released();
}

void setExportRunning(bool running) {
    exportRunning = running;
    if (!running) released();
}

bool active() { return previewPlaying || exportRunning; }

}  // namespace Edit::BackupHold
