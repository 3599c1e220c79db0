#pragma once
// Small files written by tests, removed again when the guard goes.
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/FileName.h"

inline void writeBytes(const std::wstring& path, const std::string& bytes) {
    std::ofstream out(System::FileName::expanded(path).c_str(), std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string readBytes(const std::wstring& path) {
    std::ifstream in(System::FileName::expanded(path).c_str(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool fileExists(const std::wstring& path) {
    return GetFileAttributesW(System::FileName::expanded(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

struct TempFile {
    std::wstring path;
    TempFile(std::wstring p, const std::string& bytes) : path(System::FileName::expanded(std::move(p))) {
        writeBytes(path, bytes);
    }
    ~TempFile() { DeleteFileW(path.c_str()); }
};
