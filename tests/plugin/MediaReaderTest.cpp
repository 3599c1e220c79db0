// The WAV and AVI readers against what sox and ffmpeg decode from the same files, and hostile
// headers written by the tests themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "PluginTestSupport.h"
#include "common/MediaFileData.h"
#include "media/AudioBuffer.h"
#include "media/ImageBuffer.h"
#include "plugin/AviFileReader.h"
#include "plugin/WaveFileReader.h"

namespace {

using TestSupport::readBytes;
using TestSupport::readFloats;
const std::wstring& kMedia = TestSupport::kMediaFolder;

std::shared_ptr<Plugin::InputFile> openWav(const std::wstring& path) {
    Plugin::WaveFileReader reader;
    return reader.createFile(path, 0);
}
std::shared_ptr<Plugin::InputFile> openAvi(const std::wstring& path) {
    Plugin::AviFileReader reader;
    return reader.createFile(path, 0);
}

// The largest difference between what the file's blocks hold and the tool's interleaved
// samples (a mono reference feeds both channels); blocks past the reference must be silent.
size_t worstAt = 0;
float blockDifference(Plugin::InputFile& file, const std::vector<float>& reference, int refChannels) {
    const size_t frames = reference.size() / size_t(refChannels);
    const int rate = file.sampleRate;
    float worst = 0.0f;
    for (int b = 0; size_t(b) * rate < frames + rate; ++b) {
        auto block = file.readAudio(b);
        if (!block) return 1e9f;
        EXPECT_EQ(block->sampleNum, rate) << "block " << b;
        for (int i = 0; i < block->sampleNum; ++i)
            for (int c = 0; c < 2; ++c) {
                const size_t f = size_t(b) * rate + size_t(i);
                const float want = f < frames ? reference[f * refChannels + (refChannels == 2 ? c : 0)] : 0.0f;
                const float d = std::fabs(block->getChannelData(c)[i] - want);
                if (d > worst) worst = d, worstAt = f;
            }
    }
    return worst;
}

class MediaFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (GetFileAttributesW((kMedia + L"s16.wav").c_str()) == INVALID_FILE_ATTRIBUTES)
            GTEST_SKIP() << "the media fixtures were not made";
    }
    PluginTest::Services services;
};

// Direct formats read exactly as sox decodes them; compressed ones through ACM as ffmpeg does.
TEST_F(MediaFiles, WavReadsAsTheToolsDecode) {
    struct Case {
        const wchar_t* name;
        int tag, bits, channels;
        float tolerance;
    } cases[] = {
        {L"s16", 1, 16, 2, 0.0f},  {L"s24", 1, 24, 2, 0.0f},     {L"flt", 3, 32, 2, 0.0f},
        {L"m16", 1, 16, 1, 0.0f},  {L"ff24", 1, 24, 2, 0.0f},    {L"ulaw", 1, 16, 1, 0.0f},
        {L"ima", 1, 16, 2, 0.001f},  // two IMA decoders round their steps apart by a few dozen steps at most
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + wcslen(c.name)));
        auto file = openWav(kMedia + c.name + L".wav");
        ASSERT_TRUE(file);
        EXPECT_EQ(file->audioFormatTag, c.tag);
        EXPECT_EQ(file->bitsPerSample, c.bits);
        EXPECT_EQ(file->channels, c.channels);
        auto reference = readFloats(kMedia + c.name + L".f32");
        EXPECT_NEAR(double(file->audioSampleCount), double(reference.size() / c.channels), c.tag == 1 && c.bits == 16 && c.tolerance > 0 ? 1024 : 0);
        EXPECT_LE(blockDifference(*file, reference, c.channels), c.tolerance) << "at sample " << worstAt;
        // A jump back restarts at its second of source.
        auto again = file->readAudio(1);
        ASSERT_TRUE(again);
        const size_t at = size_t(file->sampleRate) + 7;
        EXPECT_NEAR(again->getChannelData(0)[7], reference[at * c.channels], c.tolerance + 1e-7);
    }
    EXPECT_FALSE(openWav(kMedia + L"u8.wav"));  // 8-bit PCM is not read
}

