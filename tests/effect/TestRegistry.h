#pragma once
// The effect registry of the test run: built once before the first test (number items take
// their default movement from it). A test that needs a registry built under its own files or
// settings replaces it for its duration with FreshRegistry.
#include <optional>

#include "core/SettingService.h"
#include "core/Singleton.h"
#include "effect/EffectService.h"

inline Effect::EffectService& registry() { return Effect::EffectService::current(); }

inline const Effect::MovementBase* movementNamed(const wchar_t* name) {
    return registry().findMovement(name).movement.get();
}

struct FreshRegistry {
    using Registry = System::Singleton<Effect::EffectService>;
    std::optional<System::Singleton<Setting::SettingService>::Holder> settings;

    // withSettings: the settings service (and so the user settings document) exists while the
    // registry lives, as at start-up.
    explicit FreshRegistry(bool withSettings = false) {
        Registry::release();
        if (withSettings) settings.emplace();
        Registry::acquire();
    }
    // Releases the registry as at shut-down (its definitions store their menu settings), then
    // the settings service.
    void shutDown() {
        if (Registry::instance()) Registry::release();
        settings.reset();
    }
    ~FreshRegistry() {
        shutDown();
        Registry::acquire();  // the plain registry of the run again
    }
    Effect::EffectService* operator->() const { return Registry::instance(); }
};
