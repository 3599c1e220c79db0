#pragma once

namespace Effect {

// The registry of effects and movements. First form: empty.
class EffectService {
public:
    EffectService() = default;
    EffectService(const EffectService&) = delete;
    EffectService& operator=(const EffectService&) = delete;
};

}  // namespace Effect