// ffmpeg's uncompressed AVIs: its frames and samples; Cinepak through the installed codec, in any order.
TEST_F(MediaFiles, AviFramesAndSamplesAsFfmpegDecodes) {
    for (const wchar_t* name : {L"bgr24", L"bgra", L"yuyv"}) {
        SCOPED_TRACE(testing::Message() << std::string(name, name + wcslen(name)));
        auto file = openAvi(kMedia + name + L".avi");
        ASSERT_TRUE(file);
        EXPECT_EQ(file->flag, Plugin::kInputVideo | Plugin::kInputAudio);
        EXPECT_EQ(file->frameCount, 10);
        EXPECT_EQ(file->sampleRate, 32000);
        EXPECT_EQ(blockDifference(*file, readFloats(kMedia + name + L".f32"), 2), 0.0f);
        auto frames = readBytes(kMedia + name + L".bgra");
        auto yuyv = readBytes(kMedia + L"yuyv.yuyv");
        for (int f : {0, 9, 3}) {
            auto image = file->readVideo(f);
            ASSERT_TRUE(image);
            ASSERT_EQ(image->width, 32u);
            for (uint32_t y = 0; y < 16; ++y)
                for (uint32_t x = 0; x < 32; ++x) {
                    const uint8_t* p = image->row(y) + (image->format == Media::kFormatYUY2 ? 2 : 4) * x;
                    if (image->format == Media::kFormatYUY2) {
                        ASSERT_EQ(p[0], yuyv[((size_t(f) * 16 + y) * 32 + x) * 2]) << f << " " << x << "," << y;
                        continue;
                    }
                    const uint8_t* want = &frames[((size_t(f) * 16 + y) * 32 + x) * 4];
                    ASSERT_EQ(std::memcmp(p, want, 3), 0) << f << " " << x << "," << y;
                }
        }
    }
    auto cinepak = openAvi(kMedia + L"cinepak.avi");
    if (!cinepak) GTEST_SKIP() << "no Cinepak codec installed";
    ASSERT_EQ(cinepak->frameCount, 12);
    auto frames = readBytes(kMedia + L"cinepak.bgra");
    for (int f : {5, 6, 11, 2, 2, 0}) {
        auto image = cinepak->readVideo(f);
        ASSERT_TRUE(image);
        int worst = 0;
        for (uint32_t y = 0; y < 48; ++y)
            for (uint32_t x = 0; x < 64; ++x) {
                const uint8_t* p = image->row(y) + 4 * x;
                const uint8_t* want = &frames[((size_t(f) * 48 + y) * 64 + x) * 4];
                for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(p[c]) - int(want[c])));
                if (image->format == 87) ASSERT_EQ(p[3], 255);  // the codec writes no alpha: opaque
            }
        EXPECT_LE(worst, 4) << "frame " << f;
    }
}

// Compressed sound in an AVI goes through ACM as it does in a WAV.
TEST_F(MediaFiles, AviSoundThroughAcm) {
    // Two IMA decoders round their steps a little apart.
    for (const auto& [name, tolerance] : {std::pair{L"adpcm_ima_wav", 0.002f}, {L"pcm_mulaw", 0.0f}}) {
        SCOPED_TRACE(testing::Message() << std::string(name, name + wcslen(name)));
        auto file = openAvi(kMedia + L"acm_" + name + L".avi");
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->flag & Plugin::kInputAudio);
        EXPECT_EQ(file->sampleRate, 22050);
        EXPECT_EQ(file->audioFormatTag, 1);
        auto reference = readFloats(kMedia + L"acm_" + name + L".f32");
        EXPECT_NEAR(double(file->audioSampleCount), double(reference.size() / 2), 1024);
        EXPECT_LE(blockDifference(*file, reference, 2), tolerance) << "at sample " << worstAt;
        auto again = file->readAudio(1);  // a jump back restarts at its second
        ASSERT_TRUE(again);
        EXPECT_NEAR(again->getChannelData(1)[11], reference[(22050 + 11) * 2 + 1], tolerance + 1e-7);
    }
}

