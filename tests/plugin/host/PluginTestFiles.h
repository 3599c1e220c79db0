#pragma once
// The test plug-in DLLs (built beside the test program into "plugin-dlls") copied into the
// plug-in folder, and the folder emptied again afterwards.
#include <windows.h>

#include <string>
#include <vector>

#include "core/File.h"
#include "core/FileName.h"

namespace PluginHostTest {

inline std::wstring builtPlugin(const std::wstring& name) {
    wchar_t full[MAX_PATH];
    GetFullPathNameW((L"plugin-dlls\\" + name).c_str(), MAX_PATH, full, nullptr);
    return full;
}

// Copies test plug-ins into "%Plugin%" (or a sub-folder of it) and removes them on destruction.
struct PluginFolder {
    std::wstring root = System::FileName::expanded(L"%Plugin%");
    std::vector<std::wstring> files, folders;

    std::wstring add(const std::wstring& built, const std::wstring& relative = {}) {
        const std::wstring target = root + L"\\" + (relative.empty() ? built : relative);
        const std::wstring folder = target.substr(0, target.rfind(L'\\'));
        if (folder != root && GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
            System::File::createDirectory(folder);
            folders.push_back(folder);
        }
        CopyFileW(builtPlugin(built).c_str(), target.c_str(), FALSE);
        files.push_back(target);
        return target;
    }
    ~PluginFolder() {
        for (const auto& f : files) DeleteFileW(f.c_str());
        for (auto it = folders.rbegin(); it != folders.rend(); ++it) RemoveDirectoryW(it->c_str());
    }
};

inline std::string readBytes(const std::wstring& path) {
    System::File file;
    file.open(path, System::File::Read);
    LARGE_INTEGER size{};
    GetFileSizeEx(file.handle(), &size);
    std::string bytes(size_t(size.QuadPart), '\0');
    if (!bytes.empty()) file.readBlock(bytes.data(), bytes.size());
    return bytes;
}

}  // namespace PluginHostTest
