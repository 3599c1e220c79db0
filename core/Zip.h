#pragma once
// A zip file opened for the package installer: its file list, the text of its root
// "package.txt" and the copy of listed files into a folder. The shell's zip folders are used
// where the system has them; otherwise the program's own reader (core/ZipArchive) serves the
// same calls in the same listing order (at each level sub-folders first, then files), and its
// copy writes nothing until every listed entry has been read and checked.
#include <windows.h>
#include <shlobj.h>
#include <wrl/client.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ZipArchive.h"

namespace System {

class Zip {
public:
    // Where the shell has zip folders, a failing shell call throws "SHCreateItemFromParsingName" /
    // "zipFile->BindToHandler"; elsewhere the program's reader opens the file (or throws its own
    // exception).
    void openFile(const std::wstring& path);
    // Whether the shell's compressed-folder class is registered.
    static bool shellHasZipFolders();
    // Relative paths of every file, backslashes between folders.
    std::vector<std::wstring> getFileList();
    // The bytes of the root's "package.txt", unconverted; throws when it is missing.
    std::string getFileText();
    // Copies each listed file to destination + its relative path (destination ends with a
    // backslash; path variables expanded), creating folders and replacing existing files.
    void copyFile(const std::vector<std::wstring>& list, const std::wstring& destination);

    bool usesShell() const { return rootFolder_ != nullptr; }

private:
    void getShellFileList(IShellFolder* folder, const std::wstring& prefix, std::vector<std::wstring>& list);
    // The shell item of a file inside the zip; failures name the calling operation's place.
    Microsoft::WRL::ComPtr<IShellItem> shellItem(const std::wstring& relative, const char* place);

    Microsoft::WRL::ComPtr<IShellItem> zipFile_;
    Microsoft::WRL::ComPtr<IShellFolder> rootFolder_;
    std::unique_ptr<ZipArchive> archive_;
};

}  // namespace System
