/*
 * Walks a RIFF file as nested byte ranges. After open has noted the file size, getRiffChunk yields
 * the outermost range, and findChunk moves a parent's cursor forward and yields child ranges that
 * can be parents in turn. Rewind a parent to search it again from its start.
 */
#include "media/RiffFile.h"

#include <algorithm>

#include "core/Exception.h"

namespace Media {

void RiffFile::open(const std::wstring& path) {
    file_.open(path, System::File::Read);
    LARGE_INTEGER size{};
    GetFileSizeEx(file_.handle(), &size);
    fileSize_ = uint64_t(size.QuadPart);
}

void RiffFile::read(uint64_t position, void* buffer, uint32_t size) {
    if (position + size > fileSize_)
        throw System::makeException("System::File::readBlock", "read past the end of the file.");
    file_.seek(int64_t(position));
    file_.readBlock(buffer, size);
}

bool RiffFile::getRiffChunk(uint32_t form, Chunk& chunk) {
    uint32_t header[3] = {};
    if (fileSize_ < 12) throw System::makeException("Media::RiffFile::getRiffChunk", "invalid RIFF file.");
    read(0, header, 12);
    if (header[0] != fourCC("RIFF")) throw System::makeException("Media::RiffFile::getRiffChunk", "invalid RIFF file.");
    // Another form type is an ordinary answer, not an error, and leaves chunk unchanged.
    if (header[2] != form) return false;
    // A form size past the file covers what the file holds.
    const uint64_t limit = std::min<uint64_t>(fileSize_, 0xFFFFFFFFull);
    // The stored size counts the 4-byte form type, which the 12-byte header already covers: 1000
    // leaves 996 bytes from offset 12.
    const uint32_t size = header[1] < 4 ? 0 : header[1] - 4;
    chunk.start = 12;
    chunk.size = uint32_t(std::min<uint64_t>(size, limit - 12));
    chunk.cursor = 12;
    return true;
}

bool RiffFile::findChunk(uint32_t code, Chunk& chunk, Chunk& parent) {
    const uint64_t end = std::min<uint64_t>(uint64_t(parent.start) + parent.size, fileSize_);
    while (parent.cursor >= parent.start && uint64_t(parent.cursor) + 8 <= end) {
        const uint64_t at = parent.cursor;
        uint32_t header[2];
        read(at, header, 8);
        uint64_t next = at + 8 + header[1];
        // Chunks start at even offsets: 5 bytes of data after a header at 12 end at 25, so the
        // next starts at 26.
        if (next & 1) ++next;
        if (next > 0xFFFFFFFFull) next = 0xFFFFFFFFull;  // ends the search: past every parent
        // Moved before the code is compared, so the next call goes on after a match.
        parent.cursor = uint32_t(next);
        // The chunk as far as its parent holds it.
        const uint32_t size = uint32_t(std::min<uint64_t>(header[1], end - (at + 8)));
        if (header[0] == code) {
            chunk = {uint32_t(at + 8), size, uint32_t(at + 8)};
            return true;
        }
        // A LIST of another type is skipped whole; its children are not searched.
        if (header[0] == fourCC("LIST")) {
            if (size < 4) return false;  // a list without its type: nothing after it can be trusted
            uint32_t type = 0;
            read(at + 8, &type, 4);
            if (type == code) {
                chunk = {uint32_t(at + 12), size - 4, uint32_t(at + 12)};
                return true;
            }
        }
    }
    return false;
}

}  // namespace Media
