/*
 * Reads AVI files, both with the classic idx1 index and with OpenDML indexes. AviFileInput::open
 * runs a short-lived FileParse that fills the formats, counts and chunk indexes, then sets up
 * decoding and drops a stream that cannot be decoded while keeping the other. readVideo and
 * readAudio afterwards work from those indexes, each with its own file handle and under the mutex
 * of a shared buffer. Both remember what they served last, so reading in sequence continues a
 * codec's state, while a jump goes back to a key frame or restarts the sound decoder.
 */
#include "plugin/AviFileReader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/Dialog.h"
#include "core/Exception.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/Text.h"
#include "media/AudioBuffer.h"
#include "media/ImageBuffer.h"
#include "plugin/InputAudioBlock.h"
#include "plugin/InputReadBuffer.h"

namespace Plugin {
namespace {

constexpr const char* kOpenPlace = "Plugin::AviFileInput::FileParse::open";

// The message and note of an exception text ("message\n\n[Note]\nnote..."), on one line.
std::wstring shortText(const std::string& text) {
    constexpr std::string_view marker = "\n\n[Note]\n";
    const size_t end = text.find(marker);
    if (end == std::string::npos) return System::fromAnsi(text.substr(0, text.find('\n')));
    const size_t note = end + marker.size();
    // Without a further line break find gives npos, and substr then runs to the end of the text.
    // "Bad size\n\n[Note]\nwidth 1\nmore" becomes "Bad size width 1".
    return System::fromAnsi(text.substr(0, end) + " " + text.substr(note, text.find('\n', note) - note));
}
constexpr uint32_t kNotKeyBit = 0x80000000u;

// Adds a reason to the file's refusal, one line each.
void addRefusal(std::wstring& refusal, const std::wstring& reason) {
    if (reason.empty()) return;
    refusal += (refusal.empty() ? L"" : L"\n") + reason;
}

// A four-character code as text, "0x..." when it holds characters that are not printable.
std::wstring codeText(uint32_t code) {
    std::wstring text;
    for (int i = 0; i < 4; ++i) {
        // The first character sits in the lowest byte. A code of 1 has unprintable bytes and
        // becomes "0x00000001".
        const wchar_t c = wchar_t(uint8_t(code >> (8 * i)));
        if (c < 0x20 || c > 0x7E) return System::formatText(L"0x%08X", unsigned(code));
        text += c;
    }
    return text;
}

// Why video stored without a codec in a form the reader has no pixel format for is not read.
std::wstring unreadVideoText(uint32_t code, int bits) {
    if (code != 0) return System::formatText(L"%s video of %d bits is not read.", codeText(code).c_str(), bits);
    if (bits <= 8) return System::formatText(L"%d-bit palette video is not read (24- and 32-bit uncompressed video is).", bits);
    return System::formatText(L"%d-bit uncompressed video is not read (24 and 32 bits are).", bits);
}

// Folds ASCII case and maps the codes for plain bitmaps to 0, the value of BI_RGB, so a result of
// 0 means uncompressed wherever codes are compared.
uint32_t upper(uint32_t code) {
    uint32_t result = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t c = uint8_t(code >> (8 * i));
        if (c >= 'a' && c <= 'z') c = uint8_t(c - 'a' + 'A');
        result |= uint32_t(c) << (8 * i);
    }
    return result == Media::fourCC("DIB ") || result == Media::fourCC(" BID") ? 0 : result;
}

// "AVI stream header" fields the reader uses (the first 56 bytes of "strh").
struct StreamHeader {
    uint32_t type, handler, flags, priority, initialFrames, scale, rate, start, length, bufferSize, quality,
        sampleSize;
    int16_t frame[4];
};
// The struct is filled straight from file bytes, so its layout must have no padding.
static_assert(sizeof(StreamHeader) == 56);

struct IndexHeader {  // "indx" and "ix##" after the chunk header
    uint16_t longsPerEntry;
    uint8_t subType, type;
    uint32_t entries;
    uint32_t chunkId;
    uint32_t base[3];  // super index: reserved; standard index: 64-bit base offset, reserved
};
static_assert(sizeof(IndexHeader) == 24);

}  // namespace

