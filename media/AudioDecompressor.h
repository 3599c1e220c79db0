#pragma once
// Compressed audio decoded through the Audio Compression Manager into 16-bit PCM of the same
// channels and rate: one stream per file, fed with source bytes and drained of decoded bytes.
// The installed drivers are enumerated once per run into a table by format tag.
#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <msacm.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/AlignedBuffer.h"

namespace Media {

class AudioDecompressor {
public:
    AudioDecompressor() = default;
    ~AudioDecompressor() { close(); }
    AudioDecompressor(const AudioDecompressor&) = delete;
    AudioDecompressor& operator=(const AudioDecompressor&) = delete;

    // The source format (the "fmt " / "strf" bytes). Formats 1 and 3 need no stream: the
    // output format is the source's.
    void setSourceFormat(const uint8_t* bytes, uint32_t size);
    // Opens the conversion to 16-bit PCM; false when no driver converts the source.
    bool initialize();
    // Sets the output format: the source's for integer PCM and float (also when wrapped in an
    // extensible header), else that of an ACM stream. False unless the output is 16- or 24-bit
    // PCM or 32-bit float of one or two channels.
    bool openOutput();
    // The source's format tag, the sub-format's for an extensible header.
    int sourceTag() const;
    // Appends source bytes; throws when they do not fit the source buffer.
    void insertSourceData(const void* bytes, uint32_t size);
    // Converts the source bytes gathered so far; what is left of a partial block stays.
    void decode();
    // Copies up to size decoded bytes out; returns the count copied.
    uint32_t takeDecoded(uint8_t* out, uint32_t size);
    // The bytes a source of the given size decodes to (an open stream's estimate).
    uint32_t decodedSize(uint32_t sourceBytes) const;
    // Drops source and decoded bytes not handed out (a seek).
    void reset();
    void close();

    bool isOpen() const { return stream_ != nullptr; }
    // Why the last initialize or openOutput refused the sound, for the open's message.
    const std::wstring& refusal() const { return refusal_; }
    uint32_t sourceCapacity() const { return sourceCapacity_; }
    const WAVEFORMATEX& source() const { return *reinterpret_cast<const WAVEFORMATEX*>(format_.data()); }
    WAVEFORMATEX output{};

private:
    std::vector<uint8_t> format_ = std::vector<uint8_t>(sizeof(WAVEFORMATEX));
    HACMDRIVER driver_ = nullptr;
    HACMSTREAM stream_ = nullptr;
    System::AlignedBuffer sourceBuffer_, decodedBuffer_;
    uint32_t sourceCapacity_ = 0, sourceFill_ = 0;
    uint32_t decodedStart_ = 0, decodedFill_ = 0;
    bool start_ = true;
    std::wstring refusal_;
};

}  // namespace Media
