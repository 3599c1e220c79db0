#pragma once
// The registry of effects and movements.
// First form: the movements by name (the nine built-ins, plus any registered later).
#include <memory>
#include <string>
#include <string_view>

namespace Effect {

class MovementBase;

class EffectService {
public:
    EffectService() = default;
    EffectService(const EffectService&) = delete;
    EffectService& operator=(const EffectService&) = delete;

    // The registered movement of that name; throws "not found movement.".
    static const MovementBase* findMovement(std::wstring_view name);
    // Adds a movement under its name; false when the name is filed already.
    static bool registerMovement(std::shared_ptr<MovementBase> movement);
    // The default movements kept at hand: "移動無し", "直線移動(時間制御)", "再生範囲".
    static const MovementBase* noMove();
    static const MovementBase* linearSpeed();
    static const MovementBase* movieRange();
};

}  // namespace Effect
