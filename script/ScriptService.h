#pragma once

namespace Plugin {

// The two Lua runtimes and the default one. First form: no runtime loaded.
class ScriptService {
public:
    ScriptService() = default;
    ScriptService(const ScriptService&) = delete;
    ScriptService& operator=(const ScriptService&) = delete;
};

}  // namespace Plugin