// Our writer's OpenDML files (RIFF parts found through the super and standard indexes) read as
// ffmpeg decodes them; run by the tool check, which makes the files and ffmpeg's decodes.
TEST(AviToolRead, OpenDmlPartsAsFfmpegDecodes) {
    const char* dir = getenv("KELVRA2_EXPORT_DIR");
    if (!dir) GTEST_SKIP() << "run by the tool check";
    const std::wstring folder = std::wstring(dir, dir + strlen(dir)) + L"\\";
    PluginTest::Services services;
    for (const wchar_t* name : {L"odml", L"odml_cancel", L"odml_every_frame"}) {
        SCOPED_TRACE(testing::Message() << std::string(name, name + wcslen(name)));
        auto file = openAvi(folder + name + L".avi");
        ASSERT_TRUE(file);
        auto frames = readBytes(folder + name + L".ff.bgra");
        const size_t frameBytes = size_t(file->width) * file->height * 4;
        ASSERT_GT(frameBytes, 0u);
        ASSERT_EQ(size_t(file->frameCount), frames.size() / frameBytes);
        for (int f = 0; f < file->frameCount; ++f) {
            auto image = file->readVideo(f);
            ASSERT_TRUE(image) << "frame " << f;
            for (uint32_t y = 0; y < image->height; ++y)
                for (uint32_t x = 0; x < image->width; ++x)
                    ASSERT_EQ(std::memcmp(image->row(y) + 4 * x, &frames[f * frameBytes + (y * image->width + x) * 4], 3), 0)
                        << f << " " << x << "," << y;
        }
        auto samples = readFloats(folder + name + L".ff.f32");
        EXPECT_EQ(file->audioSampleCount, int64_t(samples.size() / 2));
        EXPECT_EQ(blockDifference(*file, samples, 2), 0.0f) << "at sample " << worstAt;
    }
}

// The same chunks through idx1 offsets relative to "movi", absolute ones, and no idx1 at all.
TEST_F(MediaFiles, AviIndexFormsFindTheSameData) {
    auto bytes = readBytes(kMedia + L"bgr24.avi");
    auto find = [&](const char* code) {
        for (size_t i = 0; i + 4 <= bytes.size(); ++i)
            if (std::memcmp(&bytes[i], code, 4) == 0) return i;
        return size_t(0);
    };
    const size_t movi = find("movi"), idx1 = find("idx1");
    ASSERT_GT(movi, 0u);
    ASSERT_GT(idx1, movi);
    std::vector<uint8_t> absolute = bytes, none = bytes;
    const uint32_t count = (bytes[idx1 + 4] | bytes[idx1 + 5] << 8 | bytes[idx1 + 6] << 16) / 16;
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t offset;
        std::memcpy(&offset, &bytes[idx1 + 8 + 16 * k + 8], 4);
        PluginTest::put32(absolute, idx1 + 8 + 16 * k + 8, offset + uint32_t(movi));
    }
    std::memcpy(&none[idx1], "JUNK", 4);
    auto reference = openAvi(kMedia + L"bgr24.avi");
    ASSERT_TRUE(reference);
    for (const auto& [name, variant] : {std::pair{L"abs.avi", absolute}, std::pair{L"none.avi", none}}) {
        auto file = openAvi(PluginTest::writeFile(name, variant));
        ASSERT_TRUE(file);
        ASSERT_EQ(file->frameCount, reference->frameCount);
        auto& a = static_cast<Plugin::AviFileInput&>(*file).videoIndex;
        auto& b = static_cast<Plugin::AviFileInput&>(*reference).videoIndex;
        for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].position, b[i].position);
        EXPECT_EQ(static_cast<Plugin::AviFileInput&>(*file).audioIndex.size(),
                  static_cast<Plugin::AviFileInput&>(*reference).audioIndex.size());
    }
}

