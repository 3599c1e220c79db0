#pragma once
// Reads values of the system configuration "system.conf" (the data folder's copy first, then the
// installation's). LEAD: stand-in until System::IniFile and the settings service's system
// configuration land; switch YUVformat and Direct3DService to them and drop this file.
#include <optional>
#include <string>

namespace Media {

// The UTF-8 text of key in section, or nothing when neither file has the key.
std::optional<std::string> readSystemConfValue(const char* section, const char* key);
// The file and key a value came from, for error notes.
std::string systemConfPlace(const char* section, const char* key);

}  // namespace Media
