#pragma once
// The settings service, created first and destroyed last: the read-only system, style and
// effect configuration ("system.conf", "style.conf", "effect.conf" of the data folder, with the
// installation folder's files supplying missing keys), the user settings document
// "%AppData%\kelvra2.ini" into which every settings group loads and stores, the project
// defaults, some system measurements and the scaling of style sizes to the system DPI.
#include <cstdint>
#include <functional>
#include <string>

#include "core/Config.h"
#include "core/IniFile.h"
#include "core/Singleton.h"

namespace Setting {

class SettingService;

// Appends a callable run at the end of every construction of the settings service, in order.
void registerReloadCallback(std::function<void(SettingService&)> callback);

// The user settings document, a singleton of its own held by the settings service; written to
// "%AppData%\kelvra2.ini" when its last holder releases it.
class UserSetting : public System::IniFile {};

class SettingService {
public:
    struct Measurements {
        int64_t counterFrequency = 0, counterAtStart = 0;
        int32_t keyRepeatDelay = 500, keyRepeatInterval = 100;
        int32_t caretBlinkTime = 500;
        int32_t dragWidth = 6, dragHeight = 6;
        int32_t doubleClickTime = 500;
        int32_t screenWidth = 1920, screenHeight = 1080;
        int32_t memoryMB = 0;
    };

    // Settings of new projects and scenes, section "Edit".
    struct ProjectDefaults {
        int32_t width = 0, height = 0, videoRate = 0, videoScale = 0, audioRate = 0;
        float tempoBeatPerMinute = 0;
        int32_t tempoBeatTime = 0;
        float tempoOffsetTime = 0;
        int32_t gridWidth = 0, gridHeight = 0;
        std::wstring gridX, gridY;
        float gridStep = 0, gridRange = 0;
        int32_t enableEnterSubmit = 0, dragAutoScrollRatio = 0;
    };

    // The base part: system configuration, the user settings document and the measurements.
    class System {
    public:
        System();
        ~System();
        System(const System&) = delete;
        System& operator=(const System&) = delete;

        ::System::IniFile systemConfig;
        ::System::IniFile::SectionRef config{&systemConfig, "Config"};
        ::System::IniFile::SectionRef frameRate{&systemConfig, "FrameRate"};
        ::System::IniFile::SectionRef keyCode{&systemConfig, "KeyCode"};
        ::System::IniFile::SectionRef presetExclude{&systemConfig, "PresetExclude"};
        ::System::Singleton<UserSetting>::Holder userSetting;
        Measurements measurements;
        std::wstring cpuName;
    };

    SettingService();
    ~SettingService();
    SettingService(const SettingService&) = delete;
    SettingService& operator=(const SettingService&) = delete;

    ::System::IniFile& systemConfig() { return system_.systemConfig; }
    ::System::IniFile& styleConfig() { return style_; }
    ::System::IniFile& effectConfig() { return effect_; }
    UserSetting& userSetting() { return *system_.userSetting; }

    const ::System::IniFile::SectionRef& config() const { return system_.config; }
    const ::System::IniFile::SectionRef& frameRate() const { return system_.frameRate; }
    const ::System::IniFile::SectionRef& keyCode() const { return system_.keyCode; }
    const ::System::IniFile::SectionRef& presetExclude() const { return system_.presetExclude; }
    const ::System::IniFile::SectionRef& color() const { return color_; }
    const ::System::IniFile::SectionRef& layout() const { return layout_; }
    const ::System::IniFile::SectionRef& font() const { return font_; }
    const ::System::IniFile::SectionRef& format() const { return format_; }

    const Measurements& measurements() const { return system_.measurements; }
    const std::wstring& cpuName() const { return system_.cpuName; }
    int32_t memoryMB() const { return system_.measurements.memoryMB; }
    float dpiScale() const { return dpiScale_; }
    ProjectDefaults& projectDefaults() { return defaults_; }

    // Scales the style's "Layout" and "Font" sizes by the system DPI when the user setting
    // "Direct3D" "HighDpiMode" asks for it.
    void applyDpiScale();
    void applyDpiScale(uint32_t dpi);  // the same at a given DPI

private:
    System system_;
    ::System::IniFile style_;
    ::System::IniFile::SectionRef color_{&style_, "Color"};
    ::System::IniFile::SectionRef layout_{&style_, "Layout"};
    ::System::IniFile::SectionRef font_{&style_, "Font"};
    ::System::IniFile::SectionRef format_{&style_, "Format"};
    ::System::IniFile effect_;
    float dpiScale_ = 1.0f;
    ProjectDefaults defaults_;
    ::System::Config defaultsGroup_{"Edit"};  // after defaults_: stores them when destroyed
};

}  // namespace Setting
