/*
 * Builds the settings service in a fixed order. The base part comes first: system configuration,
 * measurements, processor name and the user's document. The constructor then loads the style and
 * effect files, fills the project defaults from the user's document, scales the style sizes in
 * memory and finally runs the reload callbacks. Scaling has to come before the callbacks, because
 * the setting values defined here read the layout and font sections and should see scaled sizes.
 */
#include "core/SettingService.h"

#include <windows.h>

#include <cpuid.h>

#include <cmath>
#include <cstring>
#include <exception>
#include <vector>

#include "core/Exception.h"
#include "core/SettingValue.h"
#include "core/Text.h"

namespace Setting {
namespace {

using ::System::IniFile;

// A static inside the function is built on first use, so callbacks can be registered during static
// initialization, whatever order the source files are initialized in.
std::vector<std::function<void(SettingService&)>>& reloadList() {
    static std::vector<std::function<void(SettingService&)>> list;
    return list;
}

// Data folder first; the installation folder only adds what the data folder lacks.
void loadConfiguration(IniFile& document, const wchar_t* name) {
    document.loadFile(std::wstring(L"%AppData%\\") + name, false);
    document.loadFile(std::wstring(L"%AppInstall%\\") + name, true);
}

std::wstring readProcessorName() {
    unsigned int registers[12] = {};
    // Each of the three leaves fills four registers, 16 bytes, of the 48-byte name; the 49th byte
    // of brand stays zero and ends the string. A processor without these leaves gives an empty
    // name.
    for (unsigned int leaf = 0; leaf < 3; ++leaf) {
        unsigned int* r = registers + leaf * 4;
        if (!__get_cpuid(0x80000002 + leaf, &r[0], &r[1], &r[2], &r[3])) return {};
    }
    char brand[49] = {};
    std::memcpy(brand, registers, 48);
    return ::System::fromAnsi(brand);
}

constexpr const char* kMeasurePlace = "Setting::SettingService::System::System";

void measure(SettingService::Measurements& m) {
    LARGE_INTEGER value{};
    QueryPerformanceFrequency(&value);
    m.counterFrequency = value.QuadPart;
    QueryPerformanceCounter(&value);
    m.counterAtStart = value.QuadPart;

    int delay = 0;
    DWORD speed = 0;
    if (!SystemParametersInfoW(SPI_GETKEYBOARDDELAY, 0, &delay, 0) ||
        !SystemParametersInfoW(SPI_GETKEYBOARDSPEED, 0, &speed, 0))
        throw ::System::makeLastErrorException("SystemParametersInfo", kMeasurePlace);
    // Windows reports the delay as 0 to 3, which becomes 250 to 1000 ms, and the speed as 0 to 31,
    // which becomes an interval of 500 down to 30 ms. Adding 2 also keeps the divisor from being
    // zero.
    m.keyRepeatDelay = (delay * 1000 + 1000) / 4;
    m.keyRepeatInterval = 1000 / (int(speed) + 2);
    UINT blink = GetCaretBlinkTime();
    if (blink == 0) throw ::System::makeLastErrorException("GetCaretBlinkTime", kMeasurePlace);
    // For a caret that does not blink Windows returns INFINITE, which is stored as -1.
    m.caretBlinkTime = int32_t(blink);
    m.dragWidth = std::max(1, GetSystemMetrics(SM_CXDRAG));
    m.dragHeight = std::max(1, GetSystemMetrics(SM_CYDRAG));
    m.doubleClickTime = int32_t(GetDoubleClickTime());
    m.screenWidth = std::max(1, GetSystemMetrics(SM_CXSCREEN));
    m.screenHeight = std::max(1, GetSystemMetrics(SM_CYSCREEN));
    // Unlike the failures above, this one is not thrown: memoryMB then keeps its 0. The shift
    // turns kilobytes into megabytes, 16777216 into 16384.
    ULONGLONG kilobytes = 0;
    if (GetPhysicallyInstalledSystemMemory(&kilobytes))
        m.memoryMB = int32_t(kilobytes >> 10);
    else
        (void)::System::makeLastErrorException("GetPhysicallyInstalledSystemMemory", kMeasurePlace);
}

// The decimal text of max(1, round(v * scale)), or nothing when text holds no integer.
bool scaleInteger(const std::string& text, float scale, std::string& out) {
    int32_t v = 0;
    if (!::System::parseInt(text, v)) return false;
    // At 120 DPI the scale is 1.25: "5" gives 6.25 and becomes "6", "22" gives 27.5 and becomes
    // "28". The lower bound keeps a small size from vanishing, and turns 0 into 1 as well.
    out = std::to_string(std::max(1L, std::lround(float(v) * scale)));
    return true;
}

int layoutOr(SettingService& s, const char* key, int32_t fallback) {
    return s.layout().getOrCreateValue(key).toIntOr(fallback);
}
int layoutRequired(SettingService& s, const char* key) { return s.layout().getOrCreateValue(key).toInt(); }

}  // namespace

// Defined here rather than beside their users so that they are always linked in with the
// service that fills them, and their required keys are always checked at start-up.
SettingValue<std::wstring> defaultFontFamily(
    [](SettingService& s) { return s.font().getOrCreateValue("DefaultFamily").toStringOr(L"Yu Gothic UI"); });
SettingValue<int32_t> windowSeparatorSize([](SettingService& s) { return layoutOr(s, "WindowSeparatorSize", 5); });
SettingValue<int32_t> footerHeight([](SettingService& s) { return layoutOr(s, "FooterHeight", 24); });
SettingValue<int32_t> scrollBarSize([](SettingService& s) { return layoutOr(s, "ScrollBarSize", 20); });
SettingValue<int32_t> settingItemHeight([](SettingService& s) { return layoutRequired(s, "SettingItemHeight"); });
// The 2 is added after scaling and is not scaled itself: a height of 20 at 144 DPI is read as 30,
// which gives 32 here.
SettingValue<int32_t> settingItemHeight2([](SettingService& s) { return layoutRequired(s, "SettingItemHeight") + 2; });
SettingValue<int32_t> titleHeaderHeight([](SettingService& s) { return layoutOr(s, "TitleHeaderHeight", 22); });
SettingValue<int32_t> explorerHeaderHeight([](SettingService& s) { return layoutRequired(s, "ExplorerHeaderHeight"); });
SettingValue<int32_t> listItemHeight([](SettingService& s) { return layoutRequired(s, "ListItemHeight"); });

// A callback added once the service exists first runs at the next construction. Callbacks must not
// register others, since growing the list would invalidate the constructor's loop over it.
void registerReloadCallback(std::function<void(SettingService&)> callback) {
    reloadList().push_back(std::move(callback));
}

SettingService::System::System() {
    loadConfiguration(systemConfig, L"system.conf");
    measure(measurements);
    cpuName = readProcessorName();
    userSetting->loadFile(L"%AppData%\\kelvra2.ini", false);
    // Set only after loading, so that an exception earlier in this constructor does not lead to a
    // document that was never loaded being saved over the user's file.
    userSetting->setSaveOnDestroy(true);
}

SettingService::System::~System() = default;

SettingService::SettingService() {
    loadConfiguration(style_, L"style.conf");
    loadConfiguration(effect_, L"effect.conf");
    ProjectDefaults& d = defaults_;
    defaultsGroup_.add("ProjectWidth", &d.width, 1920)
        .add("ProjectHeight", &d.height, 1080)
        .add("ProjectVideoRate", &d.videoRate, 30)
        .add("ProjectVideoScale", &d.videoScale, 1)
        .add("ProjectAudioRate", &d.audioRate, 44100)
        .add("TempoBeatPerMinute", &d.tempoBeatPerMinute, 120.0f)
        .add("TempoBeatTime", &d.tempoBeatTime, 4)
        .add("TempoOffsetTime", &d.tempoOffsetTime, 0.0f)
        .add("GridWidth", &d.gridWidth, 200)
        .add("GridHeight", &d.gridHeight, 200)
        .add("GridX", &d.gridX, L"16,-16")
        .add("GridY", &d.gridY, L"16,-16")
        .add("GridStep", &d.gridStep, 200.0f)
        .add("GridRange", &d.gridRange, 10000.0f)
        .add("EnableEnterSubmit", &d.enableEnterSubmit, 0)
        .add("DragAutoScrollRatio", &d.dragAutoScrollRatio, 50);
    defaultsGroup_.load(&userSetting());
    applyDpiScale();
    for (const auto& reload : reloadList()) reload(*this);
}

SettingService::~SettingService() = default;

void SettingService::applyDpiScale() {
    if (userSetting().getOrCreateValue("Direct3D", "HighDpiMode").toIntOr(0) == 0) return;
    applyDpiScale(GetDpiForSystem());
}

// Rewrites the loaded texts in place, so it may run only once per loaded style: at 144 DPI a
// second call would take 20 to 30 and then to 45. Values that are not integers stay as they are.
void SettingService::applyDpiScale(uint32_t dpi) {
    if (dpi == 96) return;
    float scale = float(dpi) / 96.0f;
    dpiScale_ = scale;
    for (auto& [key, value] : layout_.values()) {
        if (key == "ExplorerWindowNum") continue;  // a count of windows, not a size
        std::string scaled;
        if (scaleInteger(value.text, scale, scaled)) value.text = scaled;
    }
    for (auto& [key, value] : font_.values()) {
        // Only the part before the first comma is a size: at 144 DPI "12,x" becomes "18,x". An
        // entry whose first part is no integer, such as a family name, is left alone.
        auto parts = ::System::splitComma(value.text);
        std::string scaled;
        if (!scaleInteger(parts[0], scale, scaled)) continue;
        value.text = parts.size() >= 2 ? scaled + "," + parts[1] : scaled;
    }
}

}  // namespace Setting
