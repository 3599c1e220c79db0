// The image cache (files, video frames, scene frames) and the VRAM cache in front of it.
#include <gtest/gtest.h>

#include "core/SettingService.h"

#include <atomic>

#include "common/ComEnvironment.h"
#include "core/EventService.h"
#include "core/FileName.h"
#include "core/ModalRecord.h"
#include "core/Singleton.h"
#include "core/TestFiles.h"
#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"
#include "media/ImageService.h"
#include "media/ResourceService.h"
#include "plugin/InputService.h"
#include "render/CacheInstance.h"
#include "window/WindowService.h"

namespace {

// ".vid" files of 300 frames at 30/1 whose frames are 64 x 64 images; "missing" opens nothing.
class FrameReader : public Plugin::InputPlugin {
public:
    // Reports each read to its reader and returns a new buffer every time, so an equal pointer in
    // a test proves that the cache answered and not the file.
    struct File : Plugin::InputFile {
        explicit File(FrameReader& r) : owner(r) {}
        std::shared_ptr<Media::ImageBuffer> readVideo(int frame) override {
            ++owner.reads;
            owner.lastFrame = frame;
            return Media::ImageBuffer::create(87, 64, 64);
        }
        // A plain reference: the reader has to outlive the files it opened.
        FrameReader& owner;
    };
    FrameReader() : InputPlugin(L"Frame Reader", Plugin::makeFileFilter({{L"Vid (*.vid)", L"*.vid"}}), 1) {}
    std::shared_ptr<Plugin::InputFile> createFile(const std::wstring& path, int) override {
        // Counted before the name is checked, so failed opens count too.
        ++opens;
        if (path.find(L"missing") != std::wstring::npos) return {};
        auto f = std::make_shared<File>(*this);
        f->flag = 1;
        f->frameCount = 300;
        f->rate = 30;
        f->scale = 1;
        f->format = 87;
        f->width = f->height = 64;
        return f;
    }
    std::atomic<int> reads{0};
    std::atomic<int> opens{0};
    // -1 until a first frame is read.
    std::atomic<int> lastFrame{-1};
};

struct MediaCacheTest : ::testing::Test {
    void SetUp() override {
        // The factory keeps the instance in reader, which is how the tests reach the counters of
        // the very plugin that the service uses.
        input->registerPlugin([this] { return reader = std::make_shared<FrameReader>(); }, "FrameReader");
        input->updateExtTypeList();
        caches = std::make_unique<Cache::CacheSet>(*input);
    }
    // The caches were built on the input service, so they go before its holder lets it go.
    void TearDown() override { caches.reset(); }
    System::Singleton<Media::ImageService>::Holder images;
    System::Singleton<Plugin::InputService>::Holder input;
    std::shared_ptr<FrameReader> reader;
    std::unique_ptr<Cache::CacheSet> caches;
};

TEST_F(MediaCacheTest, VideoFramesLoadOnceByTime) {
    auto& cache = caches->imageCache();
    cache.preloadVideoFrame(L"a.vid", 0, 1.0);
    auto frame = cache.getVideoFrame(L"a.vid", 0, 1.0);
    ASSERT_TRUE(frame);
    // 1.0 s at 30/1 is frame 30; 1.01 s is 30.3 and falls on the same frame.
    EXPECT_EQ(reader->lastFrame, 30);
    EXPECT_EQ(cache.getVideoFrame(L"a.vid", 0, 1.01).get(), frame.get());  // the same frame 30
    // The preload and both gets share one read.
    EXPECT_EQ(reader->reads, 1);
    EXPECT_EQ(cache.getVideoFrame(L"missing.vid", 0, 0), nullptr);
    EXPECT_THROW(cache.getVideoFrame(L"a.vid", 51, 0), std::exception);
    // The store holds exactly one picture: neither the file that failed to open nor the refused
    // call left anything in it.
    EXPECT_EQ(cache.store().total(), frame->data.size);
}

struct VramCacheTest : MediaCacheTest {
    void SetUp() override {
        MediaCacheTest::SetUp();
        // system.conf (read through the settings service) names the GPU's pixel formats.
        System::Singleton<Setting::SettingService>::acquire();
        System::Singleton<Media::Direct2DService>::acquire();
        System::Singleton<Media::Direct3DService>::acquire();
        System::Singleton<Resource::ResourceService>::acquire();
        // Owned by caches, so it is valid only until TearDown resets them.
        vram = &caches->vramCache();
        vram->setCacheSize(1);
    }
    // The caches go first, while the graphics and resource services still exist; the services are
    // then released in the reverse order of SetUp.
    void TearDown() override {
        MediaCacheTest::TearDown();
        System::Singleton<Resource::ResourceService>::release();
        System::Singleton<Media::Direct3DService>::release();
        System::Singleton<Media::Direct2DService>::release();
        System::Singleton<Setting::SettingService>::release();
    }
    Cache::VramCache* vram = nullptr;
};

TEST_F(VramCacheTest, OverBudgetFrameBypassesTheStoreNextFrame) {
    // Distinct names, so that every request adds its own 32 KiB to the frame's usage instead of
    // hitting a stored copy.
    auto name = [](int i) { return L"img" + std::to_wstring(i) + L".vid"; };
    // Frame 1 asks for 40 images of 32 KiB: more than the 1 MiB budget.
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(vram->getImageFile(name(i)));
    // 64 x 64 pixels at 8 bytes are 32768 bytes; forty of them make 1310720, past the budget of
    // 1048576.
    EXPECT_EQ(vram->usageThisFrame(), 40u * 64 * 64 * 8);
    vram->beginFrame();
    // The usage of the frame before decides: the caller still gets its image, but no copy is
    // stored.
    auto copy = vram->getImageFile(L"next.vid");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->width, 64u);
    EXPECT_FALSE(vram->isStored(L"next.vid"));
    // A frame below the budget lets the following one store again.
    vram->beginFrame();
    // The frame before used just one image, 32 KiB, so storing is on again.
    ASSERT_TRUE(vram->getResource(L"again.vid"));
    EXPECT_TRUE(vram->isStored(L"again.vid"));
    EXPECT_EQ(vram->getResource(L"again.vid").get(), vram->getResource(L"again.vid").get());
    EXPECT_EQ(vram->getImageFile(L"missing.vid"), nullptr);
}

