#include "media/VideoDecompressor.h"

#include <cstdlib>

#include "core/Exception.h"

namespace Media {
namespace {
constexpr uint32_t kYUY2 = MAKEFOURCC('Y', 'U', 'Y', '2');
constexpr uint32_t kMadeUp = MAKEFOURCC('Q', 'Z', 'X', 'J');  // no codec writes this
}  // namespace

bool VideoDecompressor::open(uint32_t handler) {
    close();
    if (format.size() < sizeof(BITMAPINFOHEADER)) return false;
    auto* src = const_cast<BITMAPINFOHEADER*>(&source());
    codec_ = ICOpen(ICTYPE_VIDEO, handler, ICMODE_DECOMPRESS);
    if (!codec_ && src->biCompression) codec_ = ICOpen(ICTYPE_VIDEO, src->biCompression, ICMODE_DECOMPRESS);
    if (!codec_) codec_ = ICLocate(ICTYPE_VIDEO, 0, src, nullptr, ICMODE_DECOMPRESS);
    return codec_ != nullptr;
}

bool VideoDecompressor::tryOutput(uint32_t compression, uint16_t bits) {
    const BITMAPINFOHEADER& src = source();
    BITMAPINFOHEADER out{};
    out.biSize = sizeof out;
    out.biWidth = src.biWidth;
    out.biHeight = std::abs(src.biHeight);
    out.biPlanes = 1;
    out.biBitCount = bits;
    out.biCompression = compression;
    out.biSizeImage = uint32_t(out.biHeight) * ((uint32_t(out.biWidth) * (bits / 8) + 3) & ~3u);
    auto* in = const_cast<BITMAPINFOHEADER*>(&src);
    if (ICDecompressQuery(codec_, in, &out) != ICERR_OK) return false;
    if (ICDecompressBegin(codec_, in, &out) != ICERR_OK) return false;
    output = out;
    buffer.allocMemory(out.biSizeImage);
    begun_ = true;
    return true;
}

bool VideoDecompressor::begin() {
    if (!codec_) return false;
    const BITMAPINFOHEADER& src = source();
    if (src.biWidth <= 0 || src.biHeight == 0 || src.biWidth > 16384 || std::abs(src.biHeight) > 16384) return false;
    // A codec that accepts an output code nobody writes checks no outputs: its YUY2 "yes" means nothing.
    BITMAPINFOHEADER probe{};
    probe.biSize = sizeof probe;
    probe.biWidth = src.biWidth;
    probe.biHeight = std::abs(src.biHeight);
    probe.biPlanes = 1;
    probe.biBitCount = 16;
    probe.biCompression = kMadeUp;
    probe.biSizeImage = uint32_t(probe.biHeight) * uint32_t(probe.biWidth) * 2;
    const bool checksOutputs =
        ICDecompressQuery(codec_, const_cast<BITMAPINFOHEADER*>(&src), &probe) != ICERR_OK;
    if (checksOutputs && (src.biWidth & 1) == 0 && tryOutput(kYUY2, 16)) return true;
    if (tryOutput(BI_RGB, 32) || tryOutput(BI_RGB, 24)) return true;
    close();
    return false;
}

void VideoDecompressor::decode(const void* data, uint32_t size, bool notKeyFrame) {
    // The whole format block goes along: codecs may read what follows the header.
    std::vector<uint8_t> input = format;
    reinterpret_cast<BITMAPINFOHEADER*>(input.data())->biSizeImage = size;
    DWORD result = ICDecompress(codec_, notKeyFrame ? ICDECOMPRESS_NOTKEYFRAME : 0,
                                reinterpret_cast<BITMAPINFOHEADER*>(input.data()), const_cast<void*>(data),
                                &output, buffer.pointer);
    if (result != ICERR_OK && result != ICERR_DONTDRAW)
        throw System::makeException("Media::VideoDecompressor::decode", "failed to decompress video frame.");
}

void VideoDecompressor::close() {
    if (codec_) {
        if (begun_) ICDecompressEnd(codec_);
        ICClose(codec_);
    }
    codec_ = nullptr;
    begun_ = false;
}

}  // namespace Media
