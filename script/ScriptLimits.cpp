#include "script/ScriptLimits.h"

namespace Plugin {

ScriptLimits::ScriptLimits() {
    config_.add("TimeLimit", &seconds_, kDefaultSeconds);
    config_.add("MemoryLimit", &megabytes_, kDefaultMegabytes);
    config_.loadUser();
}

}  // namespace Plugin
