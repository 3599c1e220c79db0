// The export driver: writers in registration order, exports through the save dialog seam and
// the real message loop (progress timer, input hook, event command 12), frames rendered on the
// GPU by a synthetic renderer into the export caches, selection ranges, output scaling and
// cancellation. The tool check reads the files back with ffprobe and ffmpeg.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>

#include "ExportFixture.h"
#include "media/AudioBuffer.h"
#include "core/EventService.h"
#include "core/FileName.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/ImageService.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/ResourceService.h"
#include "media/ShaderSet.h"
#include "plugin/AviFileSave.h"
#include "plugin/ImageFileSave.h"
#include "plugin/OutputService.h"
#include "window/WindowService.h"

using namespace ExportTest;
using Plugin::OutputSceneInfo;

namespace {

// Byte b (0 blue, 1 green, 2 red) of pixel (x, y) of rendered frame f: 4 x 4 blocks, so that
// halving the size with linear filtering lands inside one block.
uint8_t renderedByte(int f, int x, int y, int b) {
    switch (b) {
    case 0: return uint8_t((x / 4) * 40 + f * 9);
    case 1: return uint8_t((y / 4) * 50 + f * 3);
    default: return uint8_t(f * 31 + 7);
    }
}

float renderedSample(int64_t s, int channel) {
    float left = float(int(s % 200) - 100) / 128.0f;
    return channel == 0 ? left : -left;
}

// Renders of the export task type on a thread of its own, as the render workers do: frame f is
// the block pattern uploaded and drawn into a render buffer of the scene size.
class SyntheticRenderer : public Plugin::ExportRenderer {
public:
    explicit SyntheticRenderer(const OutputSceneInfo& scene) : scene_(scene) {}

    void requestVideo(int frame, VideoDone done) override {
        thread_.addTaskCopy(0, [this, frame, done] {
            if (gate) gate(frame);
            {
                std::lock_guard lock(mutex_);
                ++rendered[frame];
            }
            if (missing == frame) return;
            auto image = Media::ImageBuffer::create(DXGI_FORMAT_B8G8R8A8_UNORM, uint32_t(scene_.width),
                                                    uint32_t(scene_.height));
            for (int y = 0; y < scene_.height; ++y)
                for (int x = 0; x < scene_.width; ++x) {
                    uint8_t* p = image->row(uint32_t(y)) + x * 4;
                    for (int b = 0; b < 3; ++b) p[b] = renderedByte(frame, x, y, b);
                    p[3] = 255;
                }
            Media::ResourceBuffer source(*image);
            Media::RenderBuffer target(source.format);
            target.createTexture2D(uint32_t(scene_.width), uint32_t(scene_.height));
            Resource::ResourceService::Get().shaderSet->copy.draw(target, source);
            done(frame, target);
        });
    }
    void waitVideo() override { thread_.waitAll(); }

    void requestAudio(int frame, AudioDone done) override {
        thread_.addTaskCopy(1, [this, frame, done] {
            int64_t first = sampleOfFrame(scene_, frame);
            auto count = uint32_t(sampleOfFrame(scene_, frame + 1) - first);
            Media::AudioBuffer samples(int32_t(count), 2);
            for (uint32_t i = 0; i < count; ++i)
                for (int c = 0; c < 2; ++c) samples.getChannelData(c)[i] = renderedSample(first + i, c);
            done(frame, samples);
        });
    }
    void waitAudio() override { thread_.waitAll(); }

    int renderCount(int frame) {
        std::lock_guard lock(mutex_);
        return rendered.count(frame) ? rendered[frame] : 0;
    }
    std::map<int, int> renders() {
        std::lock_guard lock(mutex_);
        return rendered;
    }

