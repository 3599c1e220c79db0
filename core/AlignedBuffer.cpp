/*
 * Manages one aligned block that is reused while requests fit its capacity and replaced when they
 * do not.
 */
#include "core/AlignedBuffer.h"

#include <malloc.h>

#include "core/Exception.h"

namespace System {

AlignedBuffer::~AlignedBuffer() { free(); }

void AlignedBuffer::free() {
    if (pointer) _aligned_free(pointer);
    pointer = nullptr;
    capacity = 0;
    size = 0;
}

// Shrinking keeps the block: after 100, a request for 40 changes only size. A failed allocation
// leaves the buffer empty.
void AlignedBuffer::allocMemory(uint32_t newSize) {
    if (newSize > capacity) {
        free();
        pointer = static_cast<uint8_t*>(_aligned_malloc(newSize, 32));
        if (!pointer) throw makeErrorCodeException("System::AlignedBuffer::allocMemory", ERROR_OUTOFMEMORY);
        capacity = newSize;
    }
    size = newSize;
}

}  // namespace System
