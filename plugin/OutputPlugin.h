#pragma once
// The base of every writer: its name, file filter, kind and settings section, the panel it adds to
// its save dialog (the scene summary with the scene's output settings, the writer's settings text
// with its settings dialog) and the creation of the file object of one export.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "core/Config.h"
#include "core/FileDialogTemplate.h"

#include "plugin/OutputFile.h"

namespace Plugin {

// The scene an export dialog shows: read again after its output settings change, so the export
// takes the size and audio chosen in the dialog.
class ExportScene {
public:
    virtual ~ExportScene() = default;
    virtual OutputSceneInfo read() const = 0;
    // Stores the scene's "output.width", "output.height" and "output.audio".
    virtual void storeOutputSettings(const OutputSceneInfo& scene) = 0;
    virtual std::shared_ptr<OutputFrameSource> makeSource(const OutputSceneInfo& scene) = 0;
};

class OutputPlugin : public Dialog::FileDialogTemplate {
public:
    // The settings dialogs of the built-in writers, which the window framework builds; the
    // user-interface wiring installs them at start-up. Each gets its owner window and the
    // writer's name as caption, edits the values in place and answers true after OK.
    struct SettingDialogs {
        std::function<bool(HWND owner, const wchar_t* caption, std::wstring& videoType, std::wstring& audioType)> avi;
        std::function<bool(HWND owner, const wchar_t* caption, int32_t& quality)> jpegQuality;
        std::function<bool(HWND owner, const wchar_t* caption, int32_t& transparent, int32_t& quality)> imageSeries;
    };
    static SettingDialogs& settingDialogs();
    // Panel controls of dialog resource 146.
    enum PanelControl : WORD { SceneButton = 1001, SettingButton = 1002, SceneText = 1003, SettingText = 1004 };

    enum KindFlag : uint32_t { WritesVideo = 1, WritesAudio = 2, HasSetting = 4, StillImage = 8 };

    // The filter is the file dialog's list: (description, patterns) pairs, each NUL-ended.
    OutputPlugin(std::wstring name, std::wstring fileFilter, uint32_t kindFlags);
    virtual ~OutputPlugin();
    OutputPlugin(const OutputPlugin&) = delete;
    OutputPlugin& operator=(const OutputPlugin&) = delete;

    // Asks for the output path with the save dialog and creates the file object; empty when the
    // user cancelled. A path the writer refuses shows the dialog again.
    virtual std::shared_ptr<OutputFile> createFile(HWND parent, ExportScene& scene);
    // The file object for a path the user chose, or empty when the writer refuses the path.
    virtual std::shared_ptr<OutputFile> createOutputFile(const std::wstring& path, const OutputSceneInfo& scene,
                                                         std::shared_ptr<OutputFrameSource> source) = 0;
    // The writer's settings dialog, reached from the panel's "設定" button.
    virtual void showSetting();
    virtual std::wstring getSettingText();

    // The panel of the save dialog.
    void procInit() override;
    void procSize() override;
    void procCommand(WORD id) override;
    // The scene dialog in its output-only mode over the exported scene; OK stores the output
    // settings in the scene. The summary text follows either way.
    void showOutputFormatSetting();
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

protected:
    // The numbered writer's dialog starts empty and lets the writer ask about existing files.
    bool proposesPath = true;
    bool asksOverwrite = true;
    // The window that owns the writer's settings dialogs: the panel while the save dialog is open.
    HWND settingOwner() const;
    // A label of the Dialog table while a language file is active.
    static const wchar_t* dialogLabel(const wchar_t* text);

private:
    void setPanelText(WORD id, const std::wstring& text);

    ExportScene* dialogScene_ = nullptr;  // while the save dialog is open
    System::Config orderGroup_{settingsSection.c_str()};  // after order: stores it when the writer goes
};

}  // namespace Plugin
