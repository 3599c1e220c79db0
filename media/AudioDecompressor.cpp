#include "media/AudioDecompressor.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

#include "core/Exception.h"
#include "core/Log.h"
#include "core/Text.h"

namespace Media {
namespace {

// Per format tag, the drivers that convert it by their priority (1 first).
using DriverTable = std::unordered_map<uint32_t, std::map<uint32_t, HACMDRIVERID>>;

// Every call that reaches a codec's code runs under the fault guard: a faulting codec fails
// its file with the program's exception instead of ending the program.
template <class F>
auto codecCall(const char* call, const char* place, F&& f) {
    return System::guardCall(call, place, std::forward<F>(f));
}

BOOL CALLBACK collectFormatTag(HACMDRIVERID id, LPACMFORMATTAGDETAILSW details, DWORD_PTR table, DWORD) {
    // PCM and float are read without a codec: a driver offering them is never asked for them.
    if (details->dwFormatTag == WAVE_FORMAT_PCM || details->dwFormatTag == WAVE_FORMAT_IEEE_FLOAT) return TRUE;
    DWORD priority = 0;
    if (acmMetrics(reinterpret_cast<HACMOBJ>(id), ACM_METRIC_DRIVER_PRIORITY, &priority) != 0) return TRUE;
    (*reinterpret_cast<DriverTable*>(table))[details->dwFormatTag][priority] = id;
    return TRUE;
}

BOOL CALLBACK collectDriver(HACMDRIVERID id, DWORD_PTR table, DWORD support) {
    // Only codecs turn a compressed format into PCM; converters and filters stay out.
    if (!(support & ACMDRIVERDETAILS_SUPPORTF_CODEC)) return TRUE;
    // A driver that faults while it is asked is left out of the table; the others still count.
    try {
        codecCall("acmDriverOpen", "Media::AudioDecompressor::enumDriverCallback", [&] {
            HACMDRIVER driver = nullptr;
            if (acmDriverOpen(&driver, id, 0) != 0) return;
            ACMFORMATTAGDETAILSW details{};
            details.cbStruct = sizeof details;
            acmFormatTagEnumW(driver, &details, collectFormatTag, table, 0);
            acmDriverClose(driver, 0);
        });
    } catch (const std::exception&) {
    }
    return TRUE;
}

// Filled once, whichever thread comes first; a codec installed later is seen after a restart.
const DriverTable& driverTable() {
    static DriverTable table(8);
    static std::once_flag once;
    std::call_once(once, [] {
        table.max_load_factor(1.0f);
        acmDriverEnum(collectDriver, DWORD_PTR(&table), 0);
    });
    return table;
}

}  // namespace

void AudioDecompressor::setSourceFormat(const uint8_t* bytes, uint32_t size) {
    format_.assign(std::max<size_t>(size, sizeof(WAVEFORMATEX)), 0);
    std::memcpy(format_.data(), bytes, size);
    auto* wave = reinterpret_cast<WAVEFORMATEX*>(format_.data());
    if (size < sizeof(WAVEFORMATEX)) wave->cbSize = 0;
    // cbSize may not claim more extra bytes than the block holds.
    wave->cbSize = WORD(std::min<uint32_t>(wave->cbSize, uint32_t(format_.size() - sizeof(WAVEFORMATEX))));
    output = *wave;
    output.cbSize = 0;
}

bool AudioDecompressor::initialize() {
    close();
    const WAVEFORMATEX& src = source();
    refusal_.clear();
    // Codecs divide by the block size and the byte rate (the MP3 codec faults on a rate of 0).
    if (src.nChannels == 0 || src.nSamplesPerSec == 0 || src.nBlockAlign == 0 || src.nAvgBytesPerSec == 0) {
        refusal_ = System::formatText(L"the sound's format (tag 0x%04X) gives no channels, rate or block size.",
                                      unsigned(src.wFormatTag));
        return false;
    }
    WAVEFORMATEX pcm{};
    pcm.wFormatTag = WAVE_FORMAT_PCM;
    pcm.nChannels = src.nChannels;
    pcm.nSamplesPerSec = src.nSamplesPerSec;
    pcm.wBitsPerSample = 16;
    pcm.nBlockAlign = WORD(pcm.nChannels * 2);
    pcm.nAvgBytesPerSec = pcm.nSamplesPerSec * pcm.nBlockAlign;
    auto* wave = const_cast<WAVEFORMATEX*>(&src);
    const auto& table = driverTable();
    constexpr const char* place = "Media::AudioDecompressor::openStream";
    const auto it = table.find(src.wFormatTag);
    if (it == table.end()) {
        refusal_ = System::formatText(L"no audio codec is installed for the sound's format (tag 0x%04X).",
                                      unsigned(src.wFormatTag));
        return false;
    }
    for (const auto& [priority, id] : it->second) {
        // A driver that refuses or faults (the fault is logged) gives way to the next one.
        try {
            if (codecCall("acmDriverOpen", place, [&] { return acmDriverOpen(&driver_, id, 0); }) != 0) {
                driver_ = nullptr;
                continue;
            }
            if (codecCall("acmStreamOpen", place, [&] {
                    return acmStreamOpen(&stream_, driver_, wave, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME);
                }) == 0)
                break;
            stream_ = nullptr;
        } catch (const std::exception&) {
            stream_ = nullptr;
        }
        close();
    }
    // No driver of the table converts it: no other driver is tried.
    if (!stream_) {
        refusal_ = System::formatText(L"no audio codec accepted the sound's format (tag 0x%04X, %u channels, %u Hz).",
                                      unsigned(src.wFormatTag), unsigned(src.nChannels), unsigned(src.nSamplesPerSec));
        return false;
    }
    output = pcm;
    // Room for two seconds of the decoded sound's bytes (compressed chunks of AVI files can be
    // long), and for what they decode to.
    sourceCapacity_ = pcm.nAvgBytesPerSec * 2;
    sourceBuffer_.allocMemory(sourceCapacity_);
    DWORD decoded = 0;
    if (codecCall("acmStreamSize", place, [&] {
            return acmStreamSize(stream_, sourceCapacity_, &decoded, ACM_STREAMSIZEF_SOURCE);
        }) != 0 || decoded == 0)
        decoded = pcm.nAvgBytesPerSec * 4;
    decodedBuffer_.allocMemory(decoded + pcm.nBlockAlign);
    reset();
    return true;
}

int AudioDecompressor::sourceTag() const {
    const WAVEFORMATEX& src = source();
    if (src.wFormatTag != WAVE_FORMAT_EXTENSIBLE || src.cbSize < 22) return src.wFormatTag;
    // The sub-format GUID {tag-0000-0010-8000-00aa00389b71} names the tag in its first field.
    const uint8_t* guid = format_.data() + sizeof(WAVEFORMATEX) + 6;
    static const uint8_t kBase[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
    if (guid[2] != 0 || guid[3] != 0 || std::memcmp(guid + 4, kBase, 12) != 0) return src.wFormatTag;
    return guid[0] | guid[1] << 8;
}

bool AudioDecompressor::openOutput() {
    refusal_.clear();
    const WAVEFORMATEX& src = source();
    const int tag = sourceTag();
    if (tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_IEEE_FLOAT) {
        output = src;
        output.wFormatTag = WORD(tag);
        output.cbSize = 0;
        output.nBlockAlign = WORD(output.nChannels * output.wBitsPerSample / 8);
        output.nAvgBytesPerSec = output.nSamplesPerSec * output.nBlockAlign;
    } else if (!initialize()) {
        return false;
    }
    const bool pcm = output.wFormatTag == WAVE_FORMAT_PCM && (output.wBitsPerSample == 16 || output.wBitsPerSample == 24);
    const bool real = output.wFormatTag == WAVE_FORMAT_IEEE_FLOAT && output.wBitsPerSample == 32;
    if (!pcm && !real) {
        refusal_ = System::formatText(output.wFormatTag == WAVE_FORMAT_PCM ? L"%u-bit integer sound is not read (16 and 24 bits are)."
                                                                           : L"%u-bit float sound is not read (32 bits is).",
                                      unsigned(output.wBitsPerSample));
        return false;
    }
    if (output.nChannels != 1 && output.nChannels != 2) {
        refusal_ = System::formatText(L"the sound has %u channels: only mono and stereo sound is read.",
                                      unsigned(output.nChannels));
        return false;
    }
    return output.nSamplesPerSec > 0;
}

void AudioDecompressor::insertSourceData(const void* bytes, uint32_t size) {
    if (uint64_t(sourceFill_) + size > sourceCapacity_)
        throw System::makeException("Media::AudioDecompressor::insertSourceData", "not enough source buffer.");
    std::memcpy(sourceBuffer_.pointer + sourceFill_, bytes, size);
    sourceFill_ += size;
}

void AudioDecompressor::decode() {
    if (!stream_ || sourceFill_ == 0) return;
    // Decoded bytes still waiting move to the front so the new ones follow them.
    if (decodedStart_) {
        std::memmove(decodedBuffer_.pointer, decodedBuffer_.pointer + decodedStart_, decodedFill_ - decodedStart_);
        decodedFill_ -= decodedStart_;
        decodedStart_ = 0;
    }
    ACMSTREAMHEADER header{};
    header.cbStruct = sizeof header;
    header.pbSrc = sourceBuffer_.pointer;
    header.cbSrcLength = sourceFill_;
    header.pbDst = decodedBuffer_.pointer + decodedFill_;
    header.cbDstLength = decodedBuffer_.capacity - decodedFill_;
    constexpr const char* place = "Media::AudioDecompressor::decode";
    if (codecCall("acmStreamPrepareHeader", place, [&] { return acmStreamPrepareHeader(stream_, &header, 0); }) != 0)
        throw System::makeException(place, "failed to prepare the audio stream.");
    const DWORD flags = ACM_STREAMCONVERTF_BLOCKALIGN | (start_ ? ACM_STREAMCONVERTF_START : 0);
    MMRESULT result;
    try {
        result = codecCall("acmStreamConvert", place, [&] { return acmStreamConvert(stream_, &header, flags); });
    } catch (...) {
        try {
            codecCall("acmStreamUnprepareHeader", place, [&] { return acmStreamUnprepareHeader(stream_, &header, 0); });
        } catch (const std::exception&) {
        }
        throw;
    }
    codecCall("acmStreamUnprepareHeader", place, [&] { return acmStreamUnprepareHeader(stream_, &header, 0); });
    if (result != 0) throw System::makeFormatException(place, "acmStreamConvert failed.", L"MMRESULT = %d", int(result));
    start_ = false;
    const uint32_t used = std::min<uint32_t>(header.cbSrcLengthUsed, sourceFill_);
    std::memmove(sourceBuffer_.pointer, sourceBuffer_.pointer + used, sourceFill_ - used);
    sourceFill_ -= used;
    decodedFill_ += std::min<uint32_t>(header.cbDstLengthUsed, header.cbDstLength);
}

uint32_t AudioDecompressor::takeDecoded(uint8_t* out, uint32_t size) {
    const uint32_t n = std::min(size, decodedFill_ - decodedStart_);
    std::memcpy(out, decodedBuffer_.pointer + decodedStart_, n);
    decodedStart_ += n;
    return n;
}

uint32_t AudioDecompressor::decodedSize(uint32_t sourceBytes) const {
    DWORD decoded = 0;
    if (!stream_ || codecCall("acmStreamSize", "Media::AudioDecompressor::decodedSize", [&] {
            return acmStreamSize(stream_, sourceBytes, &decoded, ACM_STREAMSIZEF_SOURCE);
        }) != 0)
        return 0;
    return decoded;
}

void AudioDecompressor::reset() {
    sourceFill_ = decodedStart_ = decodedFill_ = 0;
    start_ = true;
}

void AudioDecompressor::close() {
    // Called from destructors too: a fault here is logged (by the exception) and the handles dropped.
    try {
        codecCall("acmStreamClose", "Media::AudioDecompressor::close", [&] {
            if (stream_) acmStreamClose(stream_, 0);
            if (driver_) acmDriverClose(driver_, 0);
        });
    } catch (const std::exception&) {
    }
    stream_ = nullptr;
    driver_ = nullptr;
    sourceBuffer_.free();
    decodedBuffer_.free();
    sourceCapacity_ = 0;
    reset();
}

}  // namespace Media
