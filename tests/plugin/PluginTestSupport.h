#pragma once
// Services the reader tests need, and small files written by the tests themselves.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/File.h"
#include "core/Singleton.h"
#include "media/ImageService.h"
#include "plugin/InputService.h"

namespace PluginTest {

// Holds the imaging service and a fresh input service for one test.
struct Services {
    System::Singleton<Media::ImageService>::Holder images;
    System::Singleton<Plugin::InputService>::Holder input;
    Plugin::InputService& service() { return *input; }
};

inline std::wstring dataFolder() {
    CreateDirectoryW(L"plugin-data", nullptr);
    return L"plugin-data\\";
}

inline std::wstring writeFile(const std::wstring& name, const std::vector<uint8_t>& bytes) {
    std::wstring path = dataFolder() + name;
    System::File file;
    file.open(path, System::File::Write);
    if (!bytes.empty()) file.write(bytes.data(), bytes.size());
    return path;
}

inline void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
inline void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A BMP with the given header values; pixel bytes follow the 54-byte headers (pixelBytes of them).
inline std::vector<uint8_t> makeBmp(int32_t width, int32_t height, int bits, uint32_t pixelBytes,
                                    uint32_t offset = 54, uint32_t infoSize = 40, uint32_t compression = 0) {
    std::vector<uint8_t> b(54 + pixelBytes, 0);
    put16(b, 0, 0x4D42);
    put32(b, 2, uint32_t(b.size()));
    put32(b, 10, offset);
    put32(b, 14, infoSize);
    put32(b, 18, uint32_t(width));
    put32(b, 22, uint32_t(height));
    put16(b, 26, 1);
    put16(b, 28, uint32_t(bits));
    put32(b, 30, compression);
    return b;
}

}  // namespace PluginTest
