#include "plugin/OutputPlugin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/Exception.h"
#include "core/FileName.h"
#include "core/SettingService.h"
#include "core/Text.h"
#include "core/Dialog.h"
#include "effect/EffectItem.h"
#include "project/FrameRate.h"

namespace Plugin {

OutputPlugin::OutputPlugin(std::wstring name_, std::wstring fileFilter_, uint32_t kindFlags_)
    : name(std::move(name_)), fileFilter(std::move(fileFilter_)), kindFlags(kindFlags_),
      settingsSection("Output." + System::toUtf8(name)) {}

OutputPlugin::~OutputPlugin() = default;

void OutputPlugin::loadConfig(int registrationIndex) {
    orderGroup_.add("order", &order, registrationIndex);
    orderGroup_.loadUser();
    loadWriterConfig();
}

void OutputPlugin::showSetting() { throw System::makeException("Plugin::OutputPlugin::showSetting", "not implement."); }

std::wstring OutputPlugin::makeFilter(std::initializer_list<const wchar_t*> texts) {
    std::wstring filter;
    for (const wchar_t* text : texts) {
        filter += text;
        filter += L'\0';
    }
    return filter + L'\0';
}

std::wstring OutputPlugin::getSettingText() { return name; }

std::shared_ptr<OutputFile> OutputPlugin::createFile(HWND parent, const OutputSceneInfo& scene,
                                                   std::shared_ptr<OutputFrameSource> source) {
    // The dialog's extra rows (scene summary, settings buttons) come with the file dialog
    // template of the window framework.
    std::wstring path = getDefaultOutputPath(scene);
    for (;;) {
        if (!Dialog::selectSaveFile(path, fileFilter)) return {};
        if (auto file = createOutputFile(path, scene, source)) return file;
    }
}

std::wstring OutputPlugin::getDefaultOutputPath(const OutputSceneInfo& scene) const {
    if (scene.outputFile.empty()) return System::FileName::getDirectoryName(scene.projectPath) + L"\\";
    std::wstring first = System::FileName::getFilterExtension(fileFilter, 0);
    if (first.empty() || System::FileName::findFilterIndex(fileFilter, scene.outputFile) != 0) return scene.outputFile;
    std::wstring path = scene.outputFile;
    size_t slash = path.rfind(L'\\');
    size_t dot = path.rfind(L'.');
    if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) path.resize(dot);
    return path + L"." + first;
}

std::wstring OutputPlugin::getSceneSummaryText(const OutputSceneInfo& scene) const {
    if (!(kindFlags & (WritesVideo | WritesAudio))) return {};
    int width = scene.outputWidth ? scene.outputWidth : scene.width;
    int height = scene.outputHeight ? scene.outputHeight : scene.height;
    std::wstring text;
    if (kindFlags & WritesVideo) text += std::to_wstring(width) + L"x" + std::to_wstring(height);
    if (kindFlags & StillImage) return text;
    text += L" / ";
    // The rate by its preset name: 30000/1001 reads "29.97", not its exact quotient.
    if (kindFlags & WritesVideo) {
        const double rate = scene.scale > 0 ? Edit::getFrameRateValue(scene.rate, scene.scale) : 0.0;
        text += System::fromAnsi(Effect::formatDouble(rate)) + L"fps / ";
    }
    if ((kindFlags & WritesAudio) && scene.outputAudio)
        text += System::fromAnsi(Effect::formatDouble(scene.audioRate / 1000.0)) + L"khz / ";
    int first = 0, last = scene.lastFrame;
    bool selected = scene.selectionStart >= 0 && scene.selectionEnd >= 0;
    if (selected) {
        first = std::clamp(scene.selectionStart, 0, std::max(0, scene.lastFrame));
        last = std::clamp(scene.selectionEnd, 0, std::max(0, scene.lastFrame));
    }
    double seconds = scene.rate > 0 ? double(last - first + 1) * scene.scale / scene.rate : 0.0;
    int64_t hundredths = std::llabs(int64_t(std::fabs(seconds) * 100.0));
    wchar_t duration[64];
    swprintf(duration, 64, L"%ls%02d:%02d.%02d", seconds < 0 ? L"-" : L"", int(hundredths / 6000),
             int(hundredths / 100 % 60), int(hundredths % 100));
    text += duration;
    if (selected) text += L"(選択範囲)";
    return text;
}

}  // namespace Plugin
