#pragma once
// The built-in AVI reader: plain AVI and OpenDML files, uncompressed RGB, YUY2 and 64-bit frames
// read directly and other video through Video for Windows codecs, PCM and float audio read
// directly and other audio through ACM. Index entries and counts are checked against the file,
// so a damaged file yields fewer frames or silence, never reads past its data.
#include <cstdint>
#include <memory>
#include <vector>

#include "media/AudioDecompressor.h"
#include "media/RiffFile.h"
#include "media/VideoDecompressor.h"
#include "plugin/InputPlugin.h"

namespace Plugin {

class AviFileReader : public InputPlugin {
public:
    AviFileReader();
    std::shared_ptr<InputFile> createFile(const std::wstring& path, int track) override;
};

class AviFileInput : public InputFile {
public:
    struct VideoEntry {
        uint64_t position;
        uint32_t size;
        bool notKey;
    };
    struct AudioEntry {
        uint64_t firstByte;
        uint64_t position;
        uint32_t size;
    };

    ~AviFileInput() override;
    // Never throws; false when the file has neither video nor audio the program can read.
    bool open(const std::wstring& path);
    std::shared_ptr<Media::ImageBuffer> readVideo(int frame) override;
    std::shared_ptr<Media::AudioBlockBuffer> readAudio(int block) override;
    // Codes equal after upper-casing; "DIB " and " BID" count as 0 (uncompressed).
    static bool isSameFourCC(uint32_t a, uint32_t b);

    std::vector<VideoEntry> videoIndex;
    std::vector<AudioEntry> audioIndex;

private:
    class FileParse;
    bool initializeVideoDecoder();

    std::unique_ptr<Media::RiffFile> videoHandle_, audioHandle_;
    std::wstring path_;  // as opened, for the message when its codec fails
    bool codecFailed_ = false;
    Media::VideoDecompressor video_;
    Media::AudioDecompressor audio_;
    uint32_t codec_ = 0;
    int lastFrame_ = -256;
    uint32_t blockAlign_ = 0;
    uint64_t indexSampleTotal_ = 0;
    uint32_t audioRate_ = 0, audioScale_ = 0, audioLength_ = 0;
    size_t nextAudioEntry_ = 0;
    int lastBlock_ = -256;
};

}  // namespace Plugin
