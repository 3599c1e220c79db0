#pragma once
// Import of legacy object files (".tbo"): scenes in the system code page with 1-based layers
// and frames, objects that continue one another instead of sections, and effects and
// movements named by their older names, mapped through the "OldScript" sections of
// "effect.conf".
#include <string>
#include <string_view>

#include "core/IniFile.h"

namespace Edit {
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

}  // namespace Edit::ProjectConvert
