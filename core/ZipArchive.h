#pragma once
// The program's own zip reader, used where the shell offers no zip folders: it reads the
// central directory, inflates stored and deflated entries through zlib and checks every CRC.
// Entry names are taken apart before anything else sees them: "/" becomes "\", and names that
// would leave the destination folder (a ".." part, a drive or stream ":", a leading "\", a
// device name such as "CON" or "LPT1") refuse the whole archive, as do archives past the bounds
// below (entry count, entry and total size, compression ratio).
#include <cstdint>
#include <string>
#include <vector>

namespace System {

class ZipArchive {
public:
    static constexpr size_t kMaxEntries = 10000;
    static constexpr uint64_t kMaxEntrySize = 512ull << 20;  // bytes of one file once inflated
    static constexpr uint64_t kMaxTotalSize = 2ull << 30;    // bytes of all files once inflated
    static constexpr uint64_t kMaxRatio = 200;                // inflated to compressed bytes, past 1 MiB

    struct Entry {
        std::wstring name;  // relative path, backslashes between folders
        bool folder = false;
        uint16_t method = 0;  // 0 stored, 8 deflated
        uint32_t crc = 0;
        uint64_t compressedSize = 0;
        uint64_t size = 0;
        uint64_t localOffset = 0;
    };

    // Reads the archive's directory; throws the program exception "zip file is invalid" or
    // "zip entry refused" (with the entry's name) at place "System::ZipArchive::open".
    explicit ZipArchive(const std::wstring& path);

    const std::wstring& path() const { return path_; }
    // Entries in the order of the archive's directory (folders included).
    const std::vector<Entry>& entries() const { return entries_; }
    const Entry* find(const std::wstring& name) const;
    // The entry's bytes, inflated and checked against its CRC and size; throws on any mismatch.
    std::string read(const Entry& entry) const;

    // Whether a relative path (backslashes) may be written below a destination folder.
    static bool isSafeName(const std::wstring& name);

private:
    std::wstring path_;
    std::vector<Entry> entries_;
};

}  // namespace System
