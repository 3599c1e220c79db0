#pragma once
// The clipboard's device-independent bitmap read back, and kept as a .bmp file for other
// programs (ImageMagick) to read.
#include <windows.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace TestSupport {

inline std::vector<uint8_t> readClipboardDib() {
    std::vector<uint8_t> dib;
    if (!OpenClipboard(nullptr)) return dib;
    if (HANDLE h = GetClipboardData(CF_DIB)) {
        auto* p = static_cast<const uint8_t*>(GlobalLock(h));
        dib.assign(p, p + GlobalSize(h));
        GlobalUnlock(h);
    }
    CloseClipboard();
    return dib;
}

// A file header and the block as it is: a 40-byte BITMAPINFOHEADER, then the rows.
inline void writeBmp(const std::string& path, const std::vector<uint8_t>& dib) {
    BITMAPFILEHEADER file{};
    file.bfType = 0x4d42;
    file.bfSize = DWORD(sizeof file + dib.size());
    file.bfOffBits = DWORD(sizeof file + sizeof(BITMAPINFOHEADER));
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(dib.data()), std::streamsize(dib.size()));
}

}  // namespace TestSupport
