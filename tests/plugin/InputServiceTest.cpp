// The reader registry, extension maps and filters, track prefixes and the open-file cache.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "PluginTestSupport.h"
#include "common/ComEnvironment.h"
#include "core/Text.h"
#include "effect/EffectService.h"

namespace {

using Plugin::InputFile;
using Plugin::InputPlugin;
using Plugin::InputService;

// A reader of ".fak" files that opens any path and counts its opens; "still" in the name opens a
// one-frame file, "audio" an audio-only file, anything else a 10-frame video.
class FakeReader : public InputPlugin {
public:
    // These two patterns are what put "fak" and "fk2" into the extension maps and filters that the
    // tests look up.
    FakeReader() : InputPlugin(L"Fake Reader", Plugin::makeFileFilter({{L"FakeFile (*.fak)", L"*.fak;*.fk2"}}), 3) {}
    std::shared_ptr<InputFile> createFile(const std::wstring& path, int track) override {
        ++opens;
        lastTrack = track;
        auto file = std::make_shared<InputFile>();
        bool audio = path.find(L"audio") != std::wstring::npos;
        // Bit 1 stands for pictures and bit 2 for sound, the same values the tests pass when they
        // request a file. "both" is looked for first, so a name holding both words gets 3.
        file->flag = path.find(L"both") != std::wstring::npos ? 3 : audio ? 2 : 1;
        // The frame count is chosen apart from the flag, so "clip-still-both.fak" is a one-frame
        // file with sound.
        file->frameCount = path.find(L"still") != std::wstring::npos ? 1 : 10;
        file->rate = 30;
        file->scale = 1;
        return file;
    }
    // Atomic because the concurrency test requests files from eight threads.
    std::atomic<int> opens{0};
    // Starts at a value that no valid prefix yields, so reading 0 later proves that createFile ran
    // with track 0.
    int lastTrack = -1;
};

struct InputServiceTest : ::testing::Test {
    void SetUp() override {
        // The factory also keeps the reader in the fixture, so a test can change the settings of
        // the object the service uses and read its counters.
        services.service().registerPlugin([this] { return fake = std::make_shared<FakeReader>(); }, "FakeReader");
        // Must follow the registration for the maps to take in the fake. A test that changes the
        // reader's extensions or priority calls it again before looking.
        services.service().updateExtTypeList();
    }
    InputService& service() { return services.service(); }
    PluginTest::Services services;
    std::shared_ptr<FakeReader> fake;
};

// Joins the names in list order, each closed by ";", so one string comparison checks both the
// order and the number of readers.
std::string names(const InputService::ReaderList& list) {
    std::string text;
    for (const auto& r : list) text += System::toUtf8(r->name()) + ";";
    return text;
}

TEST_F(InputServiceTest, ReadersAreListedByPriorityPerExtensionAndFilter) {
    ASSERT_EQ(service().readers().size(), 5u);  // AVI, WAV, the two image readers and the fake
    EXPECT_EQ(names(service().videoMap().at(L"bmp")), "Uncompressed Image File Reader;WIC image file reader;");
    EXPECT_EQ(names(service().imageMap().at(L"png")), "WIC image file reader;");
    EXPECT_EQ(names(service().videoMap().at(L"fk2")), "Fake Reader;");
    EXPECT_EQ(service().imageMap().count(L"fak"), 0u);
    EXPECT_EQ(names(service().audioMap().at(L"fak")), "Fake Reader;");
    // The filter is "AudioFile (patterns)\0patterns\0".
    std::wstring audio = service().audioFilter();
    // The nulls are added as one-character strings because a literal would end at its first null.
    // The comparison then covers the embedded nulls and the whole length.
    auto entry = [](const std::wstring& patterns) {
        return L"AudioFile (" + patterns + L")" + std::wstring(1, L'\0') + patterns + std::wstring(1, L'\0');
    };
    // The built-in WAV and AVI readers claim "wav" and "avi" too; the map's order is not fixed.
    bool found = false;
    // Builds 4 x 4 x 4 x 4 = 256 strings, among them the 24 orders that hold each pattern once. A
    // filter with a fifth pattern equals none of them.
    for (const wchar_t* a : {L"*.fak", L"*.fk2", L"*.wav", L"*.avi"})
        for (const wchar_t* b : {L"*.fak", L"*.fk2", L"*.wav", L"*.avi"})
            for (const wchar_t* c : {L"*.fak", L"*.fk2", L"*.wav", L"*.avi"})
                for (const wchar_t* d : {L"*.fak", L"*.fk2", L"*.wav", L"*.avi"}) {
                    const std::wstring patterns = std::wstring(a) + L";" + b + L";" + c + L";" + d;
                    found |= audio == entry(patterns);
                }
    EXPECT_TRUE(found) << System::toUtf8(audio);
    EXPECT_NE(service().videoFilter().find(L"*.tga"), std::wstring::npos);
}

TEST_F(InputServiceTest, DroppedFilesGetTheInputEffectOfWhatTheReadersFind) {
    // Local to the test, so it is released before the fixture's services are.
    System::Singleton<Effect::EffectService>::Holder effects;
    // The picture, figure and model cases need real files on disk. The ".fak" and ".fk2" names
    // need none, since the fake never touches the path.
    const std::wstring bmp = PluginTest::writeFile(L"drop.bmp", PluginTest::makeBmp(2, 2, 24, 16));
    auto text = [](const char* s) { return std::vector<uint8_t>(s, s + strlen(s)); };
    const std::wstring svg = PluginTest::writeFile(
        L"drop.svg", text("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"><rect width=\"4\" height=\"4\"/></svg>"));
    const std::wstring badSvg = PluginTest::writeFile(L"broken.svg", text("not a drawing <"));
    const std::wstring obj = PluginTest::writeFile(L"drop.obj", text("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"));
    // The face refers to vertex 9 while only one vertex is defined, which makes the model invalid.
    const std::wstring badObj = PluginTest::writeFile(L"broken.obj", text("v 0 0 0\nf 1 2 9\n"));
    struct Case {
        std::wstring path;
        const char* effect;
    } cases[] = {
        {bmp, "画像ファイル"},
        {L"clip.fak", "動画ファイル"},
        {L"clip-still.fk2", "画像ファイル"},
        {L"clip-still-both.fak", "音声ファイル"},  // one picture with sound plays as sound
        {L"clip-audio.fak", "音声ファイル"},
        {L"notes.txt", "テキスト"},
        {svg, "図形"},
        {obj, "モデルファイル"},
        {badSvg, ""},  // no reader claims what the figure and model loaders refused
        {badObj, ""},
        {L"missing.svg", ""},
        {L"missing.bmp", ""},
        {L"unknown.xyz", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(System::toUtf8(c.path));
        EXPECT_EQ(System::toUtf8(effects->getInputEffectName(c.path)), c.effect);
    }
    // The test writes none of these three files: the answer follows the extension alone, whereas
    // getInputEffectName gives no effect for "missing.bmp".
    EXPECT_TRUE(effects->isInputFile(L"a.fk2"));
    EXPECT_TRUE(effects->isInputFile(L"a.bmp"));
    EXPECT_FALSE(effects->isInputFile(L"a.xyz"));
}

TEST_F(InputServiceTest, ExtOverrideClaimsExactlyItsExtensions) {
    // The list replaces the filter's patterns instead of adding to them, so "fak" is gone after
    // the update.
    fake->setExtList(L"aaa,bbb");
    service().updateExtTypeList();
    EXPECT_EQ(service().videoMap().count(L"aaa"), 1u);
    EXPECT_EQ(service().videoMap().count(L"bbb"), 1u);
    EXPECT_EQ(service().videoMap().count(L"fak"), 0u);
    fake->setExtList(L"fak,fk2");  // the filter's own list stores nothing
    EXPECT_TRUE(fake->config.ext.empty());
    // A higher priority number puts a reader behind the others of its extension.
    fake->setExtList(L"bmp");
    fake->config.priority = -1;
    // One update takes in both the new extension and the new priority.
    service().updateExtTypeList();
    EXPECT_EQ(names(service().videoMap().at(L"bmp")), "Fake Reader;Uncompressed Image File Reader;WIC image file reader;");
}

// The character after the colon encodes the track as its distance from '0': 'b' is 98 - 48 = 50,
// the last valid track, and 'c' gives 51, which is refused. Track 10 is therefore written with a
// second colon, 58 - 48 = 10.
TEST_F(InputServiceTest, TrackPrefixes) {
    service().openFile(L":0x.fak", 1);
    EXPECT_EQ(fake->lastTrack, 0);
    service().openFile(L":bx.fak", 1);
    EXPECT_EQ(fake->lastTrack, 50);
    try {
        service().openFile(L":cx.fak", 1);
        FAIL() << "track 51 opened";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("invalid track index."), std::string::npos) << e.what();
    }
    struct Case { int track; const wchar_t* expected; };
    // Track 0 adds no prefix, although ":0" is accepted when opening.
    for (Case c : {Case{0, L"a.avi"}, Case{1, L":1a.avi"}, Case{10, L"::a.avi"}, Case{50, L":ba.avi"}})
        EXPECT_EQ(System::toUtf8(InputService::MakeMultiTrackFileName(L"a.avi", c.track)), System::toUtf8(c.expected));
    for (int bad : {51, -1}) EXPECT_THROW(InputService::MakeMultiTrackFileName(L"a.avi", bad), std::exception);
}

// openFile reports a failure by an exception that names the reason, while getInputFile turns it
// into a null pointer.
TEST_F(InputServiceTest, OpenFailuresAreEmptyThroughTheCache) {
    try {
        service().openFile(L"x.zzz", 1);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("not supported file."), std::string::npos);
    }
    EXPECT_EQ(service().getInputFile(L"x.zzz", 1), nullptr);
    EXPECT_EQ(service().getInputFile(L"", 1), nullptr);
    try {
        // The reader does open this one, but its flag is 2, so the request for video is refused.
        service().openFile(L"audio.fak", 1);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("file is no video."), std::string::npos);
    }
}

