#include "media/VideoDecompressor.h"

#include <cstdlib>

#include "core/Exception.h"

namespace Media {
namespace {
constexpr uint32_t kYUY2 = MAKEFOURCC('Y', 'U', 'Y', '2');
constexpr uint32_t kMadeUp = MAKEFOURCC('Q', 'Z', 'X', 'J');  // no codec writes this

// Every call that reaches a codec's code runs under the fault guard: a faulting codec fails
// its file with the program's exception instead of ending the program.
// ICM_DECOMPRESSEX_BEGIN or ICM_DECOMPRESSEX over the whole picture.
LRESULT sendDecompressEx(HIC codec, UINT message, DWORD flags, BITMAPINFOHEADER* in, void* source,
                         BITMAPINFOHEADER* out, void* target) {
    ICDECOMPRESSEX ex{};
    ex.dwFlags = flags;
    ex.lpbiSrc = in;
    ex.lpSrc = source;
    ex.lpbiDst = out;
    ex.lpDst = target;
    ex.dxSrc = ex.dxDst = int(out->biWidth);
    ex.dySrc = ex.dyDst = int(out->biHeight);
    return ICSendMessage(codec, message, DWORD_PTR(&ex), sizeof ex);
}

template <class F>
auto codecCall(const char* call, const char* place, F&& f) {
    return System::guardCall(call, place, std::forward<F>(f));
}
}  // namespace

bool VideoDecompressor::open(uint32_t handler) {
    close();
    if (format.size() < sizeof(BITMAPINFOHEADER)) return false;
    auto* src = const_cast<BITMAPINFOHEADER*>(&source());
    constexpr const char* place = "Media::VideoDecompressor::open";
    codec_ = codecCall("ICOpen", place, [&] { return ICOpen(ICTYPE_VIDEO, handler, ICMODE_DECOMPRESS); });
    if (!codec_ && src->biCompression)
        codec_ = codecCall("ICOpen", place, [&] { return ICOpen(ICTYPE_VIDEO, src->biCompression, ICMODE_DECOMPRESS); });
    if (!codec_) codec_ = codecCall("ICLocate", place, [&] { return ICLocate(ICTYPE_VIDEO, 0, src, nullptr, ICMODE_DECOMPRESS); });
    return codec_ != nullptr;
}

bool VideoDecompressor::tryOutput(uint32_t compression, uint16_t bits) {
    constexpr const char* place = "Media::VideoDecompressor::beginDecompress";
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
    if (codecCall("ICSendMessage", place, [&] { return ICDecompressQuery(codec_, in, &out); }) != ICERR_OK) return false;
    if (codecCall("ICSendMessage", place, [&] { return ICDecompressBegin(codec_, in, &out); }) == ICERR_OK) {
        begun_ = true;
    } else {
        // Codecs that decode only through the extended messages (with rectangles) start there.
        const LRESULT ex = codecCall("ICSendMessage", place, [&] {
            return sendDecompressEx(codec_, ICM_DECOMPRESSEX_BEGIN, 0, in, nullptr, &out, nullptr);
        });
        if (ex != ICERR_OK) return false;
        begunEx_ = true;
    }
    output = out;
    buffer.allocMemory(out.biSizeImage);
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
    const bool checksOutputs = codecCall("ICSendMessage", "Media::VideoDecompressor::beginDecompress", [&] {
        return ICDecompressQuery(codec_, const_cast<BITMAPINFOHEADER*>(&src), &probe);
    }) != ICERR_OK;
    if (checksOutputs && (src.biWidth & 1) == 0 && tryOutput(kYUY2, 16)) return true;
    if (tryOutput(BI_RGB, 32) || tryOutput(BI_RGB, 24)) return true;
    close();
    return false;
}

void VideoDecompressor::decode(const void* data, uint32_t size, bool notKeyFrame) {
    // The whole format block goes along: codecs may read what follows the header.
    std::vector<uint8_t> input = format;
    auto* in = reinterpret_cast<BITMAPINFOHEADER*>(input.data());
    in->biSizeImage = size;
    const DWORD flags = notKeyFrame ? ICDECOMPRESS_NOTKEYFRAME : 0;
    LRESULT result;
    try {
        result = send(flags, in, data);
    } catch (const std::exception&) {
        faulted_ = true;
        throw;
    }
    if (result != ICERR_OK && result != ICERR_DONTDRAW)
        throw System::makeException("Media::VideoDecompressor::decode", "failed to decompress video frame.");
}

LRESULT VideoDecompressor::send(DWORD flags, BITMAPINFOHEADER* in, const void* data) {
    LRESULT result;
    if (begunEx_) {
        result = codecCall("ICSendMessage", "Media::VideoDecompressor::decodeEx", [&] {
            return sendDecompressEx(codec_, ICM_DECOMPRESSEX, flags, in, const_cast<void*>(data), &output, buffer.pointer);
        });
    } else {
        // The frame goes with the chunk id codecs expect: "00dc" for a delta frame, "00db" for a key frame.
        ICDECOMPRESS frame{};
        frame.dwFlags = flags;
        frame.lpbiInput = in;
        frame.lpInput = const_cast<void*>(data);
        frame.lpbiOutput = &output;
        frame.lpOutput = buffer.pointer;
        frame.ckid = (flags & ICDECOMPRESS_NOTKEYFRAME) ? mmioFOURCC('0', '0', 'd', 'c') : mmioFOURCC('0', '0', 'd', 'b');
        result = codecCall("ICSendMessage", "Media::VideoDecompressor::decode", [&] {
            return ICSendMessage(codec_, ICM_DECOMPRESS, DWORD_PTR(&frame), sizeof frame);
        });
    }
    return result;
}

void VideoDecompressor::close() {
    if (codec_) {
        // Called from destructors too: a fault here is logged (by the exception) and the handle dropped.
        try {
            codecCall("ICSendMessage", "Media::VideoDecompressor::close", [&] {
                if (begun_) ICDecompressEnd(codec_);
                if (begunEx_) ICSendMessage(codec_, ICM_DECOMPRESSEX_END, 0, 0);
                ICClose(codec_);
            });
        } catch (const std::exception&) {
        }
    }
    codec_ = nullptr;
    begun_ = begunEx_ = false;
}

}  // namespace Media
