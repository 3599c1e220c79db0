#pragma once
// The files a script reads by a path written as a string constant: the pictures, movies, SVG
// figures and sounds its obj.load, obj.copybuffer and obj.getaudio calls name literally, resolved
// as a run resolves them. Found in the text without running it, so paths the script computes are
// not known.
#include <string>
#include <string_view>
#include <vector>

namespace Plugin {

// Whether the text is one of obj.load's type names.
bool isScriptLoadType(std::string_view name);

// A script path as a run takes it: as given when it names a drive, else relative to the folder
// of the script (folder null: no script file, the path as given).
std::wstring resolveScriptPath(const std::string& path, const std::wstring* folder);

// The files the Lua text names as above; folder as for resolveScriptPath.
std::vector<std::wstring> listScriptReadFiles(std::string_view text, const std::wstring* folder);

}  // namespace Plugin
