#pragma once
// The base of every writer: its name, file filter, kind and settings section, and the creation of
// the file object of one export.
#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "core/Config.h"

#include "plugin/OutputFile.h"

namespace Plugin {

class OutputPlugin {
public:
    enum KindFlag : uint32_t { WritesVideo = 1, WritesAudio = 2, HasSetting = 4, StillImage = 8 };

    // The filter is the file dialog's list: (description, patterns) pairs, each NUL-ended.
    OutputPlugin(std::wstring name, std::wstring fileFilter, uint32_t kindFlags);
    virtual ~OutputPlugin();
    OutputPlugin(const OutputPlugin&) = delete;
    OutputPlugin& operator=(const OutputPlugin&) = delete;

    // Asks for the output path with the save dialog and creates the file object; empty when the
    // user cancelled. A path the writer refuses shows the dialog again.
    virtual std::shared_ptr<OutputFile> createFile(HWND parent, const OutputSceneInfo& scene,
                                                   std::shared_ptr<OutputFrameSource> source);
    // The file object for a path the user chose, or empty when the writer refuses the path.
    virtual std::shared_ptr<OutputFile> createOutputFile(const std::wstring& path, const OutputSceneInfo& scene,
                                                         std::shared_ptr<OutputFrameSource> source) = 0;
    virtual void showSetting();
    virtual std::wstring getSettingText();
    // Called after the base settings are loaded. A writer keeps its own settings in a group of
    // its own under settingsSection, declared after its fields (a base-class group would store
    // them after they are gone).
    virtual void loadWriterConfig() {}

    // A filter list from (description, patterns) texts.
    static std::wstring makeFilter(std::initializer_list<const wchar_t*> texts);
    // Sets the default of "order" to the registration index and loads the settings.
    void loadConfig(int registrationIndex);
    // The path the save dialog starts with: the scene's last output file with this writer's
    // extension, or the project's folder.
    std::wstring getDefaultOutputPath(const OutputSceneInfo& scene) const;
    // "1920x1080 / 30fps / 44.1khz / 00:10.00" and the selection note, by the writer's kind.
    std::wstring getSceneSummaryText(const OutputSceneInfo& scene) const;

    std::wstring name;
    std::wstring fileFilter;
    std::wstring information;
    uint32_t kindFlags = 0;
    std::string settingsSection;  // UTF-8 "Output." + name
    int32_t order = 0;

private:
    System::Config orderGroup_{settingsSection.c_str()};  // after order: stores it when the writer goes
};

}  // namespace Plugin
