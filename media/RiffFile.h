#pragma once
// Chunk navigation in a RIFF file (AVI and WAVE): the form chunk, then chunks and LIST groups
// found by code inside a parent chunk. Chunk records are clipped to their parent and to the file,
// so sizes that lie end the search instead of leading reads past the data.
#include <cstdint>
#include <string>

#include "core/File.h"

namespace Media {

constexpr uint32_t fourCC(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
           uint32_t(uint8_t(code[3])) << 24;
}

class RiffFile {
public:
    struct Chunk {
        uint32_t start = 0;
        uint32_t size = 0;
        uint32_t cursor = 0;
        uint32_t end() const { return start + size; }
        void rewind() { cursor = start; }
    };

    void open(const std::wstring& path);
    // The form chunk when the file's form type is `form`; throws when the file is no RIFF.
    bool getRiffChunk(uint32_t form, Chunk& chunk);
    // The next chunk (or LIST of that type) called `code` from the parent's cursor on.
    bool findChunk(uint32_t code, Chunk& chunk, Chunk& parent);
    // Reads size bytes at a file position; throws when the file is shorter.
    void read(uint64_t position, void* buffer, uint32_t size);
    uint64_t fileSize() const { return fileSize_; }
    System::File& file() { return file_; }

private:
    System::File file_;
    uint64_t fileSize_ = 0;
};

}  // namespace Media
