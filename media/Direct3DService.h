#pragma once

namespace Media {

// The Direct3D 11 device, its immediate context and the bound-state cache. First form: no device yet.
class Direct3DService {
public:
    Direct3DService() = default;
    Direct3DService(const Direct3DService&) = delete;
    Direct3DService& operator=(const Direct3DService&) = delete;
};

}  // namespace Media