AviFileReader::AviFileReader()
    : InputPlugin(L"AVI/AVI2 File Reader", makeFileFilter({{L"AviFile (*.avi)", L"*.avi"}}), kInputVideo | kInputAudio) {}

std::shared_ptr<InputFile> AviFileReader::createFile(const std::wstring& path, int) {
    auto file = std::make_shared<AviFileInput>();
    const bool opened = file->open(path);
    // Copied whether or not the file opened: a file whose video opens may still carry the reason
    // its sound was refused.
    refusal = file->refusal;
    return opened ? file : nullptr;
}

bool AviFileInput::isSameFourCC(uint32_t a, uint32_t b) { return upper(a) == upper(b); }

// ---- parse

class AviFileInput::FileParse {
public:
    // Results go straight into the input's fields as they are found. A throw midway leaves them
    // partly filled, and AviFileInput::open then returns false.
    explicit FileParse(AviFileInput& input) : in(input) {}

    void open(const std::wstring& path) {
        riff.open(path);
        if (!riff.getRiffChunk(Media::fourCC("AVI "), riffChunk)) throw System::makeException(kOpenPlace, "AVI chunk not found.");
        if (!riff.findChunk(Media::fourCC("hdrl"), hdrl, riffChunk)) throw System::makeException(kOpenPlace, "hdrl chunk not found.");
        Media::RiffFile::Chunk odml;
        openDml = riff.findChunk(Media::fourCC("odml"), odml, hdrl);
        // A search goes on from where the last one in the same parent ended, which is what lets
        // the loop below advance. The search for "odml" has to be undone first, or stream lists
        // before it would be missed.
        hdrl.rewind();
        // n counts each stream list, including ones that are not read, because chunk ids carry the
        // stream's number.
        for (int n = 0; riff.findChunk(Media::fourCC("strl"), strl, hdrl); ++n) readStreamHeader(n);
        riffChunk.rewind();
        // With no super index in either stream, the chunks are located through "idx1", or by
        // walking "movi" when that is missing too.
        if (superOffsets.empty()) {
            if (!riff.findChunk(Media::fourCC("movi"), movi, riffChunk)) throw System::makeException(kOpenPlace, "movi chunk not found.");
            riffChunk.rewind();
            Media::RiffFile::Chunk idx1;
            if (riff.findChunk(Media::fourCC("idx1"), idx1, riffChunk))
                readIdx1(idx1);
            else
                walkMovi();
        } else {
            // Offsets of all streams share this list; the chunk id inside each index tells which
            // stream its entries belong to.
            for (uint64_t offset : superOffsets) readStandardIndex(offset);
        }
        checkCounts();
    }

    Media::RiffFile riff;

private:
    void readStreamHeader(int n) {
        // Chunk ids such as "01wb" begin with the stream number as two characters. Read as a
        // little-endian number, stream 1 gives 0x3130.
        const uint16_t id = uint16_t('0' | ('0' + n) << 8);
        Media::RiffFile::Chunk chunk;
        strl.rewind();
        if (!riff.findChunk(Media::fourCC("strh"), chunk, strl) || chunk.size < 56) return;
        StreamHeader header;
        riff.read(chunk.start, &header, 56);
        // Rewinding before each search makes the order of the chunks inside the stream list
        // irrelevant.
        strl.rewind();
        if (AviFileInput::isSameFourCC(header.type, Media::fourCC("vids")))
            readVideoFormat(id, header);
        else if (AviFileInput::isSameFourCC(header.type, Media::fourCC("auds")))
            readAudioFormat(id, header);
    }

    // Reads "strf" of the current stream; empty when missing, too long or too short.
    std::vector<uint8_t> readFormat(const char* place, uint32_t minimum) {
        Media::RiffFile::Chunk chunk;
        strl.rewind();
        if (!riff.findChunk(Media::fourCC("strf"), chunk, strl)) return {};
        // The limit keeps a damaged size field from causing a huge allocation.
        if (chunk.size >= 65536) {
            System::Log::error(place, "invalid stream format size.");
            return {};
        }
        // Callers cast the bytes to a header struct, so anything shorter than that struct has to
        // be turned away here.
        if (chunk.size < minimum) return {};
        std::vector<uint8_t> bytes(chunk.size);
        riff.read(chunk.start, bytes.data(), chunk.size);
        return bytes;
    }

