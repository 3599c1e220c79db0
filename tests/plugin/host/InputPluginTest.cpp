// An input plug-in (tests/plugin/host/dll/reader.c) reading PPM files that ImageMagick made,
// loaded by the input service after the trust question, and what the service refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "../../common/ComEnvironment.h"
#include "../../core/ModalRecord.h"
#include "PluginTestFiles.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "media/AudioBuffer.h"
#include "media/ImageBuffer.h"
#include "media/ImageService.h"
#include "plugin/ExternalInputPlugin.h"
#include "plugin/InputService.h"
#include "plugin/ModuleService.h"

namespace {

// Resolves the name against the current directory, so the tests must run from the directory that
// holds data. GetFullPathNameW does not check that the file exists.
std::wstring ppm(const wchar_t* name) {
    wchar_t full[MAX_PATH];
    GetFullPathNameW((std::wstring(L"data\\zips\\ppm\\") + name).c_str(), MAX_PATH, full, nullptr);
    return full;
}

struct ReaderFixture : ::testing::Test {
    PluginHostTest::PluginFolder plugins;
    ModalRecord modal{L"input-plugin-modal.txt"};
    // Optional, so that the services start in SetUp(), after the plug-in and the answer are in
    // place, and can be ended one by one in TearDown().
    std::optional<System::Singleton<Plugin::ModuleService>::Holder> modules;
    std::optional<System::Singleton<Media::ImageService>::Holder> images;
    std::optional<System::Singleton<Plugin::InputService>::Holder> input;

    void SetUp() override {
        DeleteFileW(System::FileName::expanded(L"%AppData%\\module.ini").c_str());
        plugins.add(L"reader.kvi2");
        // One plug-in, so one answer. It must be set before the input service is constructed,
        // which is when the question comes up.
        _putenv_s("KELVRA2_MODAL_ANSWERS", "6");
        modules.emplace();
        images.emplace();
        input.emplace();
        service().updateExtTypeList();  // as the start-up does once every reader is in
    }
    void TearDown() override {
        // Reverse order of SetUp(). The module list is deleted once the services are gone.
        input.reset();
        images.reset();
        modules.reset();
        DeleteFileW(System::FileName::expanded(L"%AppData%\\module.ini").c_str());
    }
    // The first star opens the optional, the second the holder, so this is valid only between
    // SetUp() and TearDown().
    Plugin::InputService& service() { return **input; }
    // Picks the first reader that comes from a plug-in, passing over other kinds, or null if none
    // was loaded. The service owns the reader, so the pointer must not outlive it.
    Plugin::ExternalInputPlugin* reader() {
        for (const auto& r : service().readers())
            if (auto* external = dynamic_cast<Plugin::ExternalInputPlugin*>(r.get())) return external;
        return nullptr;
    }
};

}  // namespace

