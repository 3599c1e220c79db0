#pragma once
// Conversions of legacy object file values into the current text forms.
// First form: a track value is handed on unchanged; the track-mode conversion comes with the
// legacy object file reader.
#include <string>
#include <string_view>

namespace Edit::ProjectConvert {

inline std::string convertTrackMode(std::string_view text) { return std::string(text); }

}  // namespace Edit::ProjectConvert