    void readVideoFormat(uint16_t id, const StreamHeader& header) {
        auto format = readFormat("Plugin::AviFileInput::FileParse::getVideoStreamHeader", sizeof(BITMAPINFOHEADER));
        if (format.empty() || header.rate == 0 || header.scale == 0) return;
        const auto& bih = *reinterpret_cast<const BITMAPINFOHEADER*>(format.data());
        if (bih.biWidth <= 0 || bih.biHeight == 0) return;
        try {
            // Widened before abs, since the lowest 32-bit height has no positive counterpart in 32
            // bits.
            Media::checkImageSize(uint32_t(bih.biWidth), uint64_t(std::abs(int64_t(bih.biHeight))), kOpenPlace);
        } catch (const System::Exception& e) {
            // A picture past the largest image is refused from the header before anything is
            // allocated: the stream is ignored like a bad format block, the sound stays, and the
            // reason goes with the refusal so the user learns the size.
            addRefusal(in.refusal, shortText(e.what()));
            return;
        }
        // Assigned only after the checks above have passed. A later video stream that passes
        // replaces this one, and index chunks of the earlier stream then no longer match the id.
        videoId = id;
        in.video_.format = std::move(format);
        in.width = bih.biWidth;
        in.height = std::abs(bih.biHeight);
        in.rate = int(header.rate);
        in.scale = int(header.scale);
        in.frameCount = int(std::min<uint32_t>(header.length, INT32_MAX));
        in.codec_ = header.handler;
        // A handler that says uncompressed yields to the format block: handler 0 with compression
        // "MJPG" looks for an MJPG codec.
        if (upper(header.handler) == 0 && upper(bih.biCompression) != 0) in.codec_ = bih.biCompression;
        in.flag |= kInputVideo;
        in.videoIndex.clear();
        readSuperIndex();
    }

    void readAudioFormat(uint16_t id, const StreamHeader& header) {
        auto format = readFormat("Plugin::AviFileInput::FileParse::getAudioStreamHeader", 16);
        if (format.empty() || header.rate == 0 || header.scale == 0) return;
        if (header.sampleSize == 0) {
            // Chunks of a variable size each (one MP3 frame per chunk, say): not read.
            addRefusal(in.refusal, L"the sound stream has no fixed sample size (variable bit rate) and is not read.");
            return;
        }
        in.audio_.setSourceFormat(format.data(), uint32_t(format.size()));
        const WAVEFORMATEX& wave = in.audio_.source();
        // The stream is left out simply because its flag is not set; these values are used as
        // divisors and factors further on.
        if (wave.nSamplesPerSec == 0 || wave.nChannels == 0) return;
        audioId = id;
        in.bitsPerSample = wave.wBitsPerSample;
        in.sampleRate = int(wave.nSamplesPerSec);
        in.channels = wave.nChannels;
        // When rate / scale equals the sampling rate, one stream unit is one sample and the length
        // is exact. Otherwise units are turned into seconds first: 160000 units at 16000 per
        // second are 10 s, or 441000 samples at 44100 Hz.
        if (uint64_t(header.rate) == uint64_t(header.scale) * wave.nSamplesPerSec)
            in.audioSampleCount = header.length;
        else
            in.audioSampleCount = int64_t(double(header.length) / header.rate * header.scale * wave.nSamplesPerSec);
        in.audioRate_ = header.rate;
        in.audioScale_ = header.scale;
        in.audioLength_ = header.length;
        // A missing block size is worked out from the format: 2 channels of 16 bits give 4 bytes.
        // If that is 0 as well, the stream is dropped, because checkCounts and readAudio divide by
        // it.
        in.blockAlign_ = wave.nBlockAlign ? wave.nBlockAlign : uint32_t(wave.nChannels * wave.wBitsPerSample / 8);
        if (in.blockAlign_ == 0) return;
        in.flag |= kInputAudio;
        in.audioIndex.clear();
        in.indexSampleTotal_ = 0;
        readSuperIndex();
    }

