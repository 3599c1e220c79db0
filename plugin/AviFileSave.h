#pragma once
// The built-in AVI writer: uncompressed video (24/32-bit RGB, YUY2, 64-bit RGBA) with optional
// 16-bit or float stereo PCM, growing into an OpenDML file of up to 100 RIFF parts.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/File.h"
#include "plugin/AviFormat.h"
#include "plugin/OutputPlugin.h"

namespace Plugin {

class AviFileSave : public OutputPlugin {
public:
    struct Settings {
        std::wstring videoType = L"RGB24bit";
        std::wstring audioType = L"PCM16bit";
    };

    AviFileSave();
    ~AviFileSave() override;

    std::shared_ptr<OutputFile> createOutputFile(const std::wstring& path, const OutputSceneInfo& scene,
                                                 std::shared_ptr<OutputFrameSource> source) override;
    std::wstring getSettingText() override;
    void showSetting() override;
    void loadWriterConfig() override;

    // The DXGI pixel format of a "VideoType" text; unknown texts count as "RGB24bit".
    static uint32_t pixelFormatOf(const std::string& videoType);
    // The format tag (1 or 3) of an "AudioType" text; unknown texts count as "PCM16bit".
    static int audioTagOf(const std::string& audioType);

    Settings settings;

private:
    System::Config group_{settingsSection.c_str()};  // after settings: stores them when the writer goes
};

class AviFileSaveFile : public OutputFile {
public:
    // Bytes a RIFF part may reach before the next part begins (tests lower it, also through the
    // environment variable KELVRA2_AVI_PART_LIMIT).
    static constexpr uint64_t kPartSizeLimit = 0x7DFFFFFF;
    // Frames rendered ahead of the one being written: two keep the device and the read-back
    // thread busy; each more holds another frame in memory without a faster export.
    static constexpr int kFramesAhead = 2;

    AviFileSaveFile(const std::wstring& path, const OutputSceneInfo& scene, std::shared_ptr<OutputFrameSource> source,
                    const AviFileSave::Settings& settings);
    ~AviFileSaveFile() override;

    bool save() override;
    uint64_t expectedBytes() const override;

protected:
    bool writesOneFile() const override { return true; }

public:
    // Closes the current part and opens the next one.
    void changeRiffChunk();
    void setPartSizeLimit(uint64_t bytes) { partSizeLimit_ = bytes; }

    uint32_t pixelFormat = 88;
    int audioTag = 1;
    int audioBits = 16;
    int audioChannels = 2;

private:
    struct ChunkEntry {
        uint64_t position;  // chunk header
        uint32_t size;
        uint32_t stream;  // 0 video, 1 audio
    };
    struct SuperIndex {
        uint64_t position = 0;  // data of the 1624-byte reserve
        Avi::IndexHeader header;
        std::array<Avi::SuperIndexEntry, Avi::kSuperIndexEntries> entries{};
    };

    bool hasAudio() const { return audioCount > 0; }
    uint32_t blockAlign() const { return uint32_t(audioChannels * audioBits / 8); }
    void writeHeader();
    void writeVideoStreamList();
    void writeAudioStreamList();
    void writeSuperIndexReserve(uint32_t stream, uint32_t chunkId);
    // False when the frame was not delivered.
    bool writeVideo(int frame);
    void writeVideoChunk(const void* data, uint32_t size);
    void writeAudio(int frame);
    void finishPart();
    void writeStandardIndex(uint32_t stream, uint32_t duration);
    void writeOldIndex();
    void updateHeaders();

    // Raw writing at the writer's own position.
    void write(const void* data, size_t size);
    void writeAt(uint64_t position, const void* data, size_t size);
    void writeCode(uint32_t code) { write(&code, 4); }
    uint64_t beginChunk(uint32_t code);
    uint64_t beginList(uint32_t code, uint32_t listType);
    void endChunk(uint64_t dataPosition);
    uint64_t writeChunk(uint32_t code, const void* data, uint32_t size);
    void writeAlignmentJunk();
    void writeZeros(size_t size);

    System::File file_;
    uint64_t position_ = 0;
    uint64_t riffPosition_ = 0, hdrlPosition_ = 0, moviPosition_ = 0;  // data positions
    Avi::MainHeader mainHeader_;
    uint64_t mainHeaderPosition_ = 0;
    Avi::StreamHeader videoHeader_, audioHeader_;
    uint64_t videoHeaderPosition_ = 0, audioHeaderPosition_ = 0;
    SuperIndex superIndex_[2];
    std::array<uint8_t, Avi::kOdmlReserveSize> odml_{};
    uint64_t odmlPosition_ = 0;
    int partIndex_ = 0;
    uint64_t partStart_ = 0;
    uint32_t framesBeforePart_ = 0;
    uint64_t samplesBeforePart_ = 0;
    bool openDml_ = false;
    uint32_t framesWritten_ = 0;
    uint64_t samplesWritten_ = 0;
    uint32_t largestVideoChunk_ = 0, largestAudioChunk_ = 0;
    std::vector<ChunkEntry> chunks_;
    uint64_t partSizeLimit_ = kPartSizeLimit;
};

}  // namespace Plugin
