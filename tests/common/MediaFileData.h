#pragma once
// The media fixtures the tools made (tests/plugin/media-files.sh) and their decodes, read whole.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/File.h"

namespace TestSupport {

inline const std::wstring kMediaFolder = L"data\\media\\";

inline std::vector<uint8_t> readBytes(const std::wstring& path) {
    System::File file;
    file.open(path, System::File::Read);
    LARGE_INTEGER size{};
    GetFileSizeEx(file.handle(), &size);
    std::vector<uint8_t> bytes(size_t(size.QuadPart));
    if (!bytes.empty()) file.readBlock(bytes.data(), bytes.size());
    return bytes;
}

// Interleaved 32-bit float samples as the tools write them.
inline std::vector<float> readFloats(const std::wstring& path) {
    auto bytes = readBytes(path);
    std::vector<float> v(bytes.size() / 4);
    if (!v.empty()) std::memcpy(v.data(), bytes.data(), v.size() * 4);
    return v;
}

}  // namespace TestSupport
