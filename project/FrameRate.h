#pragma once
// Frame rates as the rational video.rate / video.scale of a scene, through the "FrameRate"
// presets of the system configuration (exact rationals for 29.97 and the like), and the
// frame counts that the custom cursor moves are typed in.
#include <cstdint>
#include <string>

#include "core/IniFile.h"

namespace Edit {

// Sets rate and scale for a frame rate: the preset whose key equals value, else value in
// millionths reduced by factors of 10.
void findFrameRate(int32_t& rate, int32_t& scale, double value);
void findFrameRate(const System::IniFile::SectionRef& presets, int32_t& rate, int32_t& scale, double value);
// The frame rate of a rational rate: the key of the preset with exactly that rate and scale,
// else rate / scale.
double getFrameRateValue(int32_t rate, int32_t scale);
double getFrameRateValue(const System::IniFile::SectionRef& presets, int32_t rate, int32_t scale);

// The frames a custom move text stands for: "5f" five frames, "2" or "1.5" seconds at
// videoRate / videoScale (rounded down). False for any other text and for counts beyond 32 bits.
bool parseFrameAmount(const std::wstring& text, int32_t videoRate, int32_t videoScale, int32_t& frames);

}  // namespace Edit
