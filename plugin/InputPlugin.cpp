/*
 * Supplies what input readers share: refusing defaults for the read calls, the mapping from time
 * to frame, and the extension list and priority from the user's settings. An empty extension
 * setting means the reader's own file filter applies; getExtList and setExtList both depend on
 * that.
 */
#include "plugin/InputPlugin.h"

#include <cmath>

#include "core/Exception.h"
#include "core/FileName.h"
#include "core/SettingService.h"
#include "core/Text.h"

namespace Plugin {

std::shared_ptr<Media::ImageBuffer> InputFile::readVideo(int) {
    throw System::makeException("Plugin::InputFile::readVideo", "not implement.");
}

std::shared_ptr<Media::AudioBlockBuffer> InputFile::readAudio(int) {
    throw System::makeException("Plugin::InputFile::readAudio", "not implement.");
}

int InputFile::timeToFrame(double seconds) {
    if (frameCount <= 0) return -1;
    if (scale == 0) return 0;
    // The small addition keeps a product such as 2.9999999999, meant as 3, from being cut down to
    // 2. Rate 30000 and scale 1001 at 2 seconds give 59.94, so frame 59.
    double f = double(rate) * seconds / double(scale) + 0.000000001;
    if (!(f > 0)) return 0;  // negative times and NaN
    // Clamping before the cast keeps a large time from overflowing int.
    if (f >= double(frameCount - 1)) return frameCount - 1;
    return int(f);
}

InputPlugin::InputPlugin(std::wstring name, std::wstring fileFilter, int flag, std::wstring information)
    : name_(std::move(name)),
      fileFilter_(std::move(fileFilter)),
      information_(std::move(information)),
      flag_(flag),
      section_("Input." + System::toUtf8(name_)) {}

InputPlugin::~InputPlugin() = default;

void InputPlugin::showSetting(HWND) {
    throw System::makeException("Plugin::InputPlugin::showSetting", "not implement.");
}

std::vector<std::wstring> InputPlugin::getExtList() const {
    if (config.ext.empty()) return System::FileName::getFilterExtensionList(fileFilter_);
    // Pieces are taken as they are: no trimming, no case change, empty pieces kept.
    std::vector<std::wstring> list;
    size_t begin = 0;
    for (;;) {
        size_t comma = config.ext.find(L',', begin);
        // At the last piece comma is npos, and substr cuts the huge count to the end of the text;
        // "a,,b" yields "a", "" and "b".
        list.push_back(config.ext.substr(begin, comma - begin));
        if (comma == std::wstring::npos) break;
        begin = comma + 1;
    }
    return list;
}

void InputPlugin::setExtList(const std::wstring& text) {
    std::wstring defaults;
    for (const auto& e : System::FileName::getFilterExtensionList(fileFilter_))
        defaults += (defaults.empty() ? L"" : L",") + e;
    config.ext = text == defaults ? std::wstring() : text;
}

void InputPlugin::loadConfig(int index) {
    group_.add("priority", &config.priority, index).add("ext", &config.ext, L"");
    group_.loadUser();
}

std::wstring makeFileFilter(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> entries) {
    std::wstring filter;
    for (const auto& [description, patterns] : entries) {
        filter += description;
        filter += L'\0';
        filter += patterns;
        filter += L'\0';
    }
    // Description and patterns each end in a zero, and one more zero closes the list, as Windows
    // file dialogs expect.
    filter += L'\0';
    return filter;
}

}  // namespace Plugin