    void readSuperIndex() {
        if (!openDml) return;
        Media::RiffFile::Chunk chunk;
        strl.rewind();
        if (!riff.findChunk(Media::fourCC("indx"), chunk, strl) || chunk.size < 24) return;
        IndexHeader header;
        riff.read(chunk.start, &header, 24);
        // The stated count is limited to what the chunk can hold at 16 bytes per entry: 256
        // entries claimed in a chunk of 88 bytes become 4.
        const uint32_t count = std::min<uint32_t>(header.entries, (chunk.size - 24) / 16);
        std::vector<uint64_t> entries(size_t(count) * 2);
        if (count) riff.read(chunk.start + 24, entries.data(), count * 16);
        // Each entry is read as two 64-bit values. The first is the file offset of a standard
        // index; the second, its size and duration, is not needed.
        for (uint32_t k = 0; k < count; ++k) superOffsets.push_back(entries[2 * k]);
    }

    // True when the entry's data lies inside the file.
    bool inFile(uint64_t position, uint32_t size) const { return position + size <= riff.fileSize(); }

    void addVideo(uint64_t position, uint32_t size, bool notKey) {
        // An entry that reaches past the end of the file is left out, as in a truncated recording;
        // checkCounts then lowers the frame count to match.
        if (inFile(position, size)) in.videoIndex.push_back({position, size, notKey});
    }
    void addAudio(uint64_t position, uint32_t size) {
        if (!inFile(position, size)) return;
        // firstByte is the running total of the stream's own bytes, independent of file positions:
        // chunks of 1000 and 500 bytes get 0 and 1000. It ascends, which the binary search in
        // readAudio relies on.
        in.audioIndex.push_back({audioBytes, position, size});
        audioBytes += size;
    }

    // The low 16 bits of a chunk id hold the stream number, so the type characters are ignored
    // here.
    bool isVideo(uint32_t id) const { return (in.flag & kInputVideo) && uint16_t(id) == videoId; }
    bool isAudio(uint32_t id) const { return (in.flag & kInputAudio) && uint16_t(id) == audioId; }

    void readStandardIndex(uint64_t offset) {
        uint32_t chunkHeader[2];
        IndexHeader header;
        // 32 bytes are the 8-byte chunk header and the 24-byte index header; an offset without
        // room for both is skipped.
        if (offset + 32 > riff.fileSize()) return;
        riff.read(offset, chunkHeader, 8);
        riff.read(offset + 8, &header, 24);
        if (chunkHeader[1] < 24) return;
        // Bounded by the chunk's size and by the end of the file, so neither a wrong count nor a
        // cut-off index leads to reading beyond them.
        const uint64_t available = std::min<uint64_t>(chunkHeader[1] - 24, riff.fileSize() - (offset + 32));
        const uint32_t count = uint32_t(std::min<uint64_t>(header.entries, available / 8));
        // Entries hold 32-bit offsets; the 64-bit base lets them reach data beyond 4 GB.
        const uint64_t base = uint64_t(header.base[0]) | uint64_t(header.base[1]) << 32;
        std::vector<uint32_t> entries(size_t(count) * 2);
        if (count) riff.read(offset + 32, entries.data(), count * 8);
        for (uint32_t k = 0; k < count; ++k) {
            const uint64_t position = base + entries[2 * k];
            // The top bit marks a frame that is not a key frame and the rest is the size:
            // 0x80000400 is a dependent frame of 1024 bytes. The position already points at the
            // data, so no chunk header is added, unlike in readIdx1.
            const uint32_t size = entries[2 * k + 1] & ~kNotKeyBit;
            if (isVideo(header.chunkId))
                addVideo(position, size, (entries[2 * k + 1] & kNotKeyBit) != 0);
            else if (isAudio(header.chunkId))
                addAudio(position, size);
        }
    }

