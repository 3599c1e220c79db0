#include "project/LoadReport.h"

#include "core/Dialog.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "core/TranslateService.h"
#include "project/Scene.h"

namespace Edit::LoadReport {

void readSceneNumber(const System::IniFile::SectionRef& in, const Scene& scene, const char* key, int32_t limit,
                     int32_t& target, Problems& problems, const char* place) {
    const int32_t v = in.getValue(key).toInt();
    if (v >= 1 && v <= limit) {
        target = v;
        return;
    }
    System::Log::warn(place, "invalid scene value. scene=%d %s=%d", scene.id, key, v);
    problems.push_back(L"scene " + std::to_wstring(scene.id) + L": " + System::fromUtf8(key) + L"=" + std::to_wstring(v));
}

void report(const Problems& problems) {
    if (problems.empty()) return;
    const wchar_t* text = L"一部のオブジェクトの読み込みに失敗しました";
    auto* translate = System::Singleton<Translate::TranslateService>::instance();
    if (Translate::active && translate) text = translate->translate(text, L"Message");
    std::wstring shown = text;
    shown += L"\n";
    constexpr size_t kShown = 10;
    for (size_t i = 0; i < problems.size() && i < kShown; ++i) shown += L"\n" + problems[i];
    if (problems.size() > kShown) shown += L"\n...";
    Dialog::postError(L"%s", shown.c_str());
}

}  // namespace Edit::LoadReport
