// Recent projects, the backup list with its names and trimming, and the automatic backup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/File.h"
#include "core/FileName.h"
#include "core/Text.h"
#include "core/TestFiles.h"
#include "project/FileHistory.h"

using Edit::BackupHistory;
using Edit::FileHistory;
using Edit::ProjectHistory;

namespace {

// Converts a whole list to UTF-8, keeping its order, so that one comparison checks both contents
// and order and a mismatch prints as text.
std::vector<std::string> ansi(const std::vector<std::wstring>& list) {
    std::vector<std::string> out;
    for (const auto& s : list) out.push_back(System::toUtf8(s));
    return out;
}

// A backup folder of its own, emptied before and after each test.
struct BackupFolder {
    // Expanded here because the Win32 calls in clean() do not resolve %AppData% themselves. Being
    // a member initializer, it is set before the constructor body runs clean().
    std::wstring path = System::FileName::expanded(L"%AppData%\\backup_test");
    // Cleaning first removes what an aborted run may have left, which would otherwise turn up in
    // the lists the tests count.
    BackupFolder() { clean(); System::File::createDirectory(path); }
    ~BackupFolder() { clean(); }
    void clean() {
        // RemoveDirectoryW fails on a folder that is not empty, so the files have to go first. A
        // file with another extension would keep the folder alive.
        for (const auto& e : System::File::findFiles(path + L"\\*.kvp2", path)) DeleteFileW(e.path.c_str());
        RemoveDirectoryW(path.c_str());
    }
    std::wstring file(const std::wstring& name) const { return path + L"\\" + name; }
    void touch(const std::wstring& name) const { writeBytes(file(name), "x"); }
};

}  // namespace

TEST(FileHistory, AddMovesToFrontTrimsAndIgnoresPathsWithoutFileName) {
    FileHistory h;
    for (const wchar_t* p : {L"C:\\a.kvp2", L"C:\\b.kvp2", L"C:\\c.kvp2"}) h.add(p);
    // After the loop the list is c, b, a, newest first. Adding a again moves it to the front and
    // gives a, c, b, with no second entry.
    h.add(L"C:\\a.kvp2");  // third -> first, once
    EXPECT_EQ(ansi(h.getFileList()), (std::vector<std::string>{"C:\\a.kvp2", "C:\\c.kvp2", "C:\\b.kvp2"}));
    h.add(L"C:\\folder\\");
    h.add(L"");
    EXPECT_EQ(h.files.size(), 3u);
    h.add(L"C:\\A.kvp2");  // the comparison is exact
    EXPECT_EQ(h.files.size(), 4u);

    // The list is now A, a, c, b, so index 1 is the lowercase path and index 4 is the first one
    // past the end. Bad indexes yield an empty string.
    EXPECT_EQ(System::toUtf8(h.getFile(1)), "C:\\a.kvp2");
    EXPECT_TRUE(h.getFile(-1).empty());
    EXPECT_TRUE(h.getFile(4).empty());

    h.max = 2;
    h.trim();
    EXPECT_EQ(ansi(h.getFileList()), (std::vector<std::string>{"C:\\A.kvp2", "C:\\a.kvp2"}));
    // With a limit of 0, add() must apply the limit itself, since no trim() follows the last add.
    h.max = 0;
    h.trim();
    h.add(L"C:\\d.kvp2");
    EXPECT_TRUE(h.files.empty());
}

TEST(ProjectHistory, ReadsKeysOneToHundredAndWritesNumberedLines) {
    ProjectHistory h;
    h.path = L"%AppData%\\history_test.ini";
    // Key 3 stands before key 1 and key 2 is missing from [project], so the expected order shows
    // that entries are taken by number and gaps are skipped. Key 101 is past the range, and the 2
    // in [other] must not fill the gap.
    TempFile file(h.path, "[project]\r\n3=C:\\三.kvp2\r\n1=C:\\one.kvp2\r\n101=C:\\far.kvp2\r\n[other]\r\n2=x\r\n");
    h.load();
    EXPECT_EQ(ansi(h.getFileList()), (std::vector<std::string>{"C:\\one.kvp2", "C:\\三.kvp2"}));

    h.add(L"D:\\新しい.kvp2");
    h.save();
    // Saving renumbers from 1 without gaps and replaces the old contents: key 101 and the [other]
    // section are gone.
    EXPECT_EQ(readBytes(h.path), "[project]\r\n1=D:\\新しい.kvp2\r\n2=C:\\one.kvp2\r\n3=C:\\三.kvp2\r\n");

    ProjectHistory missing;
    missing.path = L"%AppData%\\no_such_history.ini";
    // A stale entry is planted to show that load() empties the list even when there is no file to
    // read.
    missing.files.push_back(L"stale");
    missing.load();
    EXPECT_TRUE(missing.files.empty());
}

