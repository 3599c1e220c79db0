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
    // Throws "SHCreateItemFromParsingName" / "zipFile->BindToHandler" when neither the shell nor
    // the program's reader can open the file (the reader's own exception then).
    void openFile(const std::wstring& path);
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
    Microsoft::WRL::ComPtr<IShellItem> shellItem(const std::wstring& relative);

    Microsoft::WRL::ComPtr<IShellItem> zipFile_;
    Microsoft::WRL::ComPtr<IShellFolder> rootFolder_;
    std::unique_ptr<ZipArchive> archive_;
};

}  // namespace System