    void readIdx1(const Media::RiffFile::Chunk& idx1) {
        // An entry is four 32-bit values: chunk id, flags, offset and size.
        const uint32_t count = idx1.size / 16;
        if (!count) return;
        std::vector<uint32_t> entries(size_t(count) * 4);
        riff.read(idx1.start, entries.data(), count * 16);
        // Offsets below the first chunk of "movi" count from its list type code.
        const uint64_t listType = uint64_t(movi.start) - 4;
        // The first entry decides for the whole index. With movi.start at 2060 and a first offset
        // of 4, the list type is at 2056 and the data at 2056 + 4 + 8 = 2068, just past the first
        // chunk's header.
        const bool relative = entries[2] < movi.start;
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t* e = &entries[size_t(k) * 4];
            const uint64_t position = (relative ? listType + e[2] : uint64_t(e[2])) + 8;
            // Flag 0x10 marks a key frame.
            if (isVideo(e[0]))
                addVideo(position, e[3], (e[1] & 0x10) == 0);
            else if (isAudio(e[0]))
                addAudio(position, e[3]);
        }
    }

    void walkMovi() {
        uint64_t at = movi.start;
        const uint64_t end = std::min<uint64_t>(movi.end(), riff.fileSize());
        // Each round needs 8 bytes for a chunk header.
        while (at + 8 <= end) {
            uint32_t header[2];
            riff.read(at, header, 8);
            // The upper half of the id holds the type characters: "db" for uncompressed frames,
            // "dc" for compressed ones. Nothing here tells which "dc" frames are key frames, so
            // they are all stored as dependent and a jump decodes from the nearest "db" frame or
            // from frame 0.
            const uint32_t type = header[0] >> 16;
            if (isVideo(header[0]) && (type == ('d' | 'b' << 8) || type == ('d' | 'c' << 8)))
                addVideo(at + 8, header[1], type == ('d' | 'c' << 8));
            else if (isAudio(header[0]) && type == ('w' | 'b' << 8))
                addAudio(at + 8, header[1]);
            // Chunks are padded to an even size: one of 5 bytes advances by 8 + 5 + 1 = 14.
            at += 8 + uint64_t(header[1]) + (header[1] & 1);
        }
    }

    void checkCounts() {
        // Keeps frameCount within the index, since readVideo uses a frame number below it as a
        // subscript without another check.
        if ((in.flag & kInputVideo) && in.videoIndex.size() < size_t(in.frameCount)) {
            System::Log::warn(kOpenPlace, "invalid video frame num info.");
            in.frameCount = int(in.videoIndex.size());
        }
        if (in.flag & kInputAudio) {
            // Counted in source blocks, the unit compared with the header's length; for compressed
            // sound that is not the number of samples.
            in.indexSampleTotal_ = audioBytes / in.blockAlign_;
            if (in.indexSampleTotal_ < in.audioLength_) {
                System::Log::warn(kOpenPlace, "invalid audio sample num info.");
                in.audioLength_ = uint32_t(in.indexSampleTotal_);
                // The reported count follows, so nobody asks for samples the file does not hold.
                const double seconds = double(in.audioLength_) * in.audioScale_ / in.audioRate_;
                in.audioSampleCount = std::min<int64_t>(in.audioSampleCount, int64_t(seconds * in.sampleRate));
            }
        }
    }

    AviFileInput& in;
    Media::RiffFile::Chunk riffChunk, hdrl, strl, movi;
    std::vector<uint64_t> superOffsets;
    // 0xFFFF matches no stream number, as ids consist of ASCII characters.
    uint16_t videoId = 0xFFFF, audioId = 0xFFFF;
    bool openDml = false;
    uint64_t audioBytes = 0;
};

// ---- open

AviFileInput::~AviFileInput() {
    video_.close();
    audio_.close();
}

