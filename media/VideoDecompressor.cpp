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

BITMAPINFOHEADER VideoDecompressor::makeOutput(const BITMAPINFOHEADER& src, uint32_t compression, uint16_t bits) {
    BITMAPINFOHEADER out{};
    out.biSize = sizeof out;
    out.biWidth = src.biWidth;
    out.biHeight = std::abs(src.biHeight);
    out.biPlanes = 1;
    out.biBitCount = bits;
    out.biCompression = compression;
    out.biSizeImage = uint32_t(out.biHeight) * ((uint32_t(out.biWidth) * (bits / 8) + 3) & ~3u);
    return out;
}

// Starts decompression into out: the plain messages, or the extended ones for codecs that
// decode only with rectangles.
bool VideoDecompressor::start(BITMAPINFOHEADER& out) {
    constexpr const char* place = "Media::VideoDecompressor::beginDecompress";
    auto* in = const_cast<BITMAPINFOHEADER*>(&source());
    if (codecCall("ICSendMessage", place, [&] { return ICDecompressQuery(codec_, in, &out); }) != ICERR_OK) return false;
    if (codecCall("ICSendMessage", place, [&] { return ICDecompressBegin(codec_, in, &out); }) == ICERR_OK) {
        begun_ = true;
        return true;
    }
    const LRESULT ex = codecCall("ICSendMessage", place, [&] {
        return sendDecompressEx(codec_, ICM_DECOMPRESSEX_BEGIN, 0, in, nullptr, &out, nullptr);
    });
    begunEx_ = ex == ICERR_OK;
    return begunEx_;
}

void VideoDecompressor::end() {
    codecCall("ICSendMessage", "Media::VideoDecompressor::close", [&] {
        if (begun_) ICDecompressEnd(codec_);
        if (begunEx_) ICSendMessage(codec_, ICM_DECOMPRESSEX_END, 0, 0);
    });
    begun_ = begunEx_ = false;
}

bool VideoDecompressor::tryOutput(uint32_t compression, uint16_t bits) {
    BITMAPINFOHEADER out = makeOutput(source(), compression, bits);
    if (!start(out)) return false;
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
    if (tryOutput(BI_RGB, 32)) return true;
    if (tryOutput(BI_RGB, 24)) {
        if (src.biBitCount == 16) decodeThroughNative();
        return isOpen();
    }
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
        result = widen_ ? send(flags, in, data, &native_, nativeBuffer_.pointer)
                        : send(flags, in, data, &output, buffer.pointer);
    } catch (const std::exception&) {
        faulted_ = true;
        throw;
    }
    if (result != ICERR_OK && result != ICERR_DONTDRAW)
        throw System::makeException("Media::VideoDecompressor::decode", "failed to decompress video frame.");
    if (widen_) widen();
}

// A 16-bit picture goes to the 24-bit output through the codec's own 16-bit picture (RGB 5-5-5),
// decoded onto a picture kept here and widened, whenever the codec writes that picture. Codecs'
// own 24-bit rows of it cannot be trusted (Video 1 on some systems): red and blue come
// exchanged, non-key frames do not build on the picture shown, and where the 16-bit rows end in
// padding (odd widths) the conversion writes past its own buffer, so no frame may be decoded
// there even to compare. A codec that does not write the 16-bit picture keeps the 24-bit output.
void VideoDecompressor::decodeThroughNative() {
    BITMAPINFOHEADER native = makeOutput(source(), BI_RGB, 16);
    end();
    if (start(native)) {
        native_ = native;
        nativeBuffer_.allocMemory(native.biSizeImage);
        widen_ = true;
    } else if (!start(output)) {
        close();
    }
}

// RGB 5-5-5 rows into the 24-bit output, each 5-bit value spread over 8 bits.
void VideoDecompressor::widen() {
    const uint32_t w = uint32_t(output.biWidth), h = uint32_t(output.biHeight);
    const uint32_t nativeRow = native_.biSizeImage / h, row = output.biSizeImage / h;
    for (uint32_t y = 0; y < h; ++y) {
        const auto* p = reinterpret_cast<const uint16_t*>(nativeBuffer_.pointer + size_t(y) * nativeRow);
        uint8_t* q = buffer.pointer + size_t(y) * row;
        for (uint32_t x = 0; x < w; ++x, q += 3) {
            const uint32_t r = (p[x] >> 10) & 31, g = (p[x] >> 5) & 31, b = p[x] & 31;
            q[0] = uint8_t(b << 3 | b >> 2);
            q[1] = uint8_t(g << 3 | g >> 2);
            q[2] = uint8_t(r << 3 | r >> 2);
        }
    }
}

LRESULT VideoDecompressor::send(DWORD flags, BITMAPINFOHEADER* in, const void* data, BITMAPINFOHEADER* out,
                                void* target) {
    LRESULT result;
    if (begunEx_) {
        result = codecCall("ICSendMessage", "Media::VideoDecompressor::decodeEx", [&] {
            return sendDecompressEx(codec_, ICM_DECOMPRESSEX, flags, in, const_cast<void*>(data), out, target);
        });
    } else {
        // The frame goes with the chunk id codecs expect: "00dc" for a delta frame, "00db" for a key frame.
        ICDECOMPRESS frame{};
        frame.dwFlags = flags;
        frame.lpbiInput = in;
        frame.lpInput = const_cast<void*>(data);
        frame.lpbiOutput = out;
        frame.lpOutput = target;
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
    widen_ = false;
    nativeBuffer_.free();
}

}  // namespace Media
