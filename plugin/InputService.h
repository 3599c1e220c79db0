#pragma once

namespace Plugin {

// Media readers by extension. First form: no readers registered.
class InputService {
public:
    InputService() = default;
    InputService(const InputService&) = delete;
    InputService& operator=(const InputService&) = delete;
    void updateExtTypeList() {}
};

}  // namespace Plugin
