#pragma once
// Where an export must not write: over the project it exports, over a file the project reads,
// over a file the user made read-only, or onto a disk that cannot hold the whole export. The
// export driver asks before the export starts, so nothing is written when it refuses.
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
// libraries and textures of its models. The caller holds the model lock.
std::vector<ReadFile> listProjectFiles(const Edit::Project& project);

// Why the export must not write where it would, naming the file; empty when it may.
std::wstring refusal(const OutputFile& file, const std::vector<ReadFile>& reads);

// Whether two paths name one file: the same file on the disk when both exist (case, short and
// long names, other drive forms and links alike), else the same full path without regard to case.
bool sameFile(const std::wstring& a, const std::wstring& b);

}  // namespace Plugin::OutputTarget
