/*
 * Parses a zip file's central directory once, in the constructor, and unpacks single entries later
 * on request. The constructor loads the whole file into memory, finds the end record, walks the
 * directory it points to and keeps each record that passes the name and size checks in entries_.
 * read() opens the file again through path_ and relies on the offsets and sizes kept in the Entry,
 * so the file must stay in place unchanged while the object is used. One refused entry ends the
 * constructor with an exception.
 */
#include "core/ZipArchive.h"

#include <zlib.h>

#include <algorithm>
#include <cwctype>

#include "core/Exception.h"
#include "core/File.h"
#include "core/Text.h"

namespace System {
namespace {

constexpr const char* kOpenPlace = "System::ZipArchive::open";
constexpr const char* kReadPlace = "System::ZipArchive::read";

// Zip fields are little-endian and may sit at odd offsets, so they are put together byte by byte
// instead of through a pointer cast.
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// Each byte is widened to uint32_t before its shift; a promoted int shifted by 24 could run into
// the sign bit.
uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

[[noreturn]] void invalid(const std::wstring& path, const char* place = kOpenPlace) {
    const std::string note = toAnsi(path);
    throw makeException(place, "zip file is invalid", note.c_str());
}

std::string readWhole(const std::wstring& path) {
    File file;
    file.open(path, File::Read);
    LARGE_INTEGER size{};
    // The total-size limit is applied to the archive file itself too, before memory is allocated
    // for it.
    if (!GetFileSizeEx(file.handle(), &size) || uint64_t(size.QuadPart) > ZipArchive::kMaxTotalSize) invalid(path);
    std::string bytes(size_t(size.QuadPart), '\0');
    if (!bytes.empty()) file.readBlock(bytes.data(), bytes.size());
    return bytes;
}

// The caller passes the record's UTF-8 flag; without it the name is converted from the system's
// OEM code page, first measured, then written. An empty or unconvertible name comes back empty,
// which isSafeName then refuses.
std::wstring decodeName(const uint8_t* p, size_t n, bool utf8) {
    std::string_view raw(reinterpret_cast<const char*>(p), n);
    if (utf8) return fromUtf8(raw);
    const int count = MultiByteToWideChar(CP_OEMCP, 0, raw.data(), int(raw.size()), nullptr, 0);
    std::wstring text(size_t(std::max(count, 0)), L'\0');
    if (count > 0) MultiByteToWideChar(CP_OEMCP, 0, raw.data(), int(raw.size()), text.data(), count);
    return text;
}

// Only the text before the first dot counts, without trailing spaces and in upper case: "con
// .tar.gz" becomes "CON" and matches. COM and LPT match with exactly one digit, so "COM1.txt"
// matches and "COM10" does not.
bool isDeviceName(std::wstring part) {
    const size_t dot = part.find(L'.');
    if (dot != std::wstring::npos) part.resize(dot);
    while (!part.empty() && (part.back() == L' ')) part.pop_back();
    for (auto& c : part) c = wchar_t(std::towupper(c));
    static const wchar_t* const names[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* name : names)
        if (part == name) return true;
    return part.size() == 4 && (part.starts_with(L"COM") || part.starts_with(L"LPT")) && part[3] >= L'0' &&
           part[3] <= L'9';
}

}  // namespace

// Expects "/" already turned into backslashes. Each part between backslashes is checked by itself,
// and the loop runs while start <= size so that the last part is seen as well.
bool ZipArchive::isSafeName(const std::wstring& name) {
    if (name.empty() || name.front() == L'\\' || name.find(L':') != std::wstring::npos) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find(L'\\', start);
        if (end == std::wstring::npos) end = name.size();
        const std::wstring part = name.substr(start, end - start);
        if (part == L".." || part == L"." || isDeviceName(part)) return false;
        // An empty part passes only at the very end, where it comes from a trailing backslash.
        if (part.empty() && end != name.size()) return false;  // "a\\\\b"
        if (std::any_of(part.begin(), part.end(), [](wchar_t c) { return c < 32 || wcschr(L"<>\"|?*", c); }))
            return false;
        start = end + 1;
    }
    return true;
}

