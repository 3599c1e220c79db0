#include "project/ProjectConvert.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "core/Exception.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/Text.h"

namespace Edit::ProjectConvert {
namespace {

System::IniFile& effectConfiguration() {
    auto* service = System::Singleton<Setting::SettingService>::instance();
    if (service) return service->effectConfig();
    static System::IniFile empty;
    return empty;
}

// The decimal number at the start of a text, as the standard stoi reads it.
int32_t readMovementNumber(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(begin, &end, 10);
    if (end == begin) throw System::makeException("Edit::ProjectConvert::convertTrackMode", "invalid stoi argument");
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        throw System::makeException("Edit::ProjectConvert::convertTrackMode", "stoi argument out of range");
    return int32_t(v);
}

}  // namespace

std::string convertTrackMode(const System::IniFile::SectionRef& trackModes, std::string_view text) {
    std::vector<std::string> parts = System::splitComma(text);
    if (parts.size() < 3) return std::string(text);
    const std::string& third = parts[2];
    size_t first = third.find_first_not_of(' ');
    std::string movement = first == std::string::npos ? std::string() : third.substr(first);
    size_t at = movement.find('@');
    std::string after = at == std::string::npos ? std::string() : movement.substr(at + 1);
    movement = movement.substr(0, at);
    while (!movement.empty() && movement.back() == ' ') movement.pop_back();
    int32_t v = readMovementNumber(movement);
    int32_t mode = v & 15;

    auto found = trackModes.values().find(std::to_string(mode));
    std::string name = found != trackModes.values().end() ? found->second.text : after;
    int32_t single = trackModes.findValue("SingleSection").toIntOr(-1);
    int32_t flags = ((v & 64) ? 1 : 0) + ((v & 32) ? 2 : 0) + (mode == single ? 4 : 0);

    std::string result = parts[0] + "," + parts[1] + "," + name + "," + std::to_string(flags);
    if (parts.size() >= 4) result += "|" + parts[3];
    return result;
}

std::string convertTrackMode(std::string_view text) {
    return convertTrackMode(effectConfiguration().getSection("OldScript.trackmode"), text);
}

std::wstring getTboEffectName(System::IniFile& effectConfig, const System::IniFile::SectionRef& section) {
    const std::string& oldName = section.getValue("_name").text;
    if (oldName == "アニメーション効果" || oldName == "カスタムオブジェクト" || oldName == "カメラ効果") {
        std::wstring name = section.findValue("name").toStringOr(L"");
        if (!name.empty()) return name;
        const std::string& type = section.getValue("type").text;
        return effectConfig.getSection("OldScript." + oldName).getValue(type).toString();
    }
    return System::fromUtf8(oldName);
}

std::wstring getTboEffectName(const System::IniFile::SectionRef& section) {
    return getTboEffectName(effectConfiguration(), section);
}

}  // namespace Edit::ProjectConvert