TEST(BackupHistory, NamesOfBackups) {
    struct Case {
        const wchar_t* name;
        bool backup;
    } cases[] = {
        {L"AutoBackup_2026-12-14_09-41-05-123.kvp2", true},
        {L"ExceptionBackup_2026-12-14_09-41-05-123.kvp2", true},
        {L"AutoBackup_2026-1-4_9-4-5-1.kvp2", true},  // one-digit fields
        {L"autobackup_2026-12-14_09-41-05-123.kvp2", false},
        {L"AutoBackup_2026-12-14_09-41-05-123.KVP2", false},
        {L"AutoBackup.kvp2", false},
        {L"AutoBackup_.kvp2", false},
        {L"AutoBackup_2026-12-14_09-41-05.kvp2", false},
        {L"AutoBackup_2026-12-14_09-41-05-123.kvp2.kvp2", false},
        {L"xAutoBackup_2026-12-14_09-41-05-123.kvp2", false},
        {L"AutoBackup_2026-12-14_09-41-05-1a3.kvp2", false},
    };
    // A backup name has to match from end to end: the prefix in exact case, three date fields,
    // then four numeric time fields including milliseconds, then the lowercase extension.
    for (const Case& c : cases) EXPECT_EQ(BackupHistory::isBackupName(c.name), c.backup) << System::toUtf8(c.name);
}

TEST(BackupHistory, ListsOnlyBackupsNewestFirstAndTrimmingDeletesTheOldest) {
    BackupFolder folder;
    folder.touch(L"AutoBackup_2026-12-14_09-00-00-000.kvp2");
    folder.touch(L"AutoBackup_2026-12-14_10-00-00-000.kvp2");
    folder.touch(L"ExceptionBackup_2026-12-13_08-00-00-000.kvp2");
    folder.touch(L"autobackup_2026-12-14_11-00-00-000.kvp2");
    folder.touch(L"AutoBackup.kvp2");
    folder.touch(L"MyProject.kvp2");

    BackupHistory h;
    h.folder = folder.path;
    h.load();
    ASSERT_EQ(h.files.size(), 3u);
    // The exception backup comes first although the date in its name is a day older, so the date
    // alone does not decide the order.
    EXPECT_EQ(System::toUtf8(h.getFile(0)), System::toUtf8(folder.file(L"ExceptionBackup_2026-12-13_08-00-00-000.kvp2")));
    EXPECT_EQ(System::toUtf8(h.getFile(1)), System::toUtf8(folder.file(L"AutoBackup_2026-12-14_10-00-00-000.kvp2")));

    h.max = 2;
    // Trimming a backup list also deletes the files behind the dropped entries. Of three entries
    // the last one, from 09-00, goes.
    h.trim();
    EXPECT_FALSE(fileExists(folder.file(L"AutoBackup_2026-12-14_09-00-00-000.kvp2")));
    EXPECT_TRUE(fileExists(folder.file(L"AutoBackup_2026-12-14_10-00-00-000.kvp2")));
    EXPECT_TRUE(fileExists(folder.file(L"MyProject.kvp2")));  // never the user's own files
}

namespace {

// A program around the automatic backup: an edit counter, a player, and saves that write a
// small file or fail.
struct BackupFixture : ::testing::Test {
    BackupFolder folder;
    BackupHistory h;
    uint64_t edits = 0;
    bool busy = false, recovering = false, saveFails = false;
    std::vector<std::wstring> saved;

