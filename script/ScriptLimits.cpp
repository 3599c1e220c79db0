#include "script/ScriptLimits.h"

#include <cmath>
#include <cstdlib>

namespace Plugin {
namespace {

// The value a setting text means within [minimum, maximum]: a number past an end ("0", "-1",
// "1e308", "1e999") is that end; a text that is no number gives the default.
int32_t boundedValue(const std::wstring& text, int32_t fallback, int32_t minimum, int32_t maximum) {
    const wchar_t* start = text.c_str();
    wchar_t* end = nullptr;
    const double number = std::wcstod(start, &end);  // past a double's range: +-HUGE_VAL or 0
    if (end == start || std::isnan(number)) return fallback;
    if (number <= minimum) return minimum;
    if (number >= maximum) return maximum;
    return int32_t(std::lround(number));
}

}  // namespace

ScriptLimits::ScriptLimits() {
    config_.add("TimeLimit", &secondsText_, std::to_wstring(kDefaultSeconds));
    config_.add("MemoryLimit", &megabytesText_, std::to_wstring(kDefaultMegabytes));
    config_.loadUser();
    seconds_ = boundedValue(secondsText_, kDefaultSeconds, kMinSeconds, kMaxSeconds);
    megabytes_ = boundedValue(megabytesText_, kDefaultMegabytes, kMinMegabytes, kMaxMegabytes);
    secondsText_ = std::to_wstring(seconds_);
    megabytesText_ = std::to_wstring(megabytes_);
}

}  // namespace Plugin
