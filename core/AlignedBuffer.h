#pragma once
// A 32-byte aligned byte block that only grows: image rows, audio rows and other raw data.
#include <cstdint>

namespace System {

class AlignedBuffer {
public:
    AlignedBuffer() = default;
    ~AlignedBuffer();
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;

    // Makes room for size bytes (old contents are lost when the block grows) and sets size.
    void allocMemory(uint32_t size);
    void free();

    uint8_t* pointer = nullptr;
    uint32_t capacity = 0;
    uint32_t size = 0;
};

}  // namespace System
