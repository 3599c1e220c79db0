/*
 * Finds the size an image file declares from its first 64 KiB, without decoding it. The signature
 * picks the format; the fields then lie at fixed offsets, except in JPEG, where jpegSize walks the
 * segments. An unreadable file gives an empty buffer, which fails the length tests and returns
 * false like an unknown format, with width and height left as they were.
 */
#include "media/ImageFileHeader.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace Media {
namespace {

uint32_t be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t be32(const uint8_t* p) { return be16(p) << 16 | be16(p + 2); }
uint32_t le16(const uint8_t* p) { return uint32_t(p[1]) << 8 | p[0]; }
int32_t le32(const uint8_t* p) { return int32_t(le16(p) | le16(p + 2) << 16); }

// Up to size bytes from the start of the file.
std::vector<uint8_t> readStart(const std::wstring& path, size_t size) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::vector<uint8_t> bytes(size);
    DWORD read = 0;
    if (!ReadFile(file, bytes.data(), DWORD(size), &read, nullptr)) read = 0;
    CloseHandle(file);
    bytes.resize(read);
    return bytes;
}

// The frame size of the first start-of-frame marker; the segments before it are skipped.
bool jpegSize(const std::vector<uint8_t>& b, uint64_t& width, uint64_t& height) {
    size_t i = 2;
    while (i + 9 < b.size()) {
        if (b[i] != 0xFF) return false;
        const uint8_t marker = b[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        // C4, C8 and CC lie inside the range but do not start a frame.
        const bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            height = be16(&b[i + 5]);
            width = be16(&b[i + 7]);
            return true;
        }
        // The length counts its own two bytes but not the marker's: a segment at 2 with length 16
        // leads to 20.
        i += 2 + be16(&b[i + 2]);
    }
    return false;
}

}  // namespace

bool readDeclaredImageSize(const std::wstring& path, uint64_t& width, uint64_t& height) {
    // JPEG headers before the frame (thumbnails, profiles) can be long.
    const std::vector<uint8_t> b = readStart(path, 65536);
    if (b.size() >= 24 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(&b[12], "IHDR", 4) == 0) {
        width = be32(&b[16]);
        height = be32(&b[20]);
        return true;
    }
    if (b.size() >= 10 && (std::memcmp(b.data(), "GIF87a", 6) == 0 || std::memcmp(b.data(), "GIF89a", 6) == 0)) {
        width = le16(&b[6]);
        height = le16(&b[8]);
        return true;
    }
    // The older 12-byte header stores 16-bit sizes, so it is not read here.
    if (b.size() >= 26 && b[0] == 'B' && b[1] == 'M' && le32(&b[14]) >= 40) {
        const int64_t w = le32(&b[18]), h = le32(&b[22]);
        // A negative height marks a top-down BMP; in 64 bits even -2147483648 can be negated.
        width = uint64_t(w < 0 ? -w : w);
        height = uint64_t(h < 0 ? -h : h);
        return true;
    }
    if (b.size() >= 4 && b[0] == 0xFF && b[1] == 0xD8) return jpegSize(b, width, height);
    return false;
}

}  // namespace Media
