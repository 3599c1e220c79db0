#pragma once
// A grow-only heap buffer that a reader reuses from call to call (compressed frames, audio
// blocks, stream headers). Growing does not keep the old bytes.
#include <cstdint>

namespace System {

class DataBuffer {
public:
    DataBuffer() = default;
    ~DataBuffer() { delete[] data_; }
    DataBuffer(const DataBuffer&) = delete;
    DataBuffer& operator=(const DataBuffer&) = delete;

    // Makes the buffer hold at least size bytes and sets its size to size.
    void allocMemory(uint32_t size);

    uint32_t size() const { return size_; }
    uint32_t capacity() const { return capacity_; }
    uint8_t* data() const { return data_; }

private:
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
    uint8_t* data_ = nullptr;
};

}  // namespace System