TEST_F(InputServiceTest, CacheKeepsRecentFilesAndEvictsTheLeastRecentlyUsed) {
    service().setFileHandleMax(3);
    for (const wchar_t* p : {L"a.fak", L"b.fak", L"c.fak"}) ASSERT_TRUE(service().getInputFile(p, 1));
    // The order of use is now b, c, a, so opening d as the fourth file drops b. The open count
    // staying at 3 shows that this request was served from the cache.
    ASSERT_TRUE(service().getInputFile(L"a.fak", 1));  // a becomes the most recent
    EXPECT_EQ(fake->opens, 3);
    ASSERT_TRUE(service().getInputFile(L"d.fak", 1));
    EXPECT_FALSE(service().isFileCached(L"b.fak"));
    for (const wchar_t* p : {L"a.fak", L"c.fak", L"d.fak"}) EXPECT_TRUE(service().isFileCached(p));
    // Still images are not kept; the audio of a cached video-only file is refused without a reopen.
    ASSERT_TRUE(service().getInputFile(L"still.fak", 1));
    EXPECT_FALSE(service().isFileCached(L"still.fak"));
    // Taken after the still image, which was opened as well, so only the refused audio request can
    // change the count.
    int before = fake->opens;
    EXPECT_EQ(service().getInputFile(L"a.fak", 2), nullptr);
    EXPECT_EQ(fake->opens, before);
    EXPECT_EQ(service().cachedFileCount(), 3u);
    service().clearFileCache();
    EXPECT_EQ(service().cachedFileCount(), 0u);
}