TEST_F(VramCacheTest, RenderBuffersBySize) {
    vram->putRenderBuffer(7, 16, 8);
    ASSERT_TRUE(vram->getRenderBuffer(7, 16, 8));
    // A buffer of another size under the same key does not match, while 0 x 0 below accepts
    // whatever size is there.
    EXPECT_EQ(vram->getRenderBuffer(7, 8, 8), nullptr);
    EXPECT_TRUE(vram->getRenderBuffer(7, 0, 0));
    vram->setCacheSize(0);  // nothing is kept at size 0
    vram->putRenderBuffer(7, 16, 8);
    // Neither the new buffer nor the one put before the size change is found.
    EXPECT_EQ(vram->getRenderBuffer(7, 0, 0), nullptr);
    // Size 0 stops the storing, not the loading.
    EXPECT_TRUE(vram->getImageFile(L"z.vid"));
    EXPECT_FALSE(vram->isStored(L"z.vid"));
}

}  // namespace

TEST_F(MediaCacheTest, AFailedImageIsReportedOnceAndTriedAgainOnlyWhenTheFileChanges) {
    ModalRecord modal(L"image_failure_boxes.txt");
    System::Singleton<Event::EventService>::Holder events;
    System::Singleton<Window::WindowService>::Holder window;
    // "missing" in the name makes the reader refuse the file although it exists on disk, which
    // lets the test change the file and watch for a new try.
    const std::wstring path = System::FileName::expanded(L"%AppData%\\missing_image.vid");
    writeBytes(path, "first");
    auto& cache = caches->imageCache();
    // Six requests, preloads and gets together, must lead to a single open.
    for (int i = 0; i < 3; ++i) {
        cache.preloadImageFile(path);
        EXPECT_EQ(cache.getImageFile(path), nullptr);
    }
    EXPECT_EQ(reader->opens, 1);
    // The new text also has another length, 12 bytes instead of 5, so the change does not show in
    // the file time alone.
    writeBytes(path, "changed file");
    EXPECT_EQ(cache.getImageFile(path), nullptr);
    EXPECT_EQ(reader->opens, 2);
    // Windows delivers the quit message only after the other posted messages, so the loop shows
    // the waiting boxes first and then returns instead of blocking.
    PostQuitMessage(0);
    window->processMessage();
    const std::string boxes = modal.boxes();
    // One line per box: one for the first content and one for the changed file.
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), '\n'), 2) << boxes;
    EXPECT_NE(boxes.find("missing_image.vid"), std::string::npos) << boxes;
    DeleteFileW(path.c_str());
}

TEST_F(MediaCacheTest, AStillImageLargerThanTheCacheIsKeptForTheNextFrames) {
    auto& cache = caches->imageCache();
    cache.setCacheSize(0);  // every image exceeds it
    auto first = cache.getImageFile(L"still.vid");
    ASSERT_TRUE(first);
    // Unlike the VRAM cache, which stores nothing at size 0, the image cache keeps this picture;
    // otherwise a large still image would be read from disk again on every frame.
    EXPECT_EQ(cache.getImageFile(L"still.vid").get(), first.get());
    EXPECT_EQ(reader->reads, 1);
    cache.setCacheSize(768);
}