    std::function<void(int)> gate;  // runs on the render thread before frame f is drawn
    int missing = -1;               // a frame that is never delivered

private:
    OutputSceneInfo scene_;
    std::mutex mutex_;
    std::map<int, int> rendered;
    Worker::WorkerThread thread_{"SyntheticRender"};
};

OutputSceneInfo makeScene(int frames, int width, int height) {
    OutputSceneInfo s;
    s.lastFrame = frames - 1;
    s.width = width;
    s.height = height;
    s.rate = 30;
    s.scale = 1;
    s.audioRate = 48000;
    s.outputAudio = true;
    return s;
}

// The services an export needs, for the whole suite: GPU, events and the main window.
class OutputServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ensureUnattended();
        System::FileName::initializeVariableList();
        System::Singleton<Setting::SettingService>::acquire();
        System::Singleton<Media::ImageService>::acquire();
        System::Singleton<Media::Direct2DService>::acquire();
        System::Singleton<Media::Direct3DService>::acquire();
        System::Singleton<Resource::ResourceService>::acquire();
        System::Singleton<Event::EventService>::acquire();
        System::Singleton<Window::WindowService>::acquire();
    }
    static void TearDownTestSuite() {
        System::Singleton<Window::WindowService>::release();
        System::Singleton<Event::EventService>::release();
        System::Singleton<Resource::ResourceService>::release();
        System::Singleton<Media::Direct3DService>::release();
        System::Singleton<Media::Direct2DService>::release();
        System::Singleton<Media::ImageService>::release();
        System::Singleton<Setting::SettingService>::release();
    }

    void SetUp() override {
        output.acquire();
        storedPath.clear();
        service().storeOutputFile = [this](const std::wstring& path) { storedPath = path; };
    }
    void TearDown() override { output.release(); }

    static Plugin::OutputService& service() { return *System::Singleton<Plugin::OutputService>::instance(); }

    // Runs the program's message loop until the export has ended (command 12 handled); step is
    // called every 10 ms on the user-interface thread meanwhile.
    static void runUntilEnded(const std::function<void()>& step = {}) {
        auto& window = *System::Singleton<Window::WindowService>::instance();
        Sync::Timer tick;
        tick.setInterval(10);
        auto start = std::chrono::steady_clock::now();
        window.addWaitHandle(tick.handle(), [&] {
            if (step) step();
            if (!service().isExporting() || std::chrono::steady_clock::now() - start > std::chrono::seconds(60))
                PostQuitMessage(0);
        });
        window.processMessage();
        window.removeWaitHandle(tick.handle());
    }

    static int modalCount(const wchar_t* text) {
        const char* path = getenv("KELVRA2_UNATTENDED");
        auto bytes = readFile(path ? path : "");
        std::string all(bytes.begin(), bytes.end()), needle = System::toUtf8(text);
        int count = 0;
        for (size_t p = 0; (p = all.find(needle, p)) != std::string::npos; p += needle.size()) ++count;
        return count;
    }

    struct OutputHolder {
        void acquire() { System::Singleton<Plugin::OutputService>::acquire(); }
        void release() { System::Singleton<Plugin::OutputService>::release(); }
    } output;
    std::wstring storedPath;
};

// Raw BGR24 frames as ffmpeg decodes them (top row first) and the 16-bit samples of a range.
void writeExpected(const std::string& base, const OutputSceneInfo& s, int first, int count) {
    int w = s.outputWidth ? s.outputWidth : s.width, h = s.outputHeight ? s.outputHeight : s.height;
    int step = s.width / w;
    std::vector<uint8_t> video, audio;
    for (int f = first; f < first + count; ++f)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int b = 0; b < 3; ++b) video.push_back(renderedByte(f, x * step, y * step, b));
    for (int64_t i = sampleOfFrame(s, first); i < sampleOfFrame(s, first + count); ++i)
        for (int c = 0; c < 2; ++c) {
            auto v = int16_t(std::clamp(std::nearbyint(renderedSample(i, c) * 32768.0f), -32768.0f, 32767.0f));
            audio.push_back(uint8_t(v));
            audio.push_back(uint8_t(uint16_t(v) >> 8));
        }
    writeFile(base + ".video.raw", video);
    writeFile(base + ".audio.raw", audio);
}

}  // namespace

TEST_F(OutputServiceTest, WritersInRegistrationOrder) {
    const auto& writers = service().writers();
    ASSERT_EQ(writers.size(), 4u);
    const char* names[] = {"AVIファイル出力", "PNGファイル出力", "JPEGファイル出力", "連番ファイル出力"};
    const uint32_t flags[] = {7, 13, 13, 5};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(System::toUtf8(writers[i]->name), names[i]);
        EXPECT_EQ(writers[i]->kindFlags, flags[i]);
        EXPECT_EQ(writers[i]->order, int(i));
    }
    EXPECT_TRUE(service().getInformationList().empty());
    for (int bad : {-1, 4}) {
        try {
            service().outputFile(bad, nullptr);
            ADD_FAILURE() << "no exception for writer " << bad;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("not found output plugin."), std::string::npos) << e.what();
        }
    }
}

// A cancelled save dialog starts nothing and leaves "output.file" alone.
TEST_F(OutputServiceTest, CancelledDialogStartsNothing) {
    _putenv("KELVRA2_MODAL_TEXTS=");
    service().sceneInfo = [] { return makeScene(5, 16, 8); };
    int before = modalCount(L"selectSaveFile");
    service().outputFile(0, nullptr);
    EXPECT_EQ(modalCount(L"selectSaveFile"), before + 1);
    EXPECT_FALSE(service().isExporting());
    EXPECT_TRUE(storedPath.empty());
}

