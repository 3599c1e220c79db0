/*
 * Wraps one Windows file handle and adds stateless helpers for listings, stamps and paths. An
 * instance is opened in one of the fixed modes, then read, written or moved through the same
 * handle until close or destruction. Handle operations throw on failure, while the listings and
 * most path helpers answer with an empty or fallback value.
 */
#include "core/File.h"

#include <shlobj.h>

#include <algorithm>

#include "core/Exception.h"
#include "core/FileName.h"

namespace System {
namespace {

struct OpenMode {
    DWORD access, share, disposition, flags;
};
// Indexed directly by File::Mode, so the rows must keep the order of that enum. Mode 3 keeps the
// old content but starts at position 0, so appending needs a seek first.
constexpr OpenMode kModes[] = {
    {GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL},
    {GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL},
    {GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL},
    {GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL},
    {GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS,
     FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE},
};

// The extension of a pattern's file part, the text after its last ".".
std::wstring patternExtension(const std::wstring& pattern) {
    size_t slash = pattern.find_last_of(L"\\/");
    size_t dot = pattern.rfind(L'.');
    // A dot before the last slash belongs to a folder: "a.b\file" has no extension.
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return {};
    return pattern.substr(dot + 1);
}

// The pattern alone decides where to search; folder is only put in front of the results. Without
// it, each path is the bare name. No match and a failed search both give an empty list.
template <class Keep>
std::vector<File::Entry> listMatches(const std::wstring& pattern, const std::wstring& folder, Keep keep) {
    std::vector<File::Entry> list;
    std::wstring expanded = FileName::expanded(pattern);
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(expanded.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return list;
    std::wstring prefix = folder.empty() ? std::wstring() : FileName::expanded(folder) + L"\\";
    do {
        if (!keep(data)) continue;
        list.push_back({prefix + data.cFileName, data.nFileSizeLow,
                        (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime});
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return list;
}

}  // namespace

// Closes any earlier file first, so a failed open leaves the object closed.
void File::open(const std::wstring& path, int mode) {
    close();
    const OpenMode& m = kModes[mode];
    HANDLE h = CreateFileW(path.c_str(), m.access, m.share, nullptr, m.disposition, m.flags, nullptr);
    // Two exceptions are made: the first only logs the system error and must come first, while the
    // last error is intact; the second, which names the path, is thrown. INVALID_HANDLE_VALUE
    // never reaches handle_, where null alone means closed.
    if (h == INVALID_HANDLE_VALUE) {
        (void)makeLastErrorException("CreateFileW", "System::File::open");
        throw makeFormatException("System::File::open", "failed to open file.", L"%s", path.c_str());
    }
    handle_ = h;
}

void File::close() {
    if (handle_) CloseHandle(handle_);
    handle_ = nullptr;
}

void File::readBlock(void* buffer, size_t size) {
    DWORD read = 0;
    if (!ReadFile(handle_, buffer, DWORD(size), &read, nullptr))
        throw makeLastErrorException("ReadFile", "System::File::readBlock");
    // At the end of the file ReadFile succeeds with fewer bytes, so the count is checked too: the
    // caller gets the whole block or an exception.
    if (read != size) throw makeErrorCodeException("System::File::readBlock", ERROR_READ_FAULT);
}

// Large blocks go to the system in pieces of this size: single writes of several megabytes (a
// whole video frame) were measured 5-30 times slower into the page cache than the same bytes
// written a megabyte at a time.
constexpr size_t kWritePiece = size_t(1) << 20;

// A block of 2.5 MiB goes out as 1, 1 and 0.5 MiB; size 0 writes nothing. When a later piece
// fails, the earlier ones are already in the file.
void File::write(const void* buffer, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    while (size) {
        const DWORD piece = DWORD(std::min(size, kWritePiece));
        DWORD written = 0;
        if (!WriteFile(handle_, bytes, piece, &written, nullptr))
            throw makeLastErrorException("WriteFile", "System::File::write");
        if (written != piece) throw makeErrorCodeException("System::File::write", ERROR_WRITE_FAULT);
        bytes += piece;
        size -= piece;
    }
}

void File::seek(int64_t position) {
    LARGE_INTEGER to;
    to.QuadPart = position;
    if (!SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN))
        throw makeLastErrorException("SetFilePointerEx", "System::File::seek");
}

std::vector<File::Entry> File::findFiles(const std::wstring& pattern, const std::wstring& folder) {
    std::wstring ext = patternExtension(pattern);
    // Only a pattern with a definite extension is searched: "*.*" and "name" return nothing.
    if (ext.empty() || ext[0] == L'*') return {};
    return listMatches(pattern, folder, [&](const WIN32_FIND_DATAW& d) {
        if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
        // Short 8.3 names match more than asked: ".kvp" would also find ".kvp2".
        return patternExtension(d.cFileName).size() == ext.size();
    });
}

std::vector<File::Entry> File::findFolders(const std::wstring& pattern) {
    return listMatches(pattern, {}, [](const WIN32_FIND_DATAW& d) {
        // Skips "." and "..", and with them every folder whose name starts with a dot.
        return (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && d.cFileName[0] != L'.';
    });
}

// The result points into the caller's list, which must outlive it and stay unchanged. Paths
// compare by character code, so "B" sorts before "a".
std::vector<const File::Entry*> File::sortFileList(const std::vector<Entry>& list) {
    std::vector<const Entry*> sorted;
    for (const auto& e : list) sorted.push_back(&e);
    std::sort(sorted.begin(), sorted.end(), [](const Entry* a, const Entry* b) { return a->path < b->path; });
    return sorted;
}

uint64_t File::writeStamp(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    uint64_t time = uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
    uint64_t size = uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    // The multiplication spreads the size over all 64 bits before it is mixed with the time.
    // Attributes count as well, so setting a file read-only also changes its stamp.
    return time ^ (size * 0x9E3779B97F4A7C15ull) ^ data.dwFileAttributes;
}

void File::deleteFile(const std::wstring& path) {
    if (!path.empty()) DeleteFileW(path.c_str());
}

void File::createDirectory(const std::wstring& path) {
    int code = SHCreateDirectory(nullptr, path.c_str());
    // SHCreateDirectory returns its error code directly, so the last error is not consulted. A
    // folder that already exists counts as success.
    if (code != ERROR_SUCCESS && code != ERROR_ALREADY_EXISTS)
        throw makeHResultException("SHCreateDirectory", "System::File::createDirectory", hresultFromWin32(code));
}

std::wstring File::getModulePath(HMODULE module) {
    // The call cuts a longer path to the buffer without failing: grow until it fits.
    for (DWORD size = MAX_PATH;; size *= 2) {
        std::wstring path(size, L'\0');
        const DWORD n = GetModuleFileNameW(module, path.data(), size);
        if (n == 0) return {};
        // A result equal to size means the path was cut. Sizes run 260, 520 and so on up to 33280,
        // where the search gives up.
        if (n < size) return path.substr(0, n);
        if (size >= 32768) return {};
    }
}

std::wstring File::getFullPath(const std::wstring& path) {
    // This first call counts the terminating null, the second does not: "C:\a.txt" gives 9, then
    // 8. A second result of size or more means the path grew in between, and the input is
    // returned.
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    const DWORD n = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    return n > 0 && n < size ? full.substr(0, n) : path;
}

std::wstring File::getSystemDirectory(const GUID& knownFolder) {
    wchar_t* path = nullptr;
    HRESULT hr = SHGetKnownFolderPath(knownFolder, 0, nullptr, &path);
    if (FAILED(hr)) throw makeHResultException("SHGetKnownFolderPath", "System::File::getSystemDirectory", hr);
    // The shell allocated the string, so it is copied before being freed.
    std::wstring result = path;
    CoTaskMemFree(path);
    return result;
}

}  // namespace System
