#pragma once
// The bounds of every script run: the seconds one run may take and the memory a runtime's states
// may hold, from the user settings group "Script" ("TimeLimit" in seconds, "MemoryLimit" in MiB).
// A setting past the bounds below is taken as the nearest bound and stored back so; no run is
// ever unbounded. A run past either is stopped with a ScriptLimitError naming the limit.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/Config.h"

namespace Plugin {

// A script stopped by a limit costs the object its frame (an export fails with it), unlike an
// error the script raises or a text that does not compile, which only leaves its effect out.
class ScriptFrameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A script stopped by a limit.
class ScriptLimitError : public ScriptFrameError {
public:
    using ScriptFrameError::ScriptFrameError;
};

// A script whose text does not compile: the message names the script and the line. Like an error
// the script raises, it leaves the effect out of the frame and rendering goes on.
class ScriptSyntaxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ScriptLimits {
public:
    static constexpr int32_t kDefaultSeconds = 10;
    static constexpr int32_t kDefaultMegabytes = 1024;
    static constexpr int32_t kMinSeconds = 1, kMaxSeconds = 86400;
    static constexpr int32_t kMinMegabytes = 16, kMaxMegabytes = 1048576;

    // Loads the settings group; the limits keep their defaults while no group was loaded.
    ScriptLimits();

    static int32_t seconds() { return seconds_; }
    static int32_t megabytes() { return megabytes_; }
    static void set(int32_t seconds, int32_t megabytes) { seconds_ = seconds, megabytes_ = megabytes; }

private:
    static inline int32_t seconds_ = kDefaultSeconds;
    static inline int32_t megabytes_ = kDefaultMegabytes;
    // The settings as texts: any number is taken within the bounds, and the text becomes the
    // value taken, which the group stores back.
    std::wstring secondsText_, megabytesText_;
    System::Config config_{"Script"};
};

}  // namespace Plugin
