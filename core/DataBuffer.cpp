/*
 * Grows the buffer when a request exceeds its capacity, otherwise reuses the block.
 */
#include "core/DataBuffer.h"

#include <windows.h>

#include <new>

#include "core/Exception.h"

namespace System {

void DataBuffer::allocMemory(uint32_t size) {
    if (capacity_ < size) {
        // Cleared before allocating, so a failed allocation leaves an empty buffer.
        delete[] data_;
        data_ = nullptr;
        size_ = capacity_ = 0;
        data_ = new (std::nothrow) uint8_t[size];
        if (!data_) throw makeErrorCodeException("System::DataBuffer::allocMemory", ERROR_OUTOFMEMORY);
        capacity_ = size;
    }
    size_ = size;
}

}  // namespace System
