/*
 * Keeps lists of paths with the newest in front, where each kind of list decides how it is loaded
 * and what happens to a trimmed entry. add puts a path first and then trims; trim hands each
 * dropped path to removeFile, which for backups deletes the file on disk. The project list lives
 * in an ini file under numbered keys, while the backup list is rebuilt from a folder listing. For
 * automatic backups a timer calls tick, which counts a minute and lets autoBackupProject decide
 * whether one is due.
 */
#include "project/FileHistory.h"

#include <windows.h>

#include <algorithm>
#include <exception>

#include "core/File.h"
#include "core/FileName.h"
#include "core/IniFile.h"
#include "core/Log.h"
#include "core/Text.h"

namespace Edit {
namespace {

std::wstring fileNamePart(const std::wstring& path) {
    size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

void FileHistory::add(const std::wstring& path) {
    if (fileNamePart(path).empty()) return;
    // Removing first keeps a path listed once; a known path just moves to the front.
    files.remove(path);
    files.push_front(path);
    trim();
}

void FileHistory::trim() {
    // A negative max counts as 0 and empties the list; cast directly to size_t it would become
    // huge and nothing would be trimmed.
    while (files.size() > size_t(std::max(max, 0))) {
        removeFile(files.back());
        files.pop_back();
    }
}

std::wstring FileHistory::getFile(int32_t n) const {
    if (n < 0 || size_t(n) >= files.size()) return {};
    return *std::next(files.begin(), n);
}

void ProjectHistory::load() {
    files.clear();
    try {
        System::IniFile ini;
        ini.loadFile(System::FileName::expanded(path));
        System::IniFile::SectionRef section = ini.getSection("project");
        // Asking for the keys by number restores the saved order, newest at 1; a missing number is
        // skipped.
        for (int32_t key = 1; key <= kKeyLimit; ++key) {
            auto it = section.values().find(std::to_string(key));
            if (it != section.values().end()) files.push_back(System::fromUtf8(it->second.text));
        }
    } catch (const std::exception&) {
        // a missing or broken history only shortens the list
    }
}

void ProjectHistory::save() {
    try {
        System::IniFile::Save out(System::FileName::expanded(path));
        out.writeSection("project");
        int n = 1;
        for (const auto& file : files) out.writeValue(std::to_string(n++), std::wstring_view(file));
        out.commit();
    } catch (const std::exception&) {
        // the previous history file stays as it was
    }
}

bool BackupHistory::isBackupName(const std::wstring& name) {
    // ^(AutoBackup|ExceptionBackup)_N-N-N_N-N-N-N\.kvp2$ with N one or more digits.
    size_t pos;
    // 11 and 16 are the prefix lengths, so pos starts at the first digit.
    if (name.rfind(L"AutoBackup_", 0) == 0) pos = 11;
    else if (name.rfind(L"ExceptionBackup_", 0) == 0) pos = 16;
    else return false;
    auto digits = [&]() {
        size_t start = pos;
        while (pos < name.size() && name[pos] >= L'0' && name[pos] <= L'9') ++pos;
        return pos > start;
    };
    auto mark = [&](wchar_t c) { return pos < name.size() && name[pos++] == c; };
    // Six digit runs each end in one of these marks and a seventh stands before the extension, as
    // in "AutoBackup_2024-1-2_3-4-5-6.kvp2".
    for (wchar_t after : {L'-', L'-', L'_', L'-', L'-', L'-'})
        if (!digits() || !mark(after)) return false;
    if (!digits()) return false;
    return name.compare(pos, std::wstring::npos, L".kvp2") == 0;
}

void BackupHistory::load() {
    files.clear();
    try {
        std::wstring expanded = System::FileName::expanded(folder);
        std::vector<System::File::Entry> listing = System::File::findFiles(expanded + L"\\*.kvp2", expanded);
        // By name: the newest time stamps of each prefix end up first, so trimming deletes
        // the oldest backups.
        for (const System::File::Entry* entry : System::File::sortFileList(listing))
            if (isBackupName(fileNamePart(entry->path))) files.push_front(entry->path);
    } catch (const std::exception&) {
        // an unreadable folder gives an empty list
    }
}

void BackupHistory::removeFile(const std::wstring& path) { DeleteFileW(path.c_str()); }

void BackupHistory::startTimer(int32_t autoBackup, int32_t intervalMinutes, int32_t fileMax) {
    interval = intervalMinutes;
    if (autoBackup == 0 || intervalMinutes <= 0 || fileMax <= 0) {
        timer.clear();
        return;
    }
    // Starting again begins a new count: with an interval of 5 the fifth tick is the first that
    // can write.
    minutes = 0;
    timer.set(kTickMs, [this] { tick(); });
}

void BackupHistory::tick() {
    ++minutes;
    autoBackupProject();
}

std::wstring BackupHistory::autoBackupProject() {
    if (source.recovering && source.recovering()) return {};
    int64_t count = source.editCounter ? int64_t(source.editCounter()) : 0;
    if (count == lastEditCount) return {};
    // minutes is not reset here, so a backup held up by playback or an export is tried again at
    // the next tick.
    if (minutes < interval || (source.busy && source.busy())) return {};
    minutes = 0;
    // Set before the write, so after a failed save the next try waits for another edit and a full
    // interval.
    lastEditCount = count;
    std::wstring name = System::FileName::makeTimeStampName(folder + L"\\", L"AutoBackup", L"kvp2");
    System::Log::infoW("Edit::BackupHistory::autoBackupProject", L"auto backup : %s", name.c_str());
    // Listed only once written, so a failed write never pushes a good backup off the list.
    if (!source.saveQuiet || !source.saveQuiet(name)) return {};
    add(name);
    return name;
}

}  // namespace Edit