bool AviFileInput::open(const std::wstring& path) {
    try {
        const std::wstring expanded = System::FileName::expanded(path);
        // The path as given is kept for the message readVideo shows when a codec faults.
        path_ = path;
        {
            FileParse parse(*this);
            parse.open(expanded);
        }
        // The frame count is tested first, so no codec is opened for a stream without frames. A
        // failure clears the video flag alone and the sound can still open.
        if ((flag & kInputVideo) && (frameCount <= 0 || !initializeVideoDecoder())) flag &= ~kInputVideo;
        if (flag & kInputAudio) {
            if (audioSampleCount <= 0 || audio_.sourceTag() == 0 || !audio_.openOutput()) {
                addRefusal(refusal, audio_.refusal());
                flag &= ~kInputAudio;
            } else {
                // From here on the reported format is the one decoded to, which for compressed
                // sound differs from the stream's own.
                audioFormatTag = audio_.output.wFormatTag;
                bitsPerSample = audio_.output.wBitsPerSample;
                audioTrackCount = 1;
            }
        }
        if (flag & kInputVideo) {
            videoTrackCount = 1;
            // Separate handles matter because readVideo and readAudio lock different mutexes and
            // can run at the same time.
            videoHandle_ = std::make_unique<Media::RiffFile>();
            videoHandle_->open(expanded);
        }
        if (flag & kInputAudio) {
            audioHandle_ = std::make_unique<Media::RiffFile>();
            audioHandle_->open(expanded);
        }
        return (flag & (kInputVideo | kInputAudio)) != 0;
    } catch (const std::exception&) {
        return false;
    }
}

bool AviFileInput::initializeVideoDecoder() {
    const auto& source = video_.source();
    const uint32_t code = upper(codec_);
    // These forms are taken from the file as they are; anything else needs an installed codec.
    const bool direct = code == 0 || code == Media::fourCC("YUY2") || code == Media::fourCC("PA64") ||
                        code == Media::fourCC("HF64");
    if (direct) {
        BITMAPINFOHEADER& out = video_.output;
        out = {};
        out.biSize = sizeof out;
        out.biWidth = source.biWidth;
        out.biHeight = height;  // top-down rows are turned over as they are read
        out.biPlanes = 1;
        out.biBitCount = source.biBitCount;
        out.biCompression = code == 0 ? BI_RGB : codec_;
        // Rows are padded to 4 bytes: 101 pixels of 24 bits are 303 bytes, stored as 304.
        out.biSizeImage = uint32_t(height) * ((uint32_t(width) * (source.biBitCount / 8) + 3) & ~3u);
    } else if (!video_.open(codec_)) {
        addRefusal(refusal, System::formatText(L"no video codec is installed for the video's format (%s).",
                                               codeText(codec_).c_str()));
        return false;
    } else if (!video_.begin()) {
        addRefusal(refusal, System::formatText(L"no video codec accepted the video's format (%s, %d bits).",
                                               codeText(codec_).c_str(), int(source.biBitCount)));
        return false;
    }
    const BITMAPINFOHEADER& out = video_.output;
    // Both the code and the bit depth have to match. This also turns away direct video, such as a
    // YUY2 header that states another depth.
    const uint32_t outCode = upper(out.biCompression);
    if (outCode == 0 && out.biBitCount == 32) format = 87;
    else if (outCode == 0 && out.biBitCount == 24) format = 88;
    else if (outCode == Media::fourCC("YUY2") && out.biBitCount == 16) format = int(Media::kFormatYUY2);
    else if (outCode == Media::fourCC("PA64") && out.biBitCount == 64) format = 11;
    else if (outCode == Media::fourCC("HF64") && out.biBitCount == 64) format = 10;
    else {
        addRefusal(refusal, unreadVideoText(outCode, out.biBitCount));
        return false;
    }
    return true;
}

// ---- reads

