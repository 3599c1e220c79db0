/*
 * Presents a picture file to the program as a video input of one frame. createFile asks the image
 * service for the size and fills in the input's properties without keeping any pixels; readVideo
 * decodes the file anew on each call. The path is stored as given and expanded at each use.
 */
#include "plugin/WindowsImageReader.h"

#include "core/FileName.h"
#include "media/ImageBuffer.h"
#include "media/ImageService.h"

namespace Plugin {

WindowsImageReader::WindowsImageReader()
    : InputPlugin(L"WIC image file reader",
                  makeFileFilter({{L"PngFile (*.png)", L"*.png"},
                                  {L"JpegFile (*.jpg)", L"*.jpg"},
                                  {L"BmpFile (*.bmp)", L"*.bmp"},
                                  {L"GifFile (*.gif)", L"*.gif"}}),
                  kInputVideo | kInputStill) {}

std::shared_ptr<InputFile> WindowsImageReader::createFile(const std::wstring& path, int) {
    uint32_t format = 0, width = 0, height = 0;
    if (!Media::ImageService::Get().canLoadFile(System::FileName::expanded(path), format, width, height)) return {};
    // The size is checked while still unsigned, before the casts to int below.
    Media::checkImageSize(width, height, "Plugin::WindowsImageReader::createFile");
    auto file = std::make_shared<WindowsImageFile>(path);
    file->flag = kInputVideo;
    file->frameCount = 1;
    // With one frame, readVideo can ignore the frame number it is given.
    file->rate = file->scale = 1;
    file->format = 28;
    file->width = int(width);
    file->height = int(height);
    return file;
}

std::shared_ptr<Media::ImageBuffer> WindowsImageReader::WindowsImageFile::readVideo(int) {
    return Media::ImageService::Get().loadFromFile(System::FileName::expanded(path_));
}

}  // namespace Plugin
