#pragma once
// What a load of a project, scene or legacy file had to leave out: values out of range that
// kept their defaults, objects that failed and media files that cannot be opened, named
// together in one box at the end.
#include <cstdint>
#include <functional>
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
// A frame size of a file (width x height) past the scene's pixel limit is logged at `place`,
// named in `problems` with the limit, and both values take the given fallback.
void checkScenePixels(const Scene& scene, const char* keys, int32_t& width, int32_t& height, int32_t fallbackWidth,
                      int32_t fallbackHeight, Problems& problems, const char* place);
// Opens a media file an object names as its reader would (header only), for its sound when the
// object is a sound, else for its picture; false with the reason when it cannot. Registered by the
// start-up wiring, which owns the readers; without one only missing files are found.
using MediaCheck = std::function<bool(const std::wstring& path, bool sound, std::wstring& reason)>;
void setMediaCheck(MediaCheck check);
// Names in `problems` each file of the scene's input effects that is missing or cannot be
// opened, once per file.
void checkMediaFiles(const Scene& scene, Problems& problems);
// Names in `problems` each scene number an object's effects give that is neither 0 (no scene)
// nor a scene of the project: such an object would show nothing.
void checkSceneNumbers(const Scene& scene, const std::function<bool(int32_t id)>& sceneExists, Problems& problems);
// Names in `problems` each numbered section the file's readers never reach, since they read
// numbers from 0 up to the first missing one: objects "N" and their effects "N.M", layer.N and,
// in a project file, scene.N and plugin.N, past a gap or not written as a plain number; and each
// section whose "[name]" line repeats one met before (its keys went into the first); and each
// value read only up to a NUL byte in it.
void checkSections(const System::IniFile& file, bool projectFile, Problems& problems);
// The partial-failure box: every problem goes to the log, the box names the first ones whole
// and counts the rest ("…ほか N 件"); nothing when there are none. While a Held lives on the
// thread, the problems are kept in it instead.
void report(const Problems& problems);
// The text of that box: the heading, at most kShownEntries problems that fit the box's bound
// (System::kTextLimit) whole, and the count of those left out.
inline constexpr size_t kShownEntries = 10;
std::wstring reportText(const Problems& problems);

// Holds the reports of a load until the loader has checked what it could only check later
// (the media files, once their paths are settled), to show everything in one box.
class Held {
public:
    Held();
    ~Held();
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    // Shows the problems held and added; later reports are shown at once again.
    void report();

    Problems problems;

private:
    Held* previous_;
};

}  // namespace LoadReport
}  // namespace Edit
