#pragma once
// The built-in WAV reader: RIFF WAVE files as one-second audio blocks, 16- and 24-bit PCM and
// 32-bit float read directly, other formats decoded to 16-bit PCM through ACM. Headers that lie
// about their sizes or rates give no audio rather than reads past the data.
#include <cstdint>
#include <memory>

#include "media/AudioDecompressor.h"
#include "media/RiffFile.h"
#include "plugin/InputPlugin.h"

namespace Plugin {

class WaveFileReader : public InputPlugin {
public:
    WaveFileReader();
    std::shared_ptr<InputFile> createFile(const std::wstring& path, int track) override;

    class WavFileInput : public InputFile {
    public:
        ~WavFileInput() override;
        // Never throws; false when the file has no audio the program can read.
        bool open(const std::wstring& path);
        std::shared_ptr<Media::AudioBlockBuffer> readAudio(int block) override;

    private:
        bool parse(const std::wstring& path);
        void readCompressed(int block, uint8_t* out, uint32_t wanted);

        std::unique_ptr<Media::RiffFile> handle_;
        Media::AudioDecompressor decompressor_;
        uint64_t dataStart_ = 0;
        uint64_t dataSize_ = 0;
        uint32_t blockAlign_ = 0;
        uint32_t averageBytes_ = 0;
        uint32_t samplesPerBlock_ = 0;  // output samples of one source block (compressed data)
        uint64_t sourcePosition_ = 0;
        int lastBlock_ = -256;
    };
};

}  // namespace Plugin
