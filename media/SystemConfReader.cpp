#include "media/SystemConfReader.h"

#include <windows.h>

#include "core/FileName.h"
#include "core/Text.h"

namespace Media {
namespace {

const wchar_t* const kFiles[] = {L"%AppData%\\system.conf", L"%AppInstall%\\system.conf"};
constexpr char kMissing[] = "\x01missing\x01";

std::optional<std::string> readFrom(const std::wstring& file, const char* section, const char* key) {
    char buffer[4096];
    GetPrivateProfileStringA(section, key, kMissing, buffer, sizeof buffer,
                             System::toAnsi(file).c_str());
    if (std::string(buffer) == kMissing) return std::nullopt;
    return std::string(buffer);
}

}  // namespace

std::optional<std::string> readSystemConfValue(const char* section, const char* key) {
    for (const wchar_t* file : kFiles)
        if (auto value = readFrom(System::FileName::expanded(file), section, key)) return value;
    return std::nullopt;
}

std::string systemConfPlace(const char* section, const char* key) {
    for (const wchar_t* file : kFiles) {
        std::wstring path = System::FileName::expanded(file);
        if (readFrom(path, section, key)) return System::toAnsi(path) + " [" + section + "] " + key;
    }
    return std::string("system.conf [") + section + "] " + key;
}

}  // namespace Media