TEST_F(ReaderFixture, FramesEqualTheFilesPixels) {
    ASSERT_NE(reader(), nullptr) << modal.boxes();
    EXPECT_EQ(reader()->name(), L"PPM reader (test)");
    EXPECT_EQ(reader()->flag(), Plugin::kInputVideo | Plugin::kInputAudio);
    EXPECT_EQ(service().videoMap().count(L"ppm"), 1u);

    auto file = service().getInputFile(ppm(L"grad.ppm"), 1);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->width, 7);
    EXPECT_EQ(file->height, 5);
    EXPECT_EQ(file->rate, 30);
    // The mask keeps the low three bits; higher flags may be set without failing the test.
    EXPECT_EQ(file->flag & 7, Plugin::kInputVideo | Plugin::kInputAudio | Plugin::kInputMultiTrack);
    auto image = file->readVideo(0);
    ASSERT_EQ(image->format, 88u);
    // The reference is tightly packed, three bytes per pixel: 7 * 5 * 3 = 105 bytes.
    const std::string rgb = PluginHostTest::readBytes(ppm(L"grad.rgb"));
    ASSERT_EQ(rgb.size(), 7u * 5 * 3);
    int wrong = 0;
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 7; ++x) {
            // The image has four bytes per pixel and is reached through row(), so no row pitch is
            // assumed. In the reference, pixel (2, 1) starts at (1 * 7 + 2) * 3 = 27.
            const uint8_t* p = image->row(y) + x * 4;
            const auto* q = reinterpret_cast<const uint8_t*>(rgb.data()) + (y * 7 + x) * 3;
            // The image holds blue, green, red and the reference red, green, blue, hence the
            // crossed indices; the fourth byte is not compared. The whole condition adds 0 or 1,
            // so pixels are counted, not bytes.
            wrong += p[0] != q[2] || p[1] != q[1] || p[2] != q[0];
        }
    EXPECT_EQ(wrong, 0);

    // One second asked for, half written by the plug-in: the rest is silence.
    auto audio = file->readAudio(0);
    ASSERT_NE(audio, nullptr);
    const float* samples = audio->getChannelData(0);
    EXPECT_FLOAT_EQ(samples[0], 1000.0f / 32768.0f);
    // 3999 is the last sample written and 4000 the first silent one; at 8000 samples a second,
    // 7999 ends the block. The 16-bit value 1000 arrives divided by 32768.
    EXPECT_FLOAT_EQ(samples[3999], 1000.0f / 32768.0f);
    EXPECT_EQ(samples[4000], 0.0f);
    EXPECT_EQ(samples[7999], 0.0f);
}

TEST_F(ReaderFixture, RefusedFormatsAndTracks) {
    ASSERT_NE(reader(), nullptr);
    // The plug-in refuses an ASCII PPM; the host refuses a 16-bit frame format.
    for (const wchar_t* name : {L"ascii.ppm", L"rgb16.ppm"}) {
        std::wstring failure;
        // Asked through the service and then of the reader directly: the first shows that no other
        // reader took the file either, the second that this reader itself refuses it.
        EXPECT_EQ(service().getInputFile(ppm(name), 1, &failure), nullptr) << System::toUtf8(name);
        EXPECT_EQ(reader()->createFile(ppm(name), 0), nullptr);
    }
    // Track 5 of a file with two video tracks selects the second one.
    auto tracks = reader()->createFile(ppm(L"tracks.ppm"), 5);
    ASSERT_NE(tracks, nullptr);
    EXPECT_EQ(tracks->videoTrackCount, 2);
    // Asks for the same track 5, but here the plug-in's choice does not fit the request, so the
    // host gives no file.
    EXPECT_EQ(reader()->createFile(ppm(L"badtrack.ppm"), 5), nullptr) << "the plug-in selected another track";
}

// Does without the fixture, because it needs a second plug-in and a declined question, both
// settled before the input service starts.
TEST(InputPlugin, UntrustedReaderIsNotLoaded) {
    PluginHostTest::PluginFolder plugins;
    plugins.add(L"reader.kvi2");
    plugins.add(L"fault_table.kvf2", L"broken.kvi2");
    DeleteFileW(System::FileName::expanded(L"%AppData%\\module.ini").c_str());
    ModalRecord modal(L"input-plugin-modal.txt");
    _putenv_s("KELVRA2_MODAL_ANSWERS", "6,7");  // broken.kvi2 trusted, reader.kvi2 declined
    System::Singleton<Plugin::ModuleService>::Holder modules;
    System::Singleton<Media::ImageService>::Holder images;
    System::Singleton<Plugin::InputService>::Holder input;
    // Neither file may end up as a reader: one was declined, the other was trusted but failed
    // while registering.
    for (const auto& r : input->readers()) EXPECT_EQ(dynamic_cast<Plugin::ExternalInputPlugin*>(r.get()), nullptr);
    // The broken table is reported in its error box and start-up went on.
    const std::string boxes = modal.boxes();
    EXPECT_NE(boxes.find("failed to register input plugin."), std::string::npos) << boxes;
    EXPECT_NE(boxes.find("memcpy() structured exception"), std::string::npos) << boxes;
    DeleteFileW(System::FileName::expanded(L"%AppData%\\module.ini").c_str());
}
