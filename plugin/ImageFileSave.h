#pragma once
// The built-in picture writers: the cursor frame as one PNG or JPEG file, and the export range
// as a numbered series of PNG or JPEG files, all encoded through the imaging component.
#include <string>

#include "plugin/OutputPlugin.h"

namespace Plugin {

class PngFileSave : public OutputPlugin {
public:
    struct Settings {
        int32_t transparent = 1;
    };

    PngFileSave();
    ~PngFileSave() override;
    std::shared_ptr<OutputFile> createOutputFile(const std::wstring& path, const OutputSceneInfo& scene,
                                                 std::shared_ptr<OutputFrameSource> source) override;
    std::wstring getSettingText() override;
    void showSetting() override;
    void loadWriterConfig() override;

    // The pixel format a PNG export asks for: premultiplied BGRA with transparency, else BGRX.
    static uint32_t pixelFormatOf(int transparent) { return transparent == 1 ? 87 : 88; }
    // Encodes a frame of format 87 (as 32-bit premultiplied BGRA) or 88 (as 32-bit BGR).
    static void saveImage(const Media::ImageBuffer& image, const std::wstring& path);

    Settings settings;

private:
    System::Config group_{settingsSection.c_str()};  // after settings: stores them when the writer goes
};

class PngFileSaveFile : public OutputFile {
public:
    PngFileSaveFile(const std::wstring& path, const OutputSceneInfo& scene, std::shared_ptr<OutputFrameSource> source,
                    PngFileSave& writer);
    bool save() override;

protected:
    bool writesOneFile() const override { return true; }

public:

private:
    PngFileSave& writer_;
};

class JpgFileSave : public OutputPlugin {
public:
    struct Settings {
        int32_t quality = 90;
    };

    JpgFileSave();
    ~JpgFileSave() override;
    std::shared_ptr<OutputFile> createOutputFile(const std::wstring& path, const OutputSceneInfo& scene,
                                                 std::shared_ptr<OutputFrameSource> source) override;
    std::wstring getSettingText() override;
    void showSetting() override;
    void loadWriterConfig() override;

    Settings settings;

private:
    System::Config group_{settingsSection.c_str()};  // after settings: stores them when the writer goes
};

class JpgFileSaveFile : public OutputFile {
public:
    JpgFileSaveFile(const std::wstring& path, const OutputSceneInfo& scene, std::shared_ptr<OutputFrameSource> source,
                    JpgFileSave& writer);
    bool save() override;

protected:
    bool writesOneFile() const override { return true; }

public:

private:
    JpgFileSave& writer_;
};

class SequentialFileSave : public OutputPlugin {
public:
    struct Settings {
        int32_t transparent = 1;
        int32_t quality = 90;
    };

    SequentialFileSave();
    ~SequentialFileSave() override;
    // Empty when the path is refused (unsupported extension, or the user keeps existing files);
    // the save dialog is then shown again.
    std::shared_ptr<OutputFile> createOutputFile(const std::wstring& path, const OutputSceneInfo& scene,
                                                 std::shared_ptr<OutputFrameSource> source) override;
    std::wstring getSettingText() override;
    void showSetting() override;
    void loadWriterConfig() override;

    Settings settings;

private:
    System::Config group_{settingsSection.c_str()};  // after settings: stores them when the writer goes
};

class SequentialFileSaveFile : public OutputFile {
public:
    enum ImageKind { Png = 1, Jpeg = 2 };

    SequentialFileSaveFile(const std::wstring& path, const OutputSceneInfo& scene,
                           std::shared_ptr<OutputFrameSource> source, SequentialFileSave& writer);
    // Checks the extension, forms the names and asks before overwriting; false refuses the path.
    bool prepare();
    bool save() override;
    Targets targets() const override;
    std::wstring getImageName(int index) const;

    std::wstring fileName;    // the image being written
    std::wstring prefix;      // folder and base name
    std::wstring extension;   // as the user wrote it
    std::wstring numberFormat;  // "%0<digits>d."
    int imageKind = Png;

private:
    SequentialFileSave& writer_;
};

}  // namespace Plugin
