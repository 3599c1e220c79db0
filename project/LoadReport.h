#pragma once
// What a load of a project, scene or legacy file had to leave out: values out of range that
// kept their defaults and objects that failed, named together in one box at the end.
#include <cstdint>
#include <string>
#include <vector>

#include "core/IniFile.h"

namespace Edit {

class Scene;

namespace LoadReport {

using Problems = std::vector<std::wstring>;

// A scene number of a file that must lie in 1..limit; anything else keeps the scene's current
// value (its default), is logged at `place` and named in `problems`.
void readSceneNumber(const System::IniFile::SectionRef& in, const Scene& scene, const char* key, int32_t limit,
                     int32_t& target, Problems& problems, const char* place);
// The partial-failure box naming the first few of the problems; nothing when there are none.
void report(const Problems& problems);

}  // namespace LoadReport
}  // namespace Edit
