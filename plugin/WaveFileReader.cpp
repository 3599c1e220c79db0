/*
 * Reads the audio of WAVE files in blocks of one second, either plain samples or a compressed
 * stream put through a decompressor. Opening a file parses the format and the data chunk's place,
 * opens the decompressor's output, settles the sample count and keeps a file handle for later
 * reads. readAudio fills a shared block buffer under its mutex, directly from the file or through
 * readCompressed. The compressed path keeps its source position and last block between calls, so
 * reading blocks in order avoids a restart.
 */
#include "plugin/WaveFileReader.h"

#include <algorithm>
#include <vector>

#include "core/Exception.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "media/AudioBuffer.h"
#include "plugin/InputAudioBlock.h"

namespace Plugin {
namespace {
constexpr const char* kParsePlace = "Plugin::WaveFileReader::WavFileInput::FileParse::open";
// The highest sample rate read: one second of a higher one would be a buffer of gigabytes.
constexpr uint32_t kMaxSampleRate = 1000000;
}

WaveFileReader::WaveFileReader()
    : InputPlugin(L"Wave File Reader", makeFileFilter({{L"WaveFile (*.wav)", L"*.wav"}}), kInputAudio) {}

std::shared_ptr<InputFile> WaveFileReader::createFile(const std::wstring& path, int) {
    auto file = std::make_shared<WavFileInput>();
    const bool opened = file->open(path);
    // Copied on failure too, because the file object that holds the reason is dropped here.
    refusal = file->refusal;
    return opened ? file : nullptr;
}

WaveFileReader::WavFileInput::~WavFileInput() { decompressor_.close(); }

// Fills the format and the data chunk's place; false (no audio) for a format block or rates
// the reads could not rely on.
bool WaveFileReader::WavFileInput::parse(const std::wstring& path) {
    Media::RiffFile riff;
    riff.open(path);
    Media::RiffFile::Chunk form, chunk;
    if (!riff.getRiffChunk(Media::fourCC("WAVE"), form)) throw System::makeException(kParsePlace, "WAVE chunk not found.");
    if (!riff.findChunk(Media::fourCC("fmt "), chunk, form)) throw System::makeException(kParsePlace, "fmt chunk not found.");
    if (chunk.size > 65535) {
        System::Log::error(kParsePlace, "invalid wav fmt size.");
        return false;
    }
    if (chunk.size < 16) return false;  // too short for the rates and sizes every read needs
    std::vector<uint8_t> format(chunk.size);
    riff.read(chunk.start, format.data(), chunk.size);
    decompressor_.setSourceFormat(format.data(), chunk.size);
    // The search starts over, so the data chunk may also stand before the format chunk.
    form.rewind();
    if (!riff.findChunk(Media::fourCC("data"), chunk, form)) throw System::makeException(kParsePlace, "data chunk not found.");
    dataStart_ = chunk.start;
    dataSize_ = chunk.size;

    const WAVEFORMATEX& wave = decompressor_.source();
    if (wave.nSamplesPerSec > kMaxSampleRate) {
        System::Log::error(kParsePlace, "invalid wav sample rate %u (largest %u).", unsigned(wave.nSamplesPerSec),
                           unsigned(kMaxSampleRate));
        return false;
    }
    bitsPerSample = wave.wBitsPerSample;
    sampleRate = int(wave.nSamplesPerSec);
    channels = wave.nChannels;
    const uint32_t frameBytes = uint32_t(channels) * uint32_t(bitsPerSample) / 8;
    if (wave.nBlockAlign == 0) return false;  // no block size to cut the data by
    blockAlign_ = wave.nBlockAlign;
    // A missing byte rate is worked out from the format: 16-bit stereo has 4 bytes a frame, so
    // 44100 Hz gives 176400.
    averageBytes_ = wave.nAvgBytesPerSec ? wave.nAvgBytesPerSec : frameBytes * uint32_t(sampleRate);
    if (blockAlign_ == 0 || averageBytes_ == 0 || sampleRate <= 0 || channels <= 0) return false;
    // At one block per sample period, blocks and samples are the same: 4-byte blocks at 44100 Hz
    // match 176400 bytes a second, and 1764000 data bytes hold 441000 samples.
    if (uint64_t(averageBytes_) == uint64_t(blockAlign_) * uint32_t(sampleRate))
        audioSampleCount = int64_t(dataSize_ / blockAlign_);
    else
        audioSampleCount = int64_t(double(uint64_t(sampleRate) * frameBytes) / averageBytes_ * double(dataSize_));
    flag = kInputAudio;
    return true;
}

bool WaveFileReader::WavFileInput::open(const std::wstring& path) {
    // Exceptions from parsing or opening end here, and the caller sees only false with the flag
    // cleared.
    try {
        const std::wstring expanded = System::FileName::expanded(path);
        if (!parse(expanded)) {
            flag = 0;
            return false;
        }
        if (!decompressor_.openOutput()) {
            refusal = decompressor_.refusal();
            flag = 0;
            return false;
        }
        const WAVEFORMATEX& out = decompressor_.output;
        // Plain samples are laid out by their channels and size, whatever block size the header claims.
        if (!decompressor_.isOpen() && blockAlign_ != out.nBlockAlign) {
            System::Log::warn(kParsePlace, "wav block align %u does not match the format: %u used.", unsigned(blockAlign_),
                              unsigned(out.nBlockAlign));
            // All three values change together, since readAudio finds its position by the byte
            // rate. For 16-bit stereo with a claimed block size of 2, 4 is used, and 1000 data
            // bytes count as 250 samples.
            blockAlign_ = out.nBlockAlign;
            averageBytes_ = out.nAvgBytesPerSec;
            audioSampleCount = int64_t(dataSize_ / blockAlign_);
        }
        if (audioSampleCount <= 0) {
            flag = 0;
            return false;
        }
        // A compressed stream holds what its whole blocks decode to, whatever its header says.
        if (decompressor_.isOpen()) {
            samplesPerBlock_ = decompressor_.decodedSize(blockAlign_) / out.nBlockAlign;
            // readCompressed divides by this value, so zero cannot be accepted.
            if (samplesPerBlock_ == 0) return false;
            audioSampleCount = std::min<int64_t>(audioSampleCount, int64_t(dataSize_ / blockAlign_) * samplesPerBlock_);
        }
        // From here the file reports the decoded format, replacing the source's bit depth set by
        // parse.
        audioFormatTag = out.wFormatTag;
        bitsPerSample = out.wBitsPerSample;
        audioTrackCount = 1;
        // The file that parse opened was local to it; this one stays open for the block reads.
        handle_ = std::make_unique<Media::RiffFile>();
        handle_->open(expanded);
        return true;
    } catch (const std::exception&) {
        flag = 0;
        return false;
    }
}

std::shared_ptr<Media::AudioBlockBuffer> WaveFileReader::WavFileInput::readAudio(int block) {
    if (!handle_ || block < 0) return nullptr;
    InputAudioBlock& buffer = InputAudioBlock::instance();
    // The buffer is one shared instance, so the lock is held from prepare until makeBlock has run.
    std::lock_guard lock(buffer.mutex);
    const WAVEFORMATEX& out = decompressor_.output;
    buffer.prepare(out.wFormatTag, int(out.nSamplesPerSec), out.wBitsPerSample, out.nChannels);
    if (decompressor_.isOpen()) {
        readCompressed(block, buffer.data.pointer, buffer.data.size);
    } else {
        // Widened before multiplying, as the offset can pass 32 bits. At 176400 bytes a second,
        // block 3 starts at byte 529200; a block past the end of the data reads nothing.
        const uint64_t position = uint64_t(averageBytes_) * uint32_t(block);
        const uint64_t end = std::min(dataSize_, position + buffer.data.size);
        if (end > position) handle_->read(dataStart_ + position, buffer.data.pointer, uint32_t(end - position));
    }
    return buffer.makeBlock();
}

// A block after the last one read goes on where decoding stopped; any other restarts at its
// second of source.
void WaveFileReader::WavFileInput::readCompressed(int block, uint8_t* out, uint32_t wanted) {
    uint32_t filled = 0;
    if (block == lastBlock_ + 1) {
        // Output left over from the previous block comes first.
        filled = decompressor_.takeDecoded(out, wanted);
    } else {
        // Decoding restarts at the whole source block that holds the block's first sample; the
        // samples before it are decoded and dropped.
        decompressor_.reset();
        // With 44100 Hz and 1000 samples a source block, block 2 starts at sample 88200: decoding
        // restarts at source block 88 and drops 200 samples, counted in output bytes.
        const uint64_t first = uint64_t(block) * uint32_t(sampleRate);
        sourcePosition_ = first / samplesPerBlock_ * blockAlign_;
        uint64_t skip = (first % samplesPerBlock_) * decompressor_.output.nBlockAlign;
        std::vector<uint8_t> dropped(decompressor_.output.nBlockAlign * size_t(64));
        while (skip > 0 && sourcePosition_ < dataSize_) {
            // Decoded output is drained before more source is fed in, one source block at a time,
            // until the skip is used up or the data ends.
            if (uint32_t n = decompressor_.takeDecoded(dropped.data(), uint32_t(std::min<uint64_t>(skip, dropped.size())))) {
                skip -= n;
                continue;
            }
            const uint32_t size = uint32_t(std::min<uint64_t>(blockAlign_, dataSize_ - sourcePosition_));
            std::vector<uint8_t> piece(size);
            handle_->read(dataStart_ + sourcePosition_, piece.data(), size);
            decompressor_.insertSourceData(piece.data(), size);
            sourcePosition_ += size;
            decompressor_.decode();
        }
    }
    lastBlock_ = block;
    std::vector<uint8_t> piece;
    while (filled < wanted) {
        // A restart beyond the end leaves the position past dataSize_, where a plain subtraction
        // would wrap to a huge size.
        const uint64_t size = std::min<uint64_t>(averageBytes_, dataSize_ > sourcePosition_ ? dataSize_ - sourcePosition_ : 0);
        if (size == 0) break;
        piece.resize(size_t(size));
        handle_->read(dataStart_ + sourcePosition_, piece.data(), uint32_t(size));
        decompressor_.insertSourceData(piece.data(), uint32_t(size));
        sourcePosition_ += size;
        decompressor_.decode();
        // Takes only what still fits; the surplus waits in the decompressor for the next block in
        // order.
        filled += decompressor_.takeDecoded(out + filled, wanted - filled);
    }
}

}  // namespace Plugin