    void SetUp() override {
        h.folder = folder.path;
        h.interval = 5;
        // The callbacks capture the fixture, so a flag or counter changed in a test is seen by the
        // next tick without setting anything up again.
        h.source.editCounter = [this] { return edits; };
        h.source.busy = [this] { return busy; };
        h.source.recovering = [this] { return recovering; };
        h.source.saveQuiet = [this](const std::wstring& path) {
            Sleep(2);  // backups made in the same millisecond would share a name
            // A failed save leaves neither a file nor an entry in saved, so ticks() does not count
            // it.
            if (saveFails) return false;
            writeBytes(path, "[project]\r\n");
            saved.push_back(path);
            return true;
        };
    }
    // Calls tick() directly in place of the timer, one call per minute, and returns how many
    // backups were written during those calls.
    int ticks(int n) {
        size_t before = saved.size();
        for (int i = 0; i < n; ++i) h.tick();
        return int(saved.size() - before);
    }
};

}  // namespace

TEST_F(BackupFixture, NoEditBetweenTicksWritesNoBackup) {
    EXPECT_EQ(ticks(60), 0);  // nothing edited since start
    edits = 1;
    EXPECT_EQ(ticks(1), 1);  // the minutes counted on, so the first edit backs up at once
    EXPECT_EQ(h.minutes, 0);
    EXPECT_EQ(ticks(30), 0);  // no edit since that backup
    edits = 2;
    // The 30 ticks without an edit again took the minutes past the interval of 5, so one tick
    // after the new edit is enough.
    EXPECT_EQ(ticks(1), 1);
    edits = 3;
    // The last backup reset the minutes to 0. Four ticks stay below 5 and the fifth one writes.
    EXPECT_EQ(ticks(4), 0);  // the interval has not passed
    EXPECT_EQ(ticks(1), 1);
    ASSERT_EQ(h.files.size(), 3u);
    EXPECT_EQ(System::toUtf8(h.getFile(0)), System::toUtf8(saved.back()));
    // The extra 1 skips the backslash between folder and name, as the check takes a bare file
    // name.
    EXPECT_TRUE(BackupHistory::isBackupName(saved.back().substr(folder.path.size() + 1)));
}

TEST_F(BackupFixture, WaitsForPlaybackAndExportAndStopsWhileRecovering) {
    edits = 1;
    busy = true;
    EXPECT_EQ(ticks(7), 0);
    EXPECT_EQ(h.minutes, 7);  // still counting
    busy = false;
    // Called without a tick, it returns the path of the backup, so a result that is not empty
    // means one was written.
    EXPECT_FALSE(h.autoBackupProject().empty());  // the stop of playback backs up at once
    edits = 2;
    recovering = true;
    // Ten ticks are twice the interval and an edit is pending, so the recovering flag is the one
    // thing holding the backup back.
    EXPECT_EQ(ticks(10), 0);
}

TEST_F(BackupFixture, FailedBackupKeepsTheGoodOnesListed) {
    h.max = 2;
    // Each round makes one edit and lets a full interval pass, which gives two backups and fills
    // the limit of 2.
    for (uint64_t e = 1; e <= 2; ++e) {
        edits = e;
        ticks(5);
    }
    std::vector<std::wstring> good = h.getFileList();
    ASSERT_EQ(good.size(), 2u);
    saveFails = true;
    edits = 3;
    EXPECT_EQ(ticks(5), 0);
    // The old entries may be dropped only after the new file is written. Trimming before the save
    // would cost a good backup here.
    EXPECT_EQ(ansi(h.getFileList()), ansi(good));
    for (const auto& path : good) EXPECT_TRUE(fileExists(path));

    saveFails = false;
    edits = 4;
    ticks(5);  // a written backup pushes the oldest one off and deletes it
    // The list is newest first, so good[1] is the older of the two.
    EXPECT_FALSE(fileExists(good[1]));
    EXPECT_EQ(h.files.size(), 2u);
}

TEST_F(BackupFixture, TimerRunsOnlyWhenTheSettingsAskForIt) {
    h.startTimer(1, 5, 20);
    EXPECT_TRUE(h.timerRunning());
    h.startTimer(1, 5, 0);
    EXPECT_FALSE(h.timerRunning());
    h.startTimer(1, 0, 20);
    EXPECT_FALSE(h.timerRunning());
    h.startTimer(1, 5, 20);
    // The timer is started again just before, so this shows that a zero argument stops a running
    // timer and does not merely decline to start one.
    h.startTimer(0, 5, 20);
    EXPECT_FALSE(h.timerRunning());
}
