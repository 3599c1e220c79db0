#pragma once
// Where an export must not write: over the project it exports, over a file the project reads,
// over a file the user made read-only, or onto a disk that cannot hold the whole export. The
// export driver asks before the export starts, so nothing is written when it refuses.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plugin/OutputFile.h"

namespace Edit {
class Project;
}

namespace Plugin::OutputTarget {

// A file the project reads, and where the project names it (empty for the project file).
struct ReadFile {
    std::wstring path;
    std::wstring place;
};

// The project file and every file its objects and filters name in any scene, with the material
// libraries and textures of its models, the pictures of its SVG drawings and the files its
// scripts name by a written path. The caller holds the model lock, or is the thread that changes
// the model.
std::vector<ReadFile> listProjectFiles(const Edit::Project& project);

// What writing a file at the path would destroy: the project file or another file the project
// reads (the first that the path names), or a file the user made read-only.
struct Conflict {
    enum Kind { kNone, kProjectFile, kReadFile, kReadOnly } kind = kNone;
    ReadFile read;  // the file the project reads, for kProjectFile and kReadFile
};
Conflict findConflict(const std::wstring& path, const std::vector<ReadFile>& reads);

// Why the export must not write where it would, naming the file; empty when it may.
std::wstring refusal(const OutputFile& file, const std::vector<ReadFile>& reads);

// Why the project must not be saved at the path, the same rule as the export's: a file the project
// reads other than its own file, or a read-only file; naming the file. Empty when it may.
std::wstring saveRefusal(const Edit::Project& project, const std::wstring& path);

// What identifies a file on the disk. One file reached through two drive letters may report two
// volume serial numbers, so the index, size and write time decide together.
struct FileIdentity {
    uint64_t index = 0, size = 0, written = 0;
    bool operator==(const FileIdentity&) const = default;
};

// A path as the file it names: two keys are equal when they name one file on the disk where both
// exist (case, short and long names, other drive forms and links alike), else when their full
// long paths are equal without regard to case.
struct FileKey {
    explicit FileKey(const std::wstring& path);
    bool operator==(const FileKey& other) const;
    std::optional<FileIdentity> identity;
    std::wstring name;  // full, long, upper case
};
bool sameFile(const std::wstring& a, const std::wstring& b);

}  // namespace Plugin::OutputTarget
