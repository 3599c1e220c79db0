#pragma once
// Values of the system configuration ("system.conf" of the data folder, completed by the
// installation's) as the GPU layer reads them: a missing key is told apart from an empty one.
#include <optional>
#include <string>

#include "core/IniFile.h"

namespace Media {

// The UTF-8 text of key in section, or nothing when neither file has the key.
std::optional<std::string> readSystemConfValue(const char* section, const char* key);
// The value itself, for the settings' typed readers; null when absent.
const System::IniFile::VALUE* findSystemConfValue(const char* section, const char* key);
// The file, line, section and key of a value, for error notes.
std::string systemConfPlace(const char* section, const char* key);

}  // namespace Media
