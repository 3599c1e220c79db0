// The services the timeline window needs, started once in the program's start-up order: the
// window framework's, then the input service and the effect registry, which finds a user's
// camera script marked as a filter in the script folder.
#include <windows.h>

#include <fstream>

#include "common/UiTestStack.h"
#include "core/FileName.h"
#include "effect/EffectService.h"

namespace {

class UiEnvironment : public Test::UiTestStack {
    void acquireProgramServices(System::ServiceStack& services) override {
        acquireInputService(services);
        const std::wstring folder = System::FileName::expanded(L"%Script%");
        CreateDirectoryW(folder.c_str(), nullptr);
        std::ofstream((folder + L"\\camera_filter.cam2").c_str(), std::ios::binary) << "--filter\n";
        services.acquire<Effect::EffectService>("Effect::EffectService");
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new UiEnvironment);

}  // namespace