// A selection exports just its frames, each rendered once, scaled to the output size; the end
// comes back through command 12 and leaves the caches empty and input enabled.
TEST_F(OutputServiceTest, ToolExportSelectionScaled) {
    struct Case {
        const char* name;
        int selectionStart, selectionEnd, outputWidth, outputHeight;
        int first, count;
        int sceneWidth = 64, sceneHeight = 36;
    };
    const Case cases[] = {
        {"service_selection_scaled", 10, 19, 32, 18, 10, 10},
        {"service_whole_scene", -1, -1, 0, 0, 0, 30},
        // 90-byte rows: the rows packed on the device carry the file's padding to 92 bytes.
        {"service_padded_rows", -1, -1, 0, 0, 0, 30, 30, 17},
    };
    std::string folder = outputFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutputSceneInfo scene = makeScene(30, c.sceneWidth, c.sceneHeight);
        scene.selectionStart = c.selectionStart;
        scene.selectionEnd = c.selectionEnd;
        scene.outputWidth = c.outputWidth;
        scene.outputHeight = c.outputHeight;
        auto renderer = std::make_shared<SyntheticRenderer>(scene);
        service().setRenderer(renderer);
        service().sceneInfo = [scene] { return scene; };
        std::string path = folder + "\\" + c.name + ".avi";
        _putenv(("KELVRA2_MODAL_TEXTS=" + path).c_str());
        service().outputFile(0, nullptr);
        ASSERT_TRUE(service().isExporting());
        EXPECT_EQ(System::toUtf8(storedPath), path);
        EXPECT_FALSE(System::Singleton<Window::WindowService>::instance()->isInputEnabled());
        // The footer shows the progress text with its detail after one blank.
        EXPECT_TRUE(System::toUtf8(Window::WindowFooter::progressText()).starts_with("ファイル出力中 "))
            << System::toUtf8(Window::WindowFooter::progressText());
        runUntilEnded();
        EXPECT_FALSE(service().isExporting());

        auto renders = renderer->renders();
        EXPECT_EQ(renders.size(), size_t(c.count));
        for (int f = c.first; f < c.first + c.count; ++f) EXPECT_EQ(renders[f], 1) << f;
        EXPECT_EQ(service().imageCache().count(), 0u);
        EXPECT_TRUE(System::Singleton<Window::WindowService>::instance()->isInputEnabled());
        EXPECT_TRUE(Window::WindowFooter::progressText().empty());
        writeExpected(folder + "\\" + c.name, scene, c.first, c.count);
    }
    _putenv("KELVRA2_MODAL_TEXTS=");
}

// Escape asks; Cancel goes on, OK stops after the frame being written; the file stays valid.
// A second export asked for meanwhile is ignored.
TEST_F(OutputServiceTest, ToolExportEscapeCancels) {
    std::string folder = outputFolder();
    OutputSceneInfo scene = makeScene(40, 32, 16);
    auto renderer = std::make_shared<SyntheticRenderer>(scene);
    Sync::Event release3, release6;
    std::atomic<int> waitingAt{-1};
    renderer->gate = [&](int frame) {
        if (frame != 3 && frame != 6) return;
        waitingAt = frame;
        (frame == 3 ? release3 : release6).wait();
    };
    service().setRenderer(renderer);
    service().sceneInfo = [scene] { return scene; };
    _putenv("KELVRA2_MODAL_ANSWERS=2,1");
    const wchar_t* question = L"ファイル出力を中断しますか？";
    int asked = modalCount(question);
    std::string path = folder + "\\service_cancel.avi";
    ASSERT_TRUE(service().outputFileTo(0, widen(path)));
    EXPECT_FALSE(service().outputFileTo(0, widen(folder + "\\service_second.avi")));
    HWND window = Window::WindowService::mainWindow();
    int state = 0;
    runUntilEnded([&] {
        switch (state) {
        case 0:
        case 2:
            if (waitingAt == (state == 0 ? 3 : 6)) {
                PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
                ++state;
            }
            break;
        case 1:
            if (modalCount(question) == asked + 1) {
                EXPECT_FALSE(service().runningFile()->isCancelled());
                release3.set();
                ++state;
            }
            break;
        case 3:
            if (service().runningFile()->isCancelled()) {
                release6.set();
                ++state;
            }
            break;
        }
    });
    _putenv("KELVRA2_MODAL_ANSWERS=");
    release3.set();  // never leave the render thread waiting on a failed run
    release6.set();
    EXPECT_EQ(state, 4);
    EXPECT_EQ(modalCount(question), asked + 2);
    EXPECT_FALSE(service().isExporting());
    EXPECT_EQ(renderer->renders().size(), 7u);  // frames 0 to 6, then the writer stops
    writeExpected(folder + "\\service_cancel", scene, 0, 7);
}

