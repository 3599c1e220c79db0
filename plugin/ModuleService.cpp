#include "plugin/ModuleService.h"

#include "effect/EffectService.h"

namespace Plugin {

ModuleService::ModuleService() {
    Effect::EffectService::setTrustCheck(
        [this](const std::wstring& fileName, const std::wstring* folder, int32_t kind) {
            return checkTrust(fileName, folder, kind);
        });
}

ModuleService::~ModuleService() { Effect::EffectService::setTrustCheck(nullptr); }

bool ModuleService::checkTrust(const std::wstring& fileName, const std::wstring* folder, int32_t kind) {
    return trust_.try_emplace(makeKey(fileName, folder, kind), true).first->second;
}

void ModuleService::setTrust(const std::wstring& fileName, const std::wstring* folder, int32_t kind, bool trusted) {
    trust_[makeKey(fileName, folder, kind)] = trusted;
}

}  // namespace Plugin