TEST_F(InputServiceTest, ConcurrentRequestsOpenOnce) {
    std::vector<std::thread> threads;
    std::atomic<int> got{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] { if (service().getInputFile(L"same.fak", 1)) ++got; });
    // Joining comes before the checks so that both counters are final, and a thread still joinable
    // at its destruction would end the program.
    for (auto& t : threads) t.join();
    EXPECT_EQ(got, 8);
    // All eight requests succeed on a single open, so the later ones must share the first one's
    // file.
    EXPECT_EQ(fake->opens, 1);
}

TEST(InputFileTest, TimeToFrame) {
    InputFile file;
    file.frameCount = 300;
    file.rate = 30;
    file.scale = 1;
    struct Case { int rate, scale; double t; int frame; };
    // Time 10.0 would be frame 300 and is clamped to the last, 299; negative times give 0. At
    // 30000/1001 one second is 29.97 frames, which goes down to 29. But 4.1 * 30 comes out just
    // under 123 in doubles, so plain truncation would give 122 instead of the expected 123.
    for (Case c : {Case{30, 1, 1.0, 30}, Case{30, 1, 10.0, 299}, Case{30, 1, -1.0, 0}, Case{30000, 1001, 1.0, 29},
                   Case{30, 1, 4.1, 123}}) {
        file.rate = c.rate;
        file.scale = c.scale;
        EXPECT_EQ(file.timeToFrame(c.t), c.frame) << c.rate << "/" << c.scale << " at " << c.t;
    }
    // With no frames there is no valid index to clamp to, so the result is -1 rather than 0.
    file.frameCount = 0;
    EXPECT_EQ(file.timeToFrame(1.0), -1);
}

}  // namespace
