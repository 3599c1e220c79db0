#pragma once
// Uncompressed 24- and 32-bit BMP and TGA files decoded by the program itself, as one-frame
// video files. Header values are checked against the file's size before anything is allocated.
#include <cstdint>

#include "plugin/InputPlugin.h"

namespace Plugin {

class ImageFileReader : public InputPlugin {
public:
    ImageFileReader();
    std::shared_ptr<InputFile> createFile(const std::wstring& path, int track) override;

    class InputBmpImageFile : public InputFile {
    public:
        explicit InputBmpImageFile(std::wstring path) : path_(std::move(path)) {}
        // Refuses (false) anything but an uncompressed 24- or 32-bit BMP that the file can hold.
        bool checkHeader();
        std::shared_ptr<Media::ImageBuffer> readVideo(int frame) override;

    private:
        std::wstring path_;
        uint32_t dataOffset_ = 0;
        bool topDown_ = false;
    };

    class InputTgaImageFile : public InputFile {
    public:
        explicit InputTgaImageFile(std::wstring path) : path_(std::move(path)) {}
        // Refuses (false) anything but an uncompressed left-to-right 24- or 32-bit true-colour TGA.
        bool checkHeader();
        std::shared_ptr<Media::ImageBuffer> readVideo(int frame) override;

    private:
        std::wstring path_;
        uint32_t dataOffset_ = 0;
        uint32_t imageSize_ = 0;
        uint32_t rowSize_ = 0;
        int direction_ = -1;  // +1 top row first, -1 bottom row first
    };
};

}  // namespace Plugin
