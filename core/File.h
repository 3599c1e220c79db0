#pragma once
// A Windows file handle with the program's fixed open modes, plus folder listings.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace System {

class File {
public:
    // Open modes by index: 0 read, 1 write, 2 write (others may read), 3 write keeping an
    // existing file, 4 temporary file deleted on close.
    enum Mode { Read = 0, Write = 1, WriteShared = 2, WriteKeep = 3, Temporary = 4 };

    struct Entry {
        std::wstring path;
        uint32_t size = 0;  // low 32 bits of the file size
        uint64_t writeTime = 0;
    };

    File() = default;
    ~File() { close(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    void open(const std::wstring& path, int mode);
    void close();
    bool isOpen() const { return handle_ != nullptr; }
    HANDLE handle() const { return handle_; }
    void readBlock(void* buffer, size_t size);
    void write(const void* buffer, size_t size);
    // Moves to an absolute position from the start of the file.
    void seek(int64_t position);

    static std::vector<Entry> findFiles(const std::wstring& pattern, const std::wstring& folder = {});
    static std::vector<Entry> findFolders(const std::wstring& pattern);
    static std::vector<const Entry*> sortFileList(const std::vector<Entry>& list);
    static void deleteFile(const std::wstring& path);
    // The file's last write time and size folded into one number (0 when it does not exist):
    // a change means the file must be read again.
    static uint64_t writeStamp(const std::wstring& path);
    static void createDirectory(const std::wstring& path);
    static std::wstring getSystemDirectory(const GUID& knownFolder);
    // The path of a loaded module (nullptr: the program), of any length; empty when it fails.
    static std::wstring getModulePath(HMODULE module);
    // The full path of a relative or absolute one, of any length; the path itself when it fails.
    static std::wstring getFullPath(const std::wstring& path);

private:
    HANDLE handle_ = nullptr;
};

}  // namespace System
