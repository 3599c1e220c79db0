#pragma once

namespace Plugin {

// Media writers and the export driver. First form: no writers registered.
class OutputService {
public:
    OutputService() = default;
    OutputService(const OutputService&) = delete;
    OutputService& operator=(const OutputService&) = delete;
};

}  // namespace Plugin
