/*
 * Converts between a decimal frame rate and a rate and scale pair, and turns typed amounts into
 * frame counts. Both conversions look through the presets first, parsed anew on each call, and
 * fall back to arithmetic when none matches. The overloads without a section take it from the
 * setting service, or use an empty one when there is no service, which leaves only the arithmetic.
 */
#include "project/FrameRate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/Text.h"

namespace Edit {
namespace {

struct Preset {
    double value;
    int32_t rate, scale;
};

// The presets that parse, in the order the configuration lists them.
std::vector<Preset> readPresets(const System::IniFile::SectionRef& presets) {
    std::vector<std::pair<int32_t, Preset>> lines;
    for (const auto& [key, value] : presets.values()) {
        Preset p{};
        if (!System::parseDouble(key, p.value)) continue;
        size_t slash = value.text.find('/');
        // Without a slash substr takes the whole text and the scale stays 1; "30000/1001" gives
        // rate 30000 and scale 1001.
        if (!System::parseInt(value.text.substr(0, slash), p.rate)) continue;
        p.scale = 1;
        if (slash != std::string::npos && !System::parseInt(value.text.substr(slash + 1), p.scale)) continue;
        if (p.rate <= 0 || p.scale <= 0) continue;  // no frame rate: it would divide by zero
        lines.emplace_back(value.line, p);
    }
    // Sorting by line makes the first listed preset win when two match.
    std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Preset> list;
    for (const auto& line : lines) list.push_back(line.second);
    return list;
}

const System::IniFile::SectionRef* configuredPresets() {
    auto* service = System::Singleton<Setting::SettingService>::instance();
    return service ? &service->frameRate() : nullptr;
}

}  // namespace

void findFrameRate(const System::IniFile::SectionRef& presets, int32_t& rate, int32_t& scale, double value) {
    for (const Preset& p : readPresets(presets)) {
        if (p.value == value) {
            rate = p.rate;
            scale = p.scale;
            return;
        }
    }
    // The negated form refuses NaN as well, since its comparisons are false.
    if (!(value > 0.0 && value <= 1000000.0)) return;  // no rate: the caller's values stay
    // 29.97 becomes 29970000 / 1000000 and after four reductions 2997 / 100; 30 ends as 30 / 1.
    int64_t r = std::llround(value * 1000000.0);
    int64_t s = 1000000;
    while (s > 1 && r % 10 == 0) r /= 10, s /= 10;
    rate = int32_t(r);
    scale = int32_t(s);
}

void findFrameRate(int32_t& rate, int32_t& scale, double value) {
    System::IniFile empty;
    const auto* presets = configuredPresets();
    findFrameRate(presets ? *presets : empty.getSection("FrameRate"), rate, scale, value);
}

double getFrameRateValue(const System::IniFile::SectionRef& presets, int32_t rate, int32_t scale) {
    for (const Preset& p : readPresets(presets))
        if (p.rate == rate && p.scale == scale) return p.value;
    return scale > 0 ? double(rate) / double(scale) : 0.0;
}

double getFrameRateValue(int32_t rate, int32_t scale) {
    System::IniFile empty;
    const auto* presets = configuredPresets();
    return getFrameRateValue(presets ? *presets : empty.getSection("FrameRate"), rate, scale);
}

bool parseFrameAmount(const std::wstring& text, int32_t videoRate, int32_t videoScale, int32_t& frames) {
    // ^([0-9]+)([.]?[0-9]+|f)?$
    auto digit = [&](size_t i) { return i < text.size() && text[i] >= L'0' && text[i] <= L'9'; };
    size_t pos = 0;
    while (digit(pos)) ++pos;
    if (pos == 0) return false;
    size_t whole = pos;
    // The f must directly follow the whole digits and end the text, so "1.5f" is refused further
    // down.
    if (pos + 1 == text.size() && text[pos] == L'f') {
        int32_t count = 0;
        if (!System::parseInt(System::toAnsi(text.substr(0, whole)), count)) return false;
        frames = count;
        return true;
    }
    if (pos < text.size() && text[pos] == L'.') {
        if (!digit(++pos)) return false;
        while (digit(pos)) ++pos;
    }
    if (pos != text.size() || videoScale == 0) return false;
    double seconds = 0;
    if (!System::parseDouble(System::toAnsi(text), seconds)) return false;
    // The small addend saves a frame that rounding would lose: "0.29" at 100 / 1 multiplies to
    // just under 29 and still gives 29, while "1.5" at 30 / 1 gives 45.
    double count = std::floor(seconds * videoRate / videoScale + 1e-9);
    if (!(count >= 0 && count <= double(std::numeric_limits<int32_t>::max()))) return false;
    frames = int32_t(count);
    return true;
}

}  // namespace Edit