ZipArchive::ZipArchive(const std::wstring& path) : path_(path) {
    const std::string bytes = readWhole(path);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t size = bytes.size();
    // The end record lies within the last 22 + 65535 bytes.
    size_t end = std::string::npos;
    // Scans backwards from the last place where a 22-byte record fits. A file shorter than 22
    // bytes starts at 0, so the loop body never runs and the archive is reported invalid.
    for (size_t i = size >= 22 ? size - 22 + 1 : 0; i-- > 0 && size - i <= 22 + 65535;)
        if (get32(data + i) == 0x06054b50) {
            end = i;
            break;
        }
    if (end == std::string::npos) invalid(path);
    const size_t count = get16(data + end + 10);
    const uint64_t directorySize = get32(data + end + 12), directoryOffset = get32(data + end + 16);
    if (count > kMaxEntries) {
        const std::string note = toAnsi(path) + " (entries: " + std::to_string(count) + ")";
        throw makeException(kOpenPlace, "zip entry refused", note.c_str());
    }
    // The directory has to end before the end record. Both values are 64-bit, so the sum of two
    // 32-bit fields cannot wrap.
    if (directoryOffset + directorySize > end) invalid(path);
    uint64_t total = 0;
    size_t at = size_t(directoryOffset);
    for (size_t i = 0; i < count; ++i) {
        // The fixed 46 bytes must lie inside the directory area before any field is read; the
        // name's length is checked separately, once it is known.
        if (at + 46 > end || get32(data + at) != 0x02014b50) invalid(path);
        const uint8_t* record = data + at;
        const size_t nameLength = get16(record + 28), extraLength = get16(record + 30), commentLength = get16(record + 32);
        if (at + 46 + nameLength > end) invalid(path);
        Entry entry;
        entry.method = get16(record + 10);
        entry.crc = get32(record + 16);
        entry.compressedSize = get32(record + 20);
        entry.size = get32(record + 24);
        entry.localOffset = get32(record + 42);
        std::wstring name = decodeName(record + 46, nameLength, (get16(record + 8) & 0x800) != 0);
        std::replace(name.begin(), name.end(), L'/', L'\\');
        // A trailing slash marks a folder and is removed before the name check. A name of just "/"
        // becomes empty and is refused.
        entry.folder = !name.empty() && name.back() == L'\\';
        if (entry.folder) name.pop_back();
        // All ones in a 32-bit field means that the real value is in a zip64 extra field, which
        // this reader does not parse.
        const bool zip64 = entry.size == 0xFFFFFFFF || entry.compressedSize == 0xFFFFFFFF || entry.localOffset == 0xFFFFFFFF;
        const bool encrypted = (get16(record + 8) & 1) != 0;
        // The sum includes the current entry before the test, so the total limit applies as soon
        // as it is crossed.
        total += entry.size;
        // The ratio counts only above 1 MiB: 10,000 compressed bytes may declare up to 2,000,000
        // bytes, and one more refuses the archive.
        const bool tooLarge = entry.size > kMaxEntrySize || total > kMaxTotalSize ||
                              (entry.size > (1u << 20) && entry.size > entry.compressedSize * kMaxRatio);
        if (!isSafeName(name) || zip64 || encrypted || tooLarge || (entry.method != 0 && entry.method != 8)) {
            const std::string note = toAnsi(path) + " (" + toUtf8(name) + ")";
            throw makeException(kOpenPlace, "zip entry refused", note.c_str());
        }
        entry.name = std::move(name);
        entries_.push_back(std::move(entry));
        at += 46 + nameLength + extraLength + commentLength;
    }
}

// Compares exactly, including case, and skips folders; of duplicate names the first in directory
// order wins. The pointer leads into entries_, so it must not outlive the archive.
const ZipArchive::Entry* ZipArchive::find(const std::wstring& name) const {
    for (const Entry& entry : entries_)
        if (!entry.folder && entry.name == name) return &entry;
    return nullptr;
}

std::string ZipArchive::read(const Entry& entry) const {
    File file;
    file.open(path_, File::Read);
    uint8_t local[30];
    file.seek(int64_t(entry.localOffset));
    file.readBlock(local, sizeof(local));
    if (get32(local) != 0x04034b50) invalid(path_, kReadPlace);
    // The data starts after the local header's own name and extra field, whose lengths may differ
    // from those in the central directory.
    file.seek(int64_t(entry.localOffset + 30 + get16(local + 26) + get16(local + 28)));
    std::string packed(size_t(entry.compressedSize), '\0');
    if (!packed.empty()) file.readBlock(packed.data(), packed.size());
    std::string bytes;
    if (entry.method == 0) {
        bytes = std::move(packed);
    } else {
        bytes.assign(size_t(entry.size), '\0');
        z_stream stream{};
        // Negative window bits select raw deflate data, since zip entries carry no zlib header or
        // trailer.
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) invalid(path_, kReadPlace);
        stream.next_in = reinterpret_cast<Bytef*>(packed.data());
        stream.avail_in = uInt(packed.size());
        stream.next_out = reinterpret_cast<Bytef*>(bytes.data());
        stream.avail_out = uInt(bytes.size());
        // The output buffer has exactly the declared size, so one Z_FINISH call must reach the end
        // of the stream; an entry that inflates to more cannot finish and is rejected below.
        const int result = inflate(&stream, Z_FINISH);
        const uint64_t produced = stream.total_out;
        inflateEnd(&stream);
        if (result != Z_STREAM_END || produced != entry.size) invalid(path_, kReadPlace);
    }
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size()));
    // For a stored entry this is the first comparison of its length with the declared size.
    if (bytes.size() != entry.size || crc != entry.crc) {
        const std::string note = toAnsi(path_) + " (" + toUtf8(entry.name) + ": CRC)";
        throw makeException(kReadPlace, "zip file is invalid", note.c_str());
    }
    return bytes;
}

}  // namespace System