std::shared_ptr<Media::ImageBuffer> AviFileInput::readVideo(int frame) {
    if (!videoHandle_ || frameCount <= 0) return nullptr;
    // Frames outside the range give the first or last picture instead of failing.
    const int b = std::clamp(frame, 0, frameCount - 1);
    // Walks back to a key frame, or stops earlier at the frame after the last one served, whose
    // state the codec still holds. After frame 9, a request for 12 decodes 10 to 12; after a jump
    // it would begin at the key frame before 12. Asking for frame 9 again also goes back to its
    // key frame.
    int c = b;
    while (c > 0 && videoIndex[size_t(c)].notKey && c != lastFrame_ + 1) --c;
    lastFrame_ = b;
    InputReadBuffer& read = InputReadBuffer::instance();
    std::lock_guard lock(read.mutex);
    const BITMAPINFOHEADER& out = video_.output;
    // Tested under the lock, because the flag is set under it: a call that waited here while the
    // codec faulted must not use it.
    if (codecFailed_) return nullptr;
    const bool codec = video_.isOpen();
    // Without a codec the buffer has to hold a whole image even when the chunks are shorter,
    // because the rest is cleared below.
    if (!codec) read.data.allocMemory(std::max<uint32_t>(out.biSizeImage, read.data.size));
    uint32_t filled = 0;  // bytes of the image the chunks supplied
    for (int f = c; f <= b; ++f) {
        const VideoEntry& entry = videoIndex[size_t(f)];
        // An empty chunk repeats the picture before it: the codec is not called and its output
        // buffer stays as it was.
        if (entry.size == 0) continue;
        if (codec) {
            read.data.allocMemory(entry.size);
            videoHandle_->read(entry.position, read.data.pointer, entry.size);
            try {
                video_.decode(read.data.pointer, entry.size, entry.notKey);
            } catch (const System::Exception& e) {
                // An ordinary decoding error goes on to the caller and leaves the codec open; only
                // a caught fault ends it for good.
                if (!video_.faulted()) throw;
                // A codec that faulted is not called again: the file's video fails, once named.
                if (!codecFailed_)
                    Dialog::postError(L"ファイルの読み込みに失敗しました\n%s\n\n%hs",
                                      System::FileName::shownPath(path_).c_str(), e.what());
                codecFailed_ = true;
                video_.close();
                return nullptr;
            }
        } else {
            // A chunk longer than the image is cut, as the buffer is sized for the image.
            const uint32_t size = std::min<uint32_t>(entry.size, out.biSizeImage);
            videoHandle_->read(entry.position, read.data.pointer, size);
            // The largest size counts, since a shorter later chunk overwrites just the front of
            // what is there.
            filled = std::max(filled, size);
        }
    }
    // The conversion reads a whole image: bytes a short chunk does not supply are zero.
    if (!codec) std::memset(read.data.pointer + filled, 0, out.biSizeImage - filled);
    if (!codec && video_.source().biHeight < 0 && (out.biBitCount == 24 || out.biBitCount == 32)) {
        // Top-down RGB rows: the conversion takes the bottom row first.
        const uint32_t row = out.biSizeImage / uint32_t(height);
        std::vector<uint8_t> swap(row);
        // Half the rows are enough, as each step swaps a pair; with an odd height the middle row
        // stays in place.
        for (uint32_t y = 0; y < uint32_t(height) / 2; ++y) {
            uint8_t* a = read.data.pointer + size_t(y) * row;
            uint8_t* b = read.data.pointer + size_t(height - 1 - y) * row;
            std::memcpy(swap.data(), a, row);
            std::memcpy(a, b, row);
            std::memcpy(b, swap.data(), row);
        }
    }
    auto image = Media::ImageBuffer::create(uint32_t(format), uint32_t(width), uint32_t(height));
    image->convertFrom(out, codec ? video_.buffer.pointer : read.data.pointer);
    // A codec's 32-bit output carries no alpha (some write 0 there): the picture is opaque.
    if (codec && format == 87)
        for (uint32_t y = 0; y < image->height; ++y)
            for (uint32_t x = 0; x < image->width; ++x) image->row(y)[4 * x + 3] = 255;
    return image;
}

