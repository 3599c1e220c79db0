#pragma once
// The program-wide frame read buffer: a DIB header and a byte block that only grows, shared by
// the frame reads of the built-in readers and the input plug-ins and serialised by its mutex.
#include <windows.h>

#include <mutex>

#include "core/AlignedBuffer.h"

namespace Plugin {

class InputReadBuffer {
public:
    static InputReadBuffer& instance() {
        static InputReadBuffer buffer;
        return buffer;
    }

    std::mutex mutex;
    BITMAPINFOHEADER header{};
    System::AlignedBuffer data;

private:
    InputReadBuffer() = default;
};

}  // namespace Plugin
