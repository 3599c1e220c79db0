#pragma once
// Unicode text and device-independent bitmaps on the clipboard, opened on the main window.
// Used on the user-interface thread only.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace System {

// Pixels handed to the clipboard: 4 bytes a pixel, top row first. format is the DXGI code:
// 87 (B8G8R8A8) goes to the clipboard as 32-bit BGRA; any other code is read as 8-bit BGRX
// (code 88, what the image buffer converts to) and goes as 24-bit BGR.
struct ClipboardImage {
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes from one row to the next
    uint32_t format = 88;
    const uint8_t* pixels = nullptr;
};

// A clipboard image with its own pixels, for a command 11 that is posted: the message owns it
// and the user-interface side frees it once the clipboard has the copy.
struct OwnedClipboardImage {
    ClipboardImage image;
    std::vector<uint8_t> pixels;
};

class Clipboard {
public:
    static constexpr uint32_t kFormatBgra = 87;  // DXGI_FORMAT_B8G8R8A8_UNORM
    static constexpr uint32_t kFormatBgrx = 88;  // DXGI_FORMAT_B8G8R8X8_UNORM

    // true and the clipboard's text when it holds Unicode text; otherwise false, text untouched.
    static bool getText(std::wstring& text);
    // Replaces the clipboard's content; a failure is shown in the exception box and gives false.
    static bool setText(const std::wstring& text);
    static bool setImage(const ClipboardImage& image);

    // The CF_DIB block of an image: BITMAPINFOHEADER and the rows bottom-up, each padded to 4 bytes.
    static std::vector<uint8_t> makeDib(const ClipboardImage& image);

    // Holds the clipboard open on the main window for one operation.
    class Open {
    public:
        Open();
        ~Open();
    };
};

}  // namespace System
