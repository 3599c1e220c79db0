#pragma once
// Import of legacy object files (".tbo"): scenes in the system code page with 1-based layers
// and frames, objects that continue one another instead of sections, and effects and
// movements named by their older names, mapped through the "OldScript" sections of
// "effect.conf".
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/IniFile.h"
#include "project/LayerObjectManager.h"

namespace Edit {
class Object;
class Scene;
}

namespace Edit::ProjectConvert {

// An older number-item text "start,end,movement[,parameter]" in the current form
// "start,end,name,flags[|parameter]"; texts of fewer than three parts come back unchanged.
std::string convertTrackMode(std::string_view text);
std::string convertTrackMode(const System::IniFile::SectionRef& trackModes, std::string_view text);

// The effect name to use for an effect section of a legacy file.
std::wstring getTboEffectName(const System::IniFile::SectionRef& section);
std::wstring getTboEffectName(System::IniFile& effectConfig, const System::IniFile::SectionRef& section);

// Fills a new scene from a legacy file: its size and rates, its name from the file name, and
// its objects, chained objects joined into sections. Objects that fail are left out and
// reported once; a file without its "tobrin" section throws.
void loadSceneFromTbo(Scene& scene, const std::wstring& path);
// The scene's name (the default name when empty), size and rates from the "tobrin" section; a
// value out of range keeps the scene's default and is named in `problems`.
void loadTboHeader(Scene& scene, const System::IniFile::SectionRef& section, const std::wstring& name,
                   std::vector<std::wstring>& problems);
// One object of section `section` (1-based layer and frames) with its effects; a failed object
// leaves the scene again and the error is passed on.
std::shared_ptr<Object> loadObjectTboFile(Scene& scene, System::IniFile& file, const std::string& section,
                                          GroupNumbering& groups);
// The object's camera flag and its effects from the sections "<section>.0", "<section>.1", ...
void loadEffectTboFile(Object& object, System::IniFile& file, const std::string& section);

}  // namespace Edit::ProjectConvert