// A small WAV: "fmt " of the given size and rates, then a "data" chunk announcing dataSize.
std::vector<uint8_t> makeWav(uint32_t fmtSize, uint32_t rate, uint16_t blockAlign, uint32_t dataSize,
                             uint32_t dataBytes, bool dataFirst = false) {
    std::vector<uint8_t> fmt(8 + fmtSize + (fmtSize & 1), 0), data(8 + dataBytes, 0);
    std::memcpy(fmt.data(), "fmt ", 4);
    PluginTest::put32(fmt, 4, fmtSize);
    std::vector<uint8_t> wave(18, 0);
    PluginTest::put16(wave, 0, 1);
    PluginTest::put16(wave, 2, 2);
    PluginTest::put32(wave, 4, rate);
    PluginTest::put32(wave, 8, rate * blockAlign);
    PluginTest::put16(wave, 12, blockAlign);
    PluginTest::put16(wave, 14, 16);
    std::memcpy(fmt.data() + 8, wave.data(), std::min<size_t>(fmtSize, 16));
    std::memcpy(data.data(), "data", 4);
    PluginTest::put32(data, 4, dataSize);
    for (uint32_t i = 0; i < dataBytes; ++i) data[8 + i] = uint8_t(i * 37);
    std::vector<uint8_t> file(12, 0);
    std::memcpy(file.data(), "RIFF", 4);
    std::memcpy(file.data() + 8, "WAVE", 4);
    auto& first = dataFirst ? data : fmt;
    auto& second = dataFirst ? fmt : data;
    file.insert(file.end(), first.begin(), first.end());
    file.insert(file.end(), second.begin(), second.end());
    PluginTest::put32(file, 4, uint32_t(file.size() - 8));
    return file;
}

// Headers that lie give no stream, or only what the file holds.
TEST(MediaHeaders, HostileWavAndAviHeaders) {
    PluginTest::Services services;
    auto good = openWav(PluginTest::writeFile(L"good.wav", makeWav(16, 8000, 4, 400, 400, true)));
    ASSERT_TRUE(good);  // "data" before "fmt "
    EXPECT_EQ(good->audioSampleCount, 100);
    struct Case {
        const wchar_t* name;
        std::vector<uint8_t> bytes;
    } refused[] = {
        {L"shortfmt.wav", makeWav(12, 8000, 4, 400, 400)},
        {L"zerorate.wav", makeWav(16, 0, 4, 400, 400)},
        {L"zeroalign.wav", makeWav(16, 8000, 0, 400, 400)},
        {L"empty.wav", {}},
        {L"notriff.wav", std::vector<uint8_t>(64, 'x')},
    };
    for (auto& c : refused) EXPECT_FALSE(openWav(PluginTest::writeFile(c.name, c.bytes))) << c.bytes.size();

    // A data size past the end of the file: only the bytes the file holds are samples.
    auto longData = openWav(PluginTest::writeFile(L"longdata.wav", makeWav(16, 8000, 4, 0x7FFFFFF0, 400)));
    ASSERT_TRUE(longData);
    EXPECT_EQ(longData->audioSampleCount, 100);
    auto block = longData->readAudio(0);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->getChannelData(0)[100], 0.0f);
    EXPECT_TRUE(longData->readAudio(1000));  // far past the data: silence, no read

    // An AVI whose LIST claims under 4 bytes, and one whose index points past the file.
    std::vector<uint8_t> avi(12, 0);
    std::memcpy(avi.data(), "RIFF", 4);
    std::memcpy(avi.data() + 8, "AVI ", 4);
    std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 2, 0, 0, 0, 'h', 'd'};
    avi.insert(avi.end(), list.begin(), list.end());
    PluginTest::put32(avi, 4, uint32_t(avi.size() - 8));
    EXPECT_FALSE(openAvi(PluginTest::writeFile(L"shortlist.avi", avi)));
    if (GetFileAttributesW((kMedia + L"bgr24.avi").c_str()) == INVALID_FILE_ATTRIBUTES) return;
    auto bytes = readBytes(kMedia + L"bgr24.avi");
    bytes.resize(bytes.size() / 2);  // the second half of the chunks and the whole idx1 are gone
    auto cut = openAvi(PluginTest::writeFile(L"cut.avi", bytes));
    ASSERT_TRUE(cut);
    EXPECT_LT(cut->frameCount, 10);
    EXPECT_GT(cut->frameCount, 0);
    EXPECT_TRUE(cut->readVideo(cut->frameCount - 1));
    EXPECT_TRUE(cut->readAudio(0));
}

}  // namespace