std::shared_ptr<Media::AudioBlockBuffer> AviFileInput::readAudio(int block) {
    if (!audioHandle_ || block < 0 || audioIndex.empty()) return nullptr;
    InputAudioBlock& buffer = InputAudioBlock::instance();
    std::lock_guard lock(buffer.mutex);
    const WAVEFORMATEX& out = audio_.output;
    buffer.prepare(out.wFormatTag, int(out.nSamplesPerSec), out.wBitsPerSample, out.nChannels);
    uint8_t* target = buffer.data.pointer;
    const uint32_t wanted = buffer.data.size;
    uint32_t filled = 0;
    uint64_t offset = 0;
    uint64_t skip = 0;  // decoded bytes before the block's first sample
    // The next block in sequence begins with sound already decoded but not yet taken, and goes on
    // from nextAudioEntry_. Uncompressed sound takes the other branch each time, since seeking in
    // it needs only arithmetic.
    if (audio_.isOpen() && block == lastBlock_ + 1) {
        filled = audio_.takeDecoded(target, wanted);
    } else {
        // Byte position in the stream of a one-second block: at 48000 units per second of 4 bytes
        // each, block 3 starts at 576000.
        uint64_t position = uint64_t(audioRate_ / audioScale_) * blockAlign_ * uint32_t(block);
        if (audio_.isOpen()) {
            // Compressed sound restarts at the whole source block holding the first sample; the
            // samples before it are decoded and dropped. The samples per block come from about
            // eight seconds of blocks: a block of one byte (constant-rate MP3) decodes to a
            // fraction, and codecs round the size of a short span up to whole frames.
            const WAVEFORMATEX& src = audio_.source();
            // At 16000 bytes per second and one-byte blocks this is 128000 blocks. The clamp keeps
            // it at one block or more and the span within 64 MiB.
            const uint32_t group = uint32_t(std::clamp<uint64_t>(uint64_t(src.nAvgBytesPerSec) * 8 / blockAlign_, 1,
                                                                 (64u << 20) / blockAlign_));
            // Output samples per source block, often not a whole number: 16000 one-byte blocks per
            // second at 44100 Hz give about 2.76.
            const double perBlock = double(audio_.decodedSize(group * blockAlign_) / std::max<uint32_t>(out.nBlockAlign, 1)) / group;
            const uint64_t first = uint64_t(out.nSamplesPerSec) * uint32_t(block);
            if (perBlock > 0) {
                // Rounds down to a whole source block. With 1000 samples per block and a first
                // sample of 44100, decoding starts at block 44, or sample 44000, and skip covers
                // 100 samples, which is 400 bytes at 4 bytes each.
                const uint64_t blocks = uint64_t(double(first) / perBlock);
                position = blocks * blockAlign_;
                skip = (first - std::min<uint64_t>(first, uint64_t(std::llround(double(blocks) * perBlock)))) * out.nBlockAlign;
            }
        }
        // Finds the first entry that starts at or after the position, then steps back one to the
        // entry that may contain it. With entries at 0, 1000 and 2000, position 1500 gives the
        // second entry and offset 500. Position 1000 gives the first entry and offset 1000, which
        // the loop below passes over.
        auto it = std::lower_bound(audioIndex.begin(), audioIndex.end(), position,
                                   [](const AudioEntry& e, uint64_t p) { return e.firstByte < p; });
        nextAudioEntry_ = it == audioIndex.begin() ? 0 : size_t(it - audioIndex.begin()) - 1;
        offset = position - std::min(position, audioIndex[nextAudioEntry_].firstByte);
        // Sound decoded for the old position must not run into the new block.
        if (audio_.isOpen()) audio_.reset();
    }
    lastBlock_ = block;
    std::vector<uint8_t> piece;
    while (filled < wanted && nextAudioEntry_ < audioIndex.size()) {
        const AudioEntry& entry = audioIndex[nextAudioEntry_++];
        if (offset >= entry.size) {
            offset -= entry.size;  // a position past this entry: on to the next
            continue;
        }
        const uint32_t rest = uint32_t(entry.size - offset);
        // Copies no more than the block still needs. The rest of the chunk can be left, as the
        // next call seeks again.
        if (!audio_.isOpen()) {
            const uint32_t n = std::min(wanted - filled, rest);
            audioHandle_->read(entry.position + offset, target + filled, n);
            filled += n;
        } else {
            // The decoder gets the whole remainder of the chunk. Output beyond this block stays
            // with it and is taken first when the next block in sequence is read.
            piece.resize(rest);
            audioHandle_->read(entry.position + offset, piece.data(), rest);
            audio_.insertSourceData(piece.data(), rest);
            audio_.decode();
            // The start of the target serves as scratch space for the dropped bytes and is
            // overwritten afterwards. When the decoder runs out, the rest of the skip waits for
            // the next chunk.
            while (skip > 0) {
                const uint32_t n = audio_.takeDecoded(target, uint32_t(std::min<uint64_t>(skip, wanted)));
                if (n == 0) break;
                skip -= n;
            }
            if (skip == 0) filled += audio_.takeDecoded(target + filled, wanted - filled);
        }
        // The offset applies to the first entry read; those after it are read from their
        // beginning.
        offset = 0;
    }
    return buffer.makeBlock();
}

}  // namespace Plugin
