#pragma once
// PNG, JPEG, BMP and GIF files decoded by the Windows Imaging Component (first frame only).
#include "plugin/InputPlugin.h"

namespace Plugin {

class WindowsImageReader : public InputPlugin {
public:
    WindowsImageReader();
    // Errors of the imaging component (no decoder for the file) are not caught.
    std::shared_ptr<InputFile> createFile(const std::wstring& path, int track) override;

    class WindowsImageFile : public InputFile {
    public:
        explicit WindowsImageFile(std::wstring path) : path_(std::move(path)) {}
        std::shared_ptr<Media::ImageBuffer> readVideo(int frame) override;

    private:
        std::wstring path_;
    };
};

}  // namespace Plugin
