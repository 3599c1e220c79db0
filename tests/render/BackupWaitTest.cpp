// The automatic backup waits while the preview plays or an export runs, and a backup that fell
// due meanwhile is written as soon as the last of them has ended.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>

#include "core/File.h"
#include "core/FileName.h"
#include "core/Singleton.h"
#include "core/Sync.h"
#include "plugin/OutputService.h"
#include "project/UpdateSection.h"
#include "render/PlayerFixture.h"

using Render::RenderTaskType;

namespace {

struct BackupWaitTest : Test::PlayerFixture {
    void SetUp() override {
        PlayerFixture::SetUp();
        folder = System::FileName::expanded(L"%AppData%\\backup_wait");
        System::File::createDirectory(folder);
        clearFolder();
        auto& backups = (*edit)->backupHistory;
        backups.folder = folder;
        backups.interval = 1;
        backups.files.clear();
    }
    void TearDown() override {
        clearFolder();
        PlayerFixture::TearDown();
    }
    void clearFolder() {
        for (const auto& e : System::File::findFiles(folder + L"\\*.kvp2", folder)) DeleteFileW(e.path.c_str());
        for (const auto& e : System::File::findFiles(folder + L"\\*.avi", folder)) DeleteFileW(e.path.c_str());
        baseline = countBackups();
    }
    size_t countBackups() { return System::File::findFiles(folder + L"\\AutoBackup_*.kvp2", folder).size(); }
    // Counted from the start of the test (a file another run left open would stay behind).
    size_t backupsWritten() { return countBackups() - baseline; }
    void makeEdit() {
        Edit::UpdateSection section(**edit);
        section.objectLists = 1;
    }
    // A minute of the backup timer.
    void minutePasses() { (*edit)->backupHistory.tick(); }

    // Runs the program's message loop until the export has ended (its end comes back to this
    // thread as an event command).
    void runUntilExportEnds(Plugin::OutputService& output) {
        Sync::Timer poll;
        poll.setInterval(10);
        const auto start = std::chrono::steady_clock::now();
        MSG msg;
        while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }  // left by the stops of playback
        (*window)->addWaitHandle(poll.handle(), [&] {
            if (!output.isExporting() || std::chrono::steady_clock::now() - start > std::chrono::seconds(60))
                PostQuitMessage(0);
        });
        (*window)->processMessage();
        (*window)->removeWaitHandle(poll.handle());
    }

    std::wstring folder;
    size_t baseline = 0;
};

}  // namespace

TEST_F(BackupWaitTest, ABackupDueWhilePlayingOrExportingWaitsUntilBothEnd) {
    addPictures(30);

    // Playback alone: due during it, written at its stop.
    makeEdit();
    player().play(RenderTaskType::PlayEdit, false);
    ASSERT_TRUE(player().isPlaying());
    minutePasses();
    minutePasses();
    EXPECT_EQ(backupsWritten(), 0u);
    player().stop(false);
    EXPECT_EQ(backupsWritten(), 1u);

    // An export with a playback inside it: the stop of playback finds the export still running,
    // and the backup follows the end of the export.
    System::Singleton<Plugin::OutputService>::Holder output;
    makeEdit();
    const std::wstring movie = folder + L"\\wait.avi";
    ASSERT_TRUE(output->outputFileTo(0, movie));
    minutePasses();
    player().play(RenderTaskType::PlayEdit, false);
    minutePasses();
    player().stop(false);
    EXPECT_EQ(backupsWritten(), 1u);
    runUntilExportEnds(*output);
    EXPECT_FALSE(output->isExporting());
    EXPECT_EQ(backupsWritten(), 2u);
    EXPECT_EQ((*edit)->backupHistory.files.size(), 2u);
}
