#pragma once
// Compressed video decoded through an installed Video for Windows codec: the stream's format
// block, the output DIB header the codec agreed to, and the buffer it decodes into.
#include <windows.h>
#include <vfw.h>

#include <cstdint>
#include <vector>

#include "core/AlignedBuffer.h"

namespace Media {

class VideoDecompressor {
public:
    VideoDecompressor() = default;
    ~VideoDecompressor() { close(); }
    VideoDecompressor(const VideoDecompressor&) = delete;
    VideoDecompressor& operator=(const VideoDecompressor&) = delete;

    // The stream's format block ("strf"): a BITMAPINFOHEADER and what follows it.
    std::vector<uint8_t> format;
    const BITMAPINFOHEADER& source() const { return *reinterpret_cast<const BITMAPINFOHEADER*>(format.data()); }

    // Finds a codec for the handler code, then for the format's compression, then any that
    // takes the format; false when none does.
    bool open(uint32_t handler);
    // Starts decoding into the first output the codec takes: YUY2, then 32-bit, then 24-bit RGB;
    // a codec that refuses the plain start is started through the extended messages.
    bool begin();
    // Decodes one chunk into the output buffer. Codec faults here and in open and begin throw
    // the program's exception naming the call.
    void decode(const void* data, uint32_t size, bool notKeyFrame);
    void close();

    bool isOpen() const { return codec_ != nullptr; }
    // The codec faulted inside a decode: the program's guard caught it.
    bool faulted() const { return faulted_; }
    BITMAPINFOHEADER output{};
    System::AlignedBuffer buffer;

private:
    static BITMAPINFOHEADER makeOutput(const BITMAPINFOHEADER& src, uint32_t compression, uint16_t bits);
    bool start(BITMAPINFOHEADER& out);
    void end();
    bool tryOutput(uint32_t compression, uint16_t bits);
    LRESULT send(DWORD flags, BITMAPINFOHEADER* in, const void* data, BITMAPINFOHEADER* out, void* target);
    void decodeThroughNative();
    void widen();
    bool faulted_ = false;
    HIC codec_ = nullptr;
    bool begun_ = false;
    bool begunEx_ = false;  // started through the extended (rectangle) messages
    // Decoding into the codec's 16-bit picture (RGB 5-5-5), widened into the 24-bit output.
    bool widen_ = false;
    BITMAPINFOHEADER native_{};
    System::AlignedBuffer nativeBuffer_;
};

}  // namespace Media