// The numbered writer's series would write an image the project reads, named in another case
// and through the short form of its folder, or by its own short name: the export from the save
// dialog is refused with the box naming the image and why, nothing of the series is written and
// the image keeps its bytes. A read-only image of the series is refused the same way.
TEST_F(OutputServiceTest, SeriesOverAReadOrReadOnlyImageIsRefused) {
    const std::string folder = outputFolder();
    OutputSceneInfo scene = makeScene(10, 16, 8);
    service().setRenderer(std::make_shared<SyntheticRenderer>(scene));
    service().sceneInfo = [scene] { return scene; };
    const std::string image = folder + "\\guard_series05.png";
    const std::vector<uint8_t> bytes = {1, 2, 3, 4};
    SetFileAttributesA(image.c_str(), FILE_ATTRIBUTE_NORMAL);
    writeFile(image, bytes);
    wchar_t shortFolder[MAX_PATH] = {};
    ASSERT_GT(GetShortPathNameW(widen(folder).c_str(), shortFolder, MAX_PATH), 0u);
    wchar_t shortImage[MAX_PATH] = {};
    ASSERT_GT(GetShortPathNameW(widen(image).c_str(), shortImage, MAX_PATH), 0u);
    ASSERT_NE(std::wstring(shortImage).find(L'~'), std::wstring::npos);
    const wchar_t* const reads = L"the output would write over a file the project reads: ";
    struct Case {
        const char* name;
        std::wstring read;  // the image's path as the project names it; empty: not read
        const wchar_t* reason;
    } cases[] = {{"read", std::wstring(shortFolder) + L"\\GUARD_SERIES05.PNG", reads},
                 {"read by its short name", shortImage, reads},
                 {"read-only", L"", L"the output file is read-only: "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service().projectFiles = [&] {
            if (c.read.empty()) return std::vector<Plugin::OutputTarget::ReadFile>{};
            return std::vector<Plugin::OutputTarget::ReadFile>{{c.read, L"scene 0, layer=0"}};
        };
        if (c.read.empty()) SetFileAttributesA(image.c_str(), FILE_ATTRIBUTE_READONLY);
        _putenv(("KELVRA2_MODAL_TEXTS=" + folder + "\\guard_series.png").c_str());
        _putenv("KELVRA2_MODAL_ANSWERS=1");  // the writer's question about the image that exists: OK
        const int refused = modalCount(c.reason);
        service().outputFile(3, nullptr);
        EXPECT_FALSE(service().isExporting());
        EXPECT_EQ(modalCount(c.reason), refused + 1);
        EXPECT_EQ(readFile(image), bytes);
        EXPECT_EQ(GetFileAttributesA((folder + "\\guard_series00.png").c_str()), INVALID_FILE_ATTRIBUTES);
    }
    SetFileAttributesA(image.c_str(), FILE_ATTRIBUTE_NORMAL);
    service().projectFiles = nullptr;
    _putenv("KELVRA2_MODAL_TEXTS=");
    _putenv("KELVRA2_MODAL_ANSWERS=");
}

// Frames come through the export caches: concurrent requests share one render, read-ahead
// follows the cache size, requests are clamped to the scene, and missing renders are empty.
TEST_F(OutputServiceTest, CacheSourceRendersOnceAndReadsAhead) {
    OutputSceneInfo scene = makeScene(10, 16, 8);
    auto renderer = std::make_shared<SyntheticRenderer>(scene);
    Sync::Event release;
    std::atomic<bool> gated{true};
    renderer->gate = [&](int frame) {
        if (frame == 5 && gated) release.wait();
    };
    renderer->missing = 7;
    Plugin::OutputCacheSource source(service().imageCache(), service().audioCache(), renderer, scene.lastFrame, 16, 8);

    std::shared_ptr<Media::ImageBuffer> a, b;
    std::thread first([&] { a = source.getVideo(5, 88, 1); });
    std::thread second([&] { b = source.getVideo(5, 88, 1); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    gated = false;
    release.set();
    first.join();
    second.join();
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(renderer->renderCount(5), 1);
    EXPECT_EQ(a->row(2)[4 * 5], renderedByte(5, 5, 2, 0));

    source.setVideoCacheSize(4);
    source.getVideo(0, 88, 1);
    source.getVideo(1, 88, 1);
    service().imageCache().clear();  // lets the read-ahead finish
    auto renders = renderer->renders();
    EXPECT_EQ(renders, (std::map<int, int>{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {5, 1}}));

    source.setVideoCacheSize(1);
    EXPECT_FALSE(source.getVideo(7, 88, 1));
    EXPECT_TRUE(source.getVideo(100, 88, 1));
    EXPECT_EQ(renderer->renderCount(9), 1);

    auto audio = source.getAudio(2, 1);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->sampleCount, 1600u);
    EXPECT_EQ(audio->bytesPerSample, 4u);
    auto* samples = reinterpret_cast<const int16_t*>(audio->data.pointer);
    EXPECT_EQ(samples[1], int16_t(std::nearbyint(renderedSample(3200, 1) * 32768.0f)));  // full scale 32768
    auto floats = source.getAudio(3, 3);
    EXPECT_EQ(floats->bytesPerSample, 8u);
    EXPECT_EQ(reinterpret_cast<const float*>(floats->data.pointer)[0], renderedSample(4800, 0));
}

// The footer text, the cache sizes of a file, and the summary and starting path of the dialog.
TEST(OutputFile, ProgressTextAndCacheSizes) {
    struct Case {
        int done, total;
        uint64_t elapsed;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, 0, "0.00% (0/0)"},
        {14, 100, 60000, "14.00% (14/100)"},
        {50, 100, 14999, "50.00% (50/100)"},
        {50, 100, 20000, "50.00% (50/100) | RemainingTime 00:00:20 (2.50fps)"},
    };
    OutputSceneInfo scene = makeScene(100, 8, 8);
    Plugin::AviFileSaveFile file(L"unused.avi", scene, nullptr, {});
    for (const Case& c : cases) {
        file.setProgress(c.done, c.total);
        file.progress.startTime = 1000;
        EXPECT_EQ(System::toUtf8(file.getProgressText(1000 + c.elapsed)), c.text);
    }
    for (auto [asked, kept] : {std::pair{0, 1}, {-3, 1}, {1, 1}, {2, 2}, {8, 8}}) {
        file.setVideoCacheSize(asked);
        file.setAudioCacheSize(asked);
        EXPECT_EQ(file.videoCacheSize, kept);
        EXPECT_EQ(file.audioCacheSize, kept);
    }
}

TEST(OutputPlugin, DialogPathAndSummary) {
    Plugin::AviFileSave avi;
    Plugin::PngFileSave png;
    Plugin::SequentialFileSave sequence;
    OutputSceneInfo scene = makeScene(300, 1920, 1080);
    scene.audioRate = 44100;
    scene.projectPath = L"C:\\projects\\demo.kvp2";
    EXPECT_EQ(System::toUtf8(png.getDefaultOutputPath(scene)), "C:\\projects\\");
    const std::pair<const wchar_t*, const char*> paths[] = {
        {L"C:\\out\\movie.avi", "C:\\out\\movie.png"},
        {L"C:\\out\\movie.png", "C:\\out\\movie.png"},
        {L"C:\\dir.v2\\name", "C:\\dir.v2\\name.png"},
    };
    for (auto [stored, expected] : paths) {
        scene.outputFile = stored;
        EXPECT_EQ(System::toUtf8(png.getDefaultOutputPath(scene)), expected);
    }
    scene.outputFile = L"C:\\out\\movie.avi";
    EXPECT_EQ(System::toUtf8(avi.getDefaultOutputPath(scene)), "C:\\out\\movie.avi");

    EXPECT_EQ(System::toUtf8(avi.getSceneSummaryText(scene)), "1920x1080 / 30fps / 44.1khz / 00:10.00");
    EXPECT_EQ(System::toUtf8(png.getSceneSummaryText(scene)), "1920x1080");
    scene.outputAudio = false;
    scene.outputWidth = 1280;
    scene.outputHeight = 720;
    scene.selectionStart = 30;
    scene.selectionEnd = 74;
    EXPECT_EQ(System::toUtf8(sequence.getSceneSummaryText(scene)), "1280x720 / 30fps / 00:01.50(選択範囲)");
    // A rational rate is named by its frame-rate preset (system.conf, read by the settings).
    System::Singleton<Setting::SettingService>::Holder settings;
    scene.rate = 30000, scene.scale = 1001;
    EXPECT_EQ(System::toUtf8(sequence.getSceneSummaryText(scene)).substr(0, 19), "1280x720 / 29.97fps");
}
