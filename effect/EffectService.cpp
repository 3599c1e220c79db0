#include "effect/EffectService.h"

#include <unordered_map>

#include "core/Exception.h"
#include "core/Hash.h"
#include "core/Log.h"
#include "effect/Movement.h"

namespace Effect {
namespace {

struct MovementMap {
    std::unordered_map<std::wstring, std::shared_ptr<MovementBase>, System::Fnv1aHash, std::equal_to<>> byName;
    MovementMap() {
        for (const auto& m : builtinMovements()) byName.emplace(m->name, m);
    }
};

MovementMap& movements() {
    static MovementMap map;
    return map;
}

}  // namespace

const MovementBase* EffectService::findMovement(std::wstring_view name) {
    auto& map = movements().byName;
    auto it = map.find(name);
    if (it == map.end()) throw System::makeException("Effect::EffectService::findMovement", "not found movement.");
    return it->second.get();
}

bool EffectService::registerMovement(std::shared_ptr<MovementBase> movement) {
    std::wstring name = movement->name;
    bool added = movements().byName.emplace(name, std::move(movement)).second;
    if (added) System::Log::infoW("Effect::EffectService::registerMovement", L"register movement [%s]", name.c_str());
    return added;
}

const MovementBase* EffectService::noMove() { return builtinMovements()[0].get(); }
const MovementBase* EffectService::movieRange() { return builtinMovements()[1].get(); }
const MovementBase* EffectService::linearSpeed() { return builtinMovements()[3].get(); }

}  // namespace Effect
