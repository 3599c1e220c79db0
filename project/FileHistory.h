#pragma once
// The two file lists of the edit service, newest first and trimmed to a limit: the recent
// projects kept in "%AppData%\history.ini", and the backups in "%Backup%" with the automatic
// backup that writes a time-stamped copy of an edited project every few minutes.
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "core/Timer.h"

namespace Edit {

class FileHistory {
public:
    FileHistory() = default;
    virtual ~FileHistory() = default;
    FileHistory(const FileHistory&) = delete;
    FileHistory& operator=(const FileHistory&) = delete;

    // Reads the list from its store.
    virtual void load() {}
    // Writes the list to its store.
    virtual void save() {}
    // Called for every entry that trimming drops.
    virtual void removeFile(const std::wstring&) {}

    // Puts the path first (once); a path without a file name changes nothing.
    void add(const std::wstring& path);
    // Drops the oldest entries beyond max.
    void trim();
    std::vector<std::wstring> getFileList() const { return {files.begin(), files.end()}; }
    // Entry n (0 the newest), empty when n is out of range.
    std::wstring getFile(int32_t n) const;

    int32_t max = 100;
    std::list<std::wstring> files;
};

class ProjectHistory : public FileHistory {
public:
    static constexpr int32_t kKeyLimit = 100;

    void load() override;
    void save() override;

    std::wstring path = L"%AppData%\\history.ini";
};

class BackupHistory : public FileHistory {
public:
    static constexpr UINT kTickMs = 60000;

    // What an automatic backup needs of the program, set by the edit service.
    struct Source {
        std::function<uint64_t()> editCounter;              // grows with every model change
        std::function<bool()> busy;                          // the preview plays or an export runs
        std::function<bool()> recovering;                    // an exception is ending the program
        std::function<bool(const std::wstring&)> saveQuiet;  // writes the project; false on failure
    };

    // True when a file name (without folder) is one the program gave a backup.
    static bool isBackupName(const std::wstring& name);

    void load() override;
    void removeFile(const std::wstring& path) override;

    // Runs the one-minute timer when the settings ask for automatic backups, else stops it.
    void startTimer(int32_t autoBackup, int32_t intervalMinutes, int32_t fileMax);
    void stopTimer() { timer.clear(); }
    bool timerRunning() const { return timer.id() != 0; }
    // One timer tick: counts the minute and backs up when due.
    void tick();
    // Writes an automatic backup when the project was edited and the interval has passed;
    // returns the file written, empty when none was.
    std::wstring autoBackupProject();

    Source source;
    std::wstring folder = L"%Backup%";
    int64_t lastEditCount = 0;
    System::Timer timer;
    int32_t minutes = 0;
    int32_t interval = 5;
};

}  // namespace Edit
