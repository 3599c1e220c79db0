/*
 * Builds the function tables through which a plug-in DLL logs and reads settings, and implements
 * the functions in them. Each create function allocates an entry that pairs the handle with host
 * data, points the handle's first host slot at that data and stores the entry in a program-wide
 * list. The callbacks get back to their data through that slot and do their work inside
 * hostBoundary, so an exception is kept for the guarded call and the plug-in receives a fallback.
 * Destroying a list object frees its entries, so a plug-in must not use its handle after that.
 */
#include "plugin/PluginHandle.h"

#include <memory>
#include <vector>

#include "core/FileName.h"
#include "core/IniFile.h"
#include "core/Log.h"
#include "core/SettingService.h"
#include "core/SettingValue.h"
#include "core/Singleton.h"
#include "core/TranslateService.h"
#include "plugin/PluginDll.h"

namespace Plugin {

// Configuration handles keep a raw pointer into this string's buffer, so it must not change once
// one has been handed out.
std::wstring dataFolderText;

namespace {

struct LogHost {
    std::wstring place;
};
struct ConfigHost {
    std::wstring fileName;
    std::wstring fontName;
};
struct LogEntry {
    LOG_HANDLE handle{};
    LogHost host;
};
struct ConfigEntry {
    CONFIG_HANDLE handle{};
    ConfigHost host;
};

// Entries are held by pointer so that a growing list never moves a handle a plug-in already has.
std::vector<std::unique_ptr<LogEntry>> logHandles;
std::vector<std::unique_ptr<ConfigEntry>> configHandles;

std::wstring fileNameOf(const std::wstring& path) {
    const size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The type is a template argument because the handle's function signature has no room for it: each
// type becomes its own plain function. A null message is logged as an empty text.
template <const System::Log::Type& type>
void logAt(LOG_HANDLE* handle, const wchar_t* message) {
    hostBoundary([&] {
        const auto* host = static_cast<const LogHost*>(handle->host[0]);
        System::Log::print(type, host->place.c_str(), message ? message : L"");
    });
}

ConfigHost& hostOf(CONFIG_HANDLE* handle) { return *static_cast<ConfigHost*>(handle->host[0]); }

// Null means there is no settings service or no key; callers treat it like an empty value.
const System::IniFile::VALUE* styleValue(const char* section, const char* key) {
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    if (!settings || !key) return nullptr;
    return &settings->styleConfig().getOrCreateValue(section, key);
}

// Hands back the caller's own pointer when translation is off, the text is null or there is no
// service.
const wchar_t* translateIn(const wchar_t* section, const wchar_t* text) {
    if (!Translate::active || !text) return text;
    auto* service = System::Singleton<Translate::TranslateService>::instance();
    return service ? service->translate(text, section) : text;
}

const wchar_t* translate(CONFIG_HANDLE* handle, const wchar_t* text) {
    return hostBoundary([&] { return translateIn(hostOf(handle).fileName.c_str(), text); }, text);
}

const wchar_t* translateSection(CONFIG_HANDLE*, const wchar_t* section, const wchar_t* text) {
    return hostBoundary([&] { return section ? translateIn(section, text) : text; }, text);
}

// Reads a style value of the form "size,family": "15,Arial" gives both, "15" keeps the default
// family and an empty size gives 13. The result lives in the handle, so the next call with the
// same handle overwrites it.
FONT_INFO* getFontInfo(CONFIG_HANDLE* handle, const char* key) {
    return hostBoundary([&] {
        ConfigHost& host = hostOf(handle);
        host.fontName = Setting::defaultFontFamily.get();
        handle->font.size = 13.0f;
        // "DefaultFamily" skips the lookup, which leaves the default family at size 13.
        const System::IniFile::VALUE* value = std::string_view(key ? key : "") == "DefaultFamily" ? nullptr : styleValue("Font", key);
        if (value && !value->text.empty()) {
            const auto parts = value->split(",");
            handle->font.size = parts[0].text.empty() ? 13.0f : parts[0].toFloat();
            if (parts.size() > 1) host.fontName = parts[1].toString();
        }
        // Taken last, because assigning fontName above may move its buffer.
        handle->font.name = host.fontName.c_str();
        return &handle->font;
    }, &handle->font);
}

// The index-th colour of a colour key, or the count of colours when index is negative.
int colorCodeAt(const char* key, int index) {
    // For a value of two colours, index 1 gives the second, index 2 gives 0 and index -1 gives the
    // count, 2.
    const System::IniFile::VALUE* value = styleValue("Color", key);
    if (!value || value->text.empty()) return 0;
    const auto parts = value->split(",");
    if (index < 0) return int(parts.size());
    if (size_t(index) >= parts.size()) return 0;
    const auto& part = parts[size_t(index)];
    // An empty part between commas counts as opaque black.
    return int(System::colorToRGB(part.text.empty() ? System::RGBA{0, 0, 0, 1} : part.toRGBA()));
}

int getColorCode(CONFIG_HANDLE*, const char* key) {
    return hostBoundary([&] { return colorCodeAt(key, 0); }, 0);
}

int getColorCodeIndex(CONFIG_HANDLE*, const char* key, int index) {
    return hostBoundary([&] { return colorCodeAt(key, index); }, 0);
}

int getLayoutSize(CONFIG_HANDLE*, const char* key) {
    return hostBoundary([&] {
        const System::IniFile::VALUE* value = styleValue("Layout", key);
        return value && !value->text.empty() ? value->toInt() : 0;
    }, 0);
}

}  // namespace

LogHandleList::~LogHandleList() { logHandles.clear(); }

ConfigHandleList::ConfigHandleList() { dataFolderText = System::FileName::expanded(L"%AppData%\\"); }
ConfigHandleList::~ConfigHandleList() { configHandles.clear(); }

LOG_HANDLE* createLogHandle(const std::wstring& path) {
    auto entry = std::make_unique<LogEntry>();
    entry->host.place = L"Plugin::" + fileNameOf(path);
    LOG_HANDLE& h = entry->handle;
    h.log = &logAt<System::Log::typePlugin>;
    h.info = &logAt<System::Log::typeInfo>;
    h.warn = &logAt<System::Log::typeWarn>;
    h.error = &logAt<System::Log::typeError>;
    h.verbose = &logAt<System::Log::typeVerbose>;
    h.host[0] = &entry->host;
    logHandles.push_back(std::move(entry));
    return &logHandles.back()->handle;
}

CONFIG_HANDLE* createConfigHandle(const std::wstring& path) {
    // Covers a handle made before any ConfigHandleList; a filled text is left alone, since earlier
    // handles point into it.
    if (dataFolderText.empty()) dataFolderText = System::FileName::expanded(L"%AppData%\\");
    auto entry = std::make_unique<ConfigEntry>();
    entry->host.fileName = fileNameOf(path);
    CONFIG_HANDLE& h = entry->handle;
    h.app_data_path = dataFolderText.c_str();
    h.translate = &translate;
    h.translate_section = &translateSection;
    h.get_font_info = &getFontInfo;
    h.get_color_code = &getColorCode;
    h.get_layout_size = &getLayoutSize;
    h.get_color_code_index = &getColorCodeIndex;
    // Moving the unique_ptr into the list does not move the entry, so this address stays valid.
    h.host[0] = &entry->host;
    configHandles.push_back(std::move(entry));
    return &configHandles.back()->handle;
}

}  // namespace Plugin
