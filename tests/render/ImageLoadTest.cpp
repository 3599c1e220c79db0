// Image file objects rendered through the video worker: a still image's pixels in the frame, and
// numbered sequences (one image per frame, gaps repeating the previous image, the end held or looped).
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "common/BmpFile.h"
#include "common/PaintingFilter.h"
#include "common/RenderFrame.h"
#include "core/Text.h"
#include "effects/filter/BlurFilters.h"
#include "effects/filter/ClipFilters.h"
#include "effects/filter/TransformFilters.h"
#include "effects/object/InputEffects.h"
#include "effects/object/OutputEffects.h"
#include "media/ImageBuffer.h"
#include "ItemEventSender.h"
#include "media/GpuFixture.h"
#include "plugin/InputService.h"
#include "project/EditService.h"
#include "project/Scene.h"
#include "project/UpdateSection.h"
#include "render/CacheInstance.h"
#include "render/RenderVideoWorker.h"
#include "render/StillPictureCache.h"

namespace {

using Test::Float4;
using Test::PaintingFilter;
using Test::Rgb;
using Test::writeBmp;

Float4 toFloat(Rgb c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1}; }

// The colour of the image numbered n in the sequences below.
Rgb numberColor(int n) { return {uint8_t(n * 20), uint8_t(250 - n * 20), 64}; }

// A filter whose result the still-picture cache may stand for: it passes its input on and counts its runs.
class CountingCacheableFilter : public Effect::EffectBase, public Render::CacheableFilter {
public:
    CountingCacheableFilter() : EffectBase(L"test cacheable", Effect::kKindFilter, Effect::kMediaVideo) {}
    std::shared_ptr<EffectBase> create() const override { return nullptr; }
    Buffer filterVideo(Render::RenderObject&, Buffer input) override {
        ++runs;
        return input;
    }
    bool appendCacheKey(Render::RenderObject&, std::wstring& key) override {
        key += L"|counting " + std::to_wstring(level);
        return true;
    }
    int level = 0;
    std::atomic<int> runs{0};
};

// A filter that passes its input on without the still-picture cache standing for it: the image
// before it is a copy the filter may draw into.
class PassingFilter : public Effect::EffectBase {
public:
    PassingFilter() : EffectBase(L"test passing", Effect::kKindFilter, Effect::kMediaVideo) {}
    std::shared_ptr<EffectBase> create() const override { return nullptr; }
    Buffer filterVideo(Render::RenderObject&, Buffer input) override { return input; }
};

struct ImageLoadTest : ::testing::Test {
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        folder = std::wstring(temp) + L"kelvra2_image_load_" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(folder.c_str(), nullptr);
        input->updateExtTypeList();  // as the program does once every reader is registered
        System::Singleton<Edit::EditService>::acquire();
        edit = System::Singleton<Edit::EditService>::instance();
        scene = edit->project.getOrCreateScene(9);
        scene->width = 64, scene->height = 48;
        scene->background = {0, 0, 0, 0};
        worker = std::make_unique<Render::RenderVideoWorker>();
    }
    void TearDown() override {
        worker.reset();
        edit->project.scenes.erase(9);
        System::Singleton<Edit::EditService>::release();
        for (const auto& f : written) DeleteFileW(f.c_str());
        RemoveDirectoryW(folder.c_str());
    }

    std::wstring file(const std::wstring& name) {
        written.push_back(folder + L"\\" + name);
        return written.back();
    }
    // A 2 x 2 image of one colour.
    std::wstring solidFile(const std::wstring& name, Rgb c) {
        std::wstring path = file(name);
        writeBmp(path, 2, 2, {c, c, c, c});
        return path;
    }
    std::shared_ptr<Effect::ImageLoad> addImage(const std::wstring& path, bool numbered, int32_t start = 0,
                                                int32_t end = 99, int32_t layer = 0) {
        auto image = std::make_shared<Effect::ImageLoad>();
        image->file.setFilePath(path);
        image->sequence.value = numbered;
        auto object = scene->createEmptyObject(layer, start, end);
        object->effects = {image, std::make_shared<Effect::VideoOutput>()};
        scene->refreshObjectList();
        lastObject = object;
        return image;
    }
    // What the setting panel and the timeline send to the object's input inside their section.
    bool sendEvent(Effect::ItemEvent event, Effect::EffectItem* item = nullptr) {
        event.item = item;
        return ::Test::sendItemEvent(*edit, scene, lastObject, event);
    }
    bool itemChanged(Effect::EffectItem& item) {
        Effect::ItemEvent event;
        event.type = Effect::ItemEvent::kItemEdited;
        return sendEvent(event, &item);
    }
    std::vector<Float4> render(int32_t frame) { return ::Test::renderFrame(*worker, scene->id, frame); }
    static Float4 at(const std::vector<Float4>& pixels, int x, int y) { return pixels[size_t(y) * 64 + x]; }

    System::Singleton<Plugin::InputService>::Holder input;
    System::Singleton<Cache::CacheSet>::Holder caches;
    std::wstring folder;
    std::vector<std::wstring> written;
    Edit::EditService* edit = nullptr;
    std::shared_ptr<Edit::Scene> scene;
    std::shared_ptr<Edit::Object> lastObject;
    std::unique_ptr<Render::RenderVideoWorker> worker;
};

TEST_F(ImageLoadTest, StillImageRendersToTheFilesPixels) {
    const std::vector<Rgb> image = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},   {255, 255, 255},
                                    {64, 128, 192}, {200, 100, 50}, {16, 32, 48}, {0, 0, 0}};
    const std::wstring path = file(L"still.bmp");
    writeBmp(path, 4, 2, image);
    auto effect = addImage(path, false);
    EXPECT_EQ(System::toUtf8(effect->getDisplayName()), "still.bmp");
    EXPECT_TRUE(effect->isSupportedFile(path));
    EXPECT_FALSE(effect->isSupportedFile(folder + L"\\notes.txt"));

    auto pixels = render(0);
    ASSERT_EQ(pixels.size(), 64u * 48);
    // 4 x 2 centred in 64 x 48: columns 30..33, rows 23..24.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            EXPECT_PIXEL_NEAR(at(pixels, 30 + x, 23 + y), toFloat(image[size_t(y * 4 + x)]), 3e-3);
        }
    EXPECT_PIXEL_NEAR(at(pixels, 29, 23), (Float4{0, 0, 0, 0}), 1e-3);
    EXPECT_PIXEL_NEAR(at(pixels, 30, 25), (Float4{0, 0, 0, 0}), 1e-3);
}

// Images under a filter that may draw into its input take copies of their own, which count
// against the VRAM budget; a still drawn as it is uses the shared buffer, which counts nothing.
TEST_F(ImageLoadTest, FrameOverTheVramBudgetMakesTheNextFrameBypassTheStore) {
    auto& vram = caches->vramCache();
    vram.setCacheSize(1);  // 1 MiB; an image costs width x height x 8 bytes
    std::vector<Rgb> big(size_t(400) * 400, {10, 20, 30});
    const std::wstring large = file(L"large.bmp");
    writeBmp(large, 400, 400, big);
    const std::wstring small = solidFile(L"small.bmp", {1, 2, 3}), late = solidFile(L"late.bmp", {4, 5, 6});
    auto addCopied = [&](const std::wstring& path, int32_t layer) {
        addImage(path, false, 0, 99, layer);
        lastObject->effects.push_back(std::make_shared<PassingFilter>());
    };
    addCopied(small, 0);
    render(0);
    EXPECT_TRUE(vram.isStored(small));
    EXPECT_EQ(vram.usageThisFrame(), 2u * 2 * 8);

    // One image larger than the whole budget: counted like any other, and not kept.
    addCopied(large, 1);
    render(0);
    const uint64_t frameUsage = (400u * 400 + 2 * 2) * 8;
    EXPECT_EQ(vram.usageThisFrame(), frameUsage);
    EXPECT_FALSE(vram.isStored(large));
    // Each frame counts only its own images, and the frame after one over budget stores nothing
    // new; there a still drawn as it is gets a buffer of its own too, which counts.
    addCopied(late, 2);
    const std::wstring plain = solidFile(L"plain.bmp", {7, 8, 9});
    addImage(plain, false, 0, 99, 3);
    render(0);
    EXPECT_EQ(vram.usageThisFrame(), frameUsage + 2 * (2 * 2 * 8));
    EXPECT_FALSE(vram.isStored(late));
    EXPECT_FALSE(vram.isStored(plain));
}

// A still larger than the whole budget shows in every frame, each frame making its GPU buffer
// anew. Drawn as it is, it counts nothing, so the next image is stored; taken as a copy, it
// counts in every frame, the frame after it bypasses the store, and the one after that stores.
TEST_F(ImageLoadTest, AnImageOverTheWholeVramBudgetIsMadeAnewInEveryFrame) {
    auto& vram = caches->vramCache();
    vram.setCacheSize(1);
    const std::wstring huge = file(L"huge.bmp"), small = solidFile(L"small.bmp", {1, 2, 3});
    const std::wstring later = solidFile(L"later.bmp", {4, 5, 6});
    writeBmp(huge, 400, 400, std::vector<Rgb>(size_t(400) * 400, {200, 100, 50}));
    addImage(huge, false, 0, 9);
    addImage(small, false, 10, 10);
    addImage(huge, false, 20, 29);
    lastObject->effects.push_back(std::make_shared<PassingFilter>());
    addImage(later, false, 30, 39);
    for (int frame : {0, 1, 20, 21}) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        EXPECT_PIXEL_NEAR(at(render(frame), 32, 24), toFloat({200, 100, 50}), 3e-3);
        EXPECT_EQ(vram.usageThisFrame(), frame < 20 ? 0u : 400u * 400 * 8);
        EXPECT_FALSE(vram.isStored(huge));
        if (frame == 1) {
            render(10);
            EXPECT_TRUE(vram.isStored(small));
        }
    }
    const auto first = vram.getResource(huge);
    ASSERT_TRUE(first);
    EXPECT_NE(vram.getResource(huge), first) << "a new buffer past the store";
    render(30);  // the frame after the copied one bypasses the store
    EXPECT_FALSE(vram.isStored(later));
    render(31);
    EXPECT_TRUE(vram.isStored(later));
}

TEST_F(ImageLoadTest, NumberedSequenceWithGapsRepeatsThePreviousImage) {
    for (const wchar_t* n : {L"05", L"06", L"07", L"08", L"10"})
        solidFile(L"shot00" + std::wstring(n) + L".bmp", numberColor(std::stoi(n)));
    solidFile(L"shotA0009.bmp", {255, 255, 255});  // another prefix: not part of the sequence
    auto effect = addImage(folder + L"\\shot0007.bmp", false);
    effect->sequence.value = 1;
    // Switching "連番ファイル" on plays the whole sequence and fits the object to it.
    ASSERT_TRUE(itemChanged(effect->sequence));
    EXPECT_EQ(effect->number.valueAt(0), 7);
    EXPECT_EQ(effect->number.valueAt(1), 10);
    EXPECT_EQ(lastObject->end, 3);  // numbers 7 to 10: four frames at speed 100

    auto info = effect->getSequenceInfo();
    EXPECT_EQ(info.firstNumber, 7);  // shot0005 and shot0006 come before the chosen file
    EXPECT_EQ(info.lastNumber, 10);
    EXPECT_EQ(info.count, 3u);

    // The speed sets the length; the range stays.
    effect->speed.setValue(200, 0);
    ASSERT_TRUE(itemChanged(effect->speed));
    EXPECT_EQ(lastObject->end, 1);
    effect->speed.setValue(100, 0);
    ASSERT_TRUE(itemChanged(effect->speed));
    EXPECT_EQ(lastObject->end, 3);
    lastObject->end = 99;  // longer than the sequence, to show what follows its end
    scene->refreshObjectList();

    // One image per frame: 7, 8, (9 is missing: 8 again), 10, and after the end the last image stays.
    const int shown[] = {7, 8, 8, 10, 10, 10};
    for (int frame = 0; frame < 6; ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        auto pixels = render(frame);
        ASSERT_EQ(pixels.size(), 64u * 48);
        EXPECT_PIXEL_NEAR(at(pixels, 31, 23), toFloat(numberColor(shown[frame])), 3e-3);
    }

    // With the loop on the sequence starts again after its fourth frame.
    effect->loop.value = 1;
    const int looped[] = {7, 8};
    for (int frame = 4; frame < 6; ++frame) {
        SCOPED_TRACE(testing::Message() << "looped frame " << frame);
        EXPECT_PIXEL_NEAR(at(render(frame), 31, 23), toFloat(numberColor(looped[frame - 4])), 3e-3);
    }
}

TEST_F(ImageLoadTest, SplitsAndEdgeDragsKeepTheImagesWhereTheyWere) {
    for (int n = 1; n <= 6; ++n) solidFile(L"cut0" + std::to_wstring(n) + L".bmp", numberColor(n));
    auto effect = addImage(folder + L"\\cut01.bmp", false, 10, 99);
    effect->sequence.value = 1;
    ASSERT_TRUE(itemChanged(effect->sequence));
    ASSERT_EQ(lastObject->end, 15);

    // The start edge dragged two frames right: the object starts on image 3.
    Effect::ItemEvent drag;
    drag.type = Effect::ItemEvent::kStartMoved;
    drag.frame = 10;
    lastObject->start = 12;
    ASSERT_TRUE(sendEvent(drag));
    EXPECT_EQ(effect->number.valueAt(0), 3);
    EXPECT_EQ(effect->number.valueAt(1), 6);
    EXPECT_PIXEL_NEAR(at(render(12), 31, 23), toFloat(numberColor(3)), 3e-3);

    // The end edge dragged one frame left: the range ends on image 5.
    drag.type = Effect::ItemEvent::kEndMoved;
    drag.frame = 15;
    lastObject->end = 14;
    ASSERT_TRUE(sendEvent(drag));
    EXPECT_EQ(effect->number.valueAt(1), 5);

    // The second part of a split at frame 13 starts where the whole object was at 13.
    Effect::ItemEvent split;
    split.type = Effect::ItemEvent::kSplit;
    split.sourceObject = std::make_shared<Edit::Object>();
    split.sourceObject->start = 12, split.sourceObject->end = 14;
    lastObject->start = 13;
    ASSERT_TRUE(sendEvent(split));
    EXPECT_EQ(effect->number.valueAt(0), 4);

    // With "FixedMovieTimeRange" an edge drag leaves the range as it is.
    edit->settings().fixedMovieTimeRange = 1;
    drag.type = Effect::ItemEvent::kStartMoved;
    drag.frame = 13;
    lastObject->start = 14;
    EXPECT_FALSE(sendEvent(drag));
    EXPECT_EQ(effect->number.valueAt(0), 4);
    edit->settings().fixedMovieTimeRange = 0;
}

TEST_F(ImageLoadTest, SwitchingTheDisplayedSceneWaitsForThePreLoadsAndDropsSceneFrames) {
    auto& store = caches->imageCache().store();
    const Cache::ImageCacheKey sceneFrame{Cache::makeSceneSourceName(9), 0}, running{L"running", 0}, queued{L"queued", 0};
    store.put(sceneFrame, Media::ImageBuffer::create(87, 1, 1), 4);
    std::atomic<bool> queuedRan{false}, started{false};
    store.preLoad(running, [&] {
        started = true;
        Sleep(200);
        store.put(running, Media::ImageBuffer::create(87, 1, 1), 4);
    });
    store.preLoad(queued, [&] { queuedRan = true; });
    while (!started) Sleep(1);
    edit->updateScene(9);
    EXPECT_TRUE(store.contains(running));  // the load under way finished before the switch
    EXPECT_FALSE(queuedRan);               // what had not begun is not loaded for the old display
    EXPECT_FALSE(store.contains(sceneFrame));
    EXPECT_EQ(edit->currentScene, scene);
}

TEST_F(ImageLoadTest, NamesThatFormNoSequenceShowNothing) {
    struct Case {
        const wchar_t* name;
        bool numbered;
        bool drawn;
    } cases[] = {
        {L"plain.bmp", false, true},          // a still image
        {L"plain.bmp", true, false},          // no digits before the extension: no sequence, no picture
        {L"big99999999999.bmp", true, false}, // a number too long for an integer leaves the sequence empty
        {L"missing.bmp", false, false},       // an unreadable file gives no picture
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(System::toUtf8(c.name));
        edit->project.scenes.erase(9);
        scene = edit->project.getOrCreateScene(9);
        scene->width = 64, scene->height = 48;
        std::wstring path = std::wstring(c.name) == L"missing.bmp" ? folder + L"\\missing.bmp" : solidFile(c.name, {90, 90, 90});
        auto effect = addImage(path, c.numbered);
        if (c.numbered) EXPECT_EQ(effect->getSequenceInfo().count, 0u);
        auto pixels = render(0);
        ASSERT_EQ(pixels.size(), 64u * 48);
        const Float4 expected = c.drawn ? toFloat({90, 90, 90}) : Float4{0, 0, 0, 0};
        EXPECT_PIXEL_NEAR(at(pixels, 32, 24), expected, 3e-3);
    }
}

TEST_F(ImageLoadTest, ItemsEventsAndPanelState) {
    Effect::ImageLoad effect;
    const char* names[] = {"ファイル", "表示番号", "再生速度", "ループ再生", "連番ファイル"};
    ASSERT_EQ(effect.items.size(), 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(System::toUtf8(effect.items[i]->name), names[i]);
    EXPECT_EQ(effect.number.type, Effect::kItemFrameNumber);
    EXPECT_EQ(System::toUtf8(effect.number.movement->name), "再生範囲");
    EXPECT_EQ(System::toUtf8(effect.getDisplayName()), "画像ファイル");
    effect.updateItemState();
    EXPECT_TRUE(effect.number.hide && effect.speed.hide && effect.loop.hide);
    effect.sequence.value = 1;
    effect.updateItemState();
    EXPECT_FALSE(effect.number.hide || effect.speed.hide || effect.loop.hide);

    // A file the readers cannot open is cleared again; a readable one stays.
    Effect::ItemEvent edited;
    edited.type = Effect::ItemEvent::kItemEdited;
    edited.item = &effect.file;
    effect.file.path = solidFile(L"notes.txt", {1, 2, 3});
    EXPECT_FALSE(effect.onItemEvent(edited));
    EXPECT_EQ(effect.file.path.size(), 0u);
    const std::wstring first = solidFile(L"take01.bmp", {1, 2, 3});
    solidFile(L"take02.bmp", {1, 2, 3});
    effect.file.path = first;
    EXPECT_TRUE(effect.onItemEvent(edited));
    EXPECT_EQ(effect.getSequenceInfo().count, 2u);
    // A dropped file replaces the path and the sequence is found again for it.
    Effect::ItemEvent dropped;
    dropped.type = Effect::ItemEvent::kFileDropped;
    dropped.path = folder + L"\\take02.bmp";
    EXPECT_TRUE(effect.onItemEvent(dropped));
    EXPECT_EQ(System::toUtf8(effect.getDisplayName()), "take02.bmp");
    auto info = effect.getSequenceInfo();
    EXPECT_EQ(info.firstNumber, 2);
    EXPECT_EQ(info.count, 1u);
}

}  // namespace

namespace {

// A clipping filter through the render walk: the kept part of the picture stays where it was, and
// cutting everything away ends the object's chain, so nothing of it is drawn.
TEST_F(ImageLoadTest, ClippingKeepsThePartInPlaceAndAnOverCutDrawsNothing) {
    const Rgb colour{200, 100, 50};
    std::vector<Rgb> pixels(size_t(8) * 6, colour);
    const std::wstring path = file(L"clipped.bmp");
    writeBmp(path, 8, 6, pixels);
    addImage(path, false);
    auto clip = std::make_shared<Effect::ClipFilter>();
    clip->left.setValue(4, 0);
    lastObject->effects.push_back(clip);
    // The 8 x 6 picture covers columns 28 to 35 of the 64 x 48 frame; the left half is cut.
    auto frame = render(0);
    EXPECT_NEAR(at(frame, 30, 24)[3], 0, 1e-3);
    EXPECT_PIXEL_NEAR(at(frame, 33, 24), toFloat(colour), 2e-3);
    EXPECT_PIXEL_NEAR(at(frame, 35, 24), toFloat(colour), 2e-3);
    clip->right.setValue(4, 0);
    lastObject->effects.push_back(std::make_shared<Effect::ResizeFilter>());
    frame = render(0);
    for (int x = 26; x < 38; ++x) EXPECT_NEAR(at(frame, x, 24)[3], 0, 1e-3) << x;
}

// ---- the filtered pictures of still images

TEST_F(ImageLoadTest, AStillsFilteredPictureIsMadeOnceUntilItsFileOrFilterValuesChange) {
    Render::StillPictureCache::instance().clear();
    const std::wstring path = solidFile(L"cached.bmp", {200, 100, 50});
    addImage(path, false);
    auto counting = std::make_shared<CountingCacheableFilter>();
    lastObject->effects.push_back(counting);
    for (int frame : {0, 1, 2}) EXPECT_PIXEL_NEAR(at(render(frame), 32, 24), toFloat({200, 100, 50}), 3e-3);
    EXPECT_EQ(counting->runs, 1);

    counting->level = 1;  // another value: filtered anew
    render(3);
    EXPECT_EQ(counting->runs, 2);

    // The file rewritten (a later write time): its new picture, filtered anew.
    writeBmp(path, 2, 2, std::vector<Rgb>(4, {10, 20, 250}));
    HANDLE handle = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    FILETIME later;
    GetSystemTimeAsFileTime(&later);
    reinterpret_cast<ULARGE_INTEGER&>(later).QuadPart += 100000000ull;  // ten seconds ahead
    SetFileTime(handle, nullptr, nullptr, &later);
    CloseHandle(handle);
    // The decoded and GPU copies go, as when the file is read again; the filtered one stays.
    caches->imageCache().store().clear();
    caches->vramCache().clear();
    EXPECT_PIXEL_NEAR(at(render(4), 32, 24), toFloat({10, 20, 250}), 3e-3);
    EXPECT_EQ(counting->runs, 3);

    // A real blur: the cached picture is the one the blur makes.
    auto blur = std::make_shared<Effect::BokashiFilter>();
    blur->range.setValue(2, 0);
    lastObject->effects.push_back(blur);
    auto made = render(5), again = render(6);
    EXPECT_EQ(counting->runs, 4);
    Render::StillPictureCache::instance().clear();
    auto fresh = render(7);
    for (int x = 26; x < 38; ++x)
        for (int y = 20; y < 28; ++y) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            EXPECT_PIXEL_NEAR(at(again, x, y), at(fresh, x, y), 1e-6);
            EXPECT_PIXEL_NEAR(at(made, x, y), at(fresh, x, y), 1e-6);
        }
    EXPECT_LT(at(fresh, 30, 24)[3], 0.99f);  // blurred: the edge fades
    EXPECT_GT(at(fresh, 30, 24)[3], 0.01f);
}

TEST_F(ImageLoadTest, FiltersThatDrawIntoTheirInputNeverReachTheSharedPictures) {
    Render::StillPictureCache::instance().clear();
    const Rgb colour{200, 100, 50};
    // The unfiltered still, and the picture after it taken and painted by the next object.
    addImage(solidFile(L"shared.bmp", colour), false);
    auto moved = std::make_shared<Effect::VideoOutput>();
    moved->x.setValue(10, 0);
    auto taker = scene->createEmptyObject(1, 0, 99);
    taker->effects = {std::make_shared<Effect::BeforeObjectLoad>(), moved, std::make_shared<PaintingFilter>()};
    // A cached filtered still whose chain goes on with a painting filter.
    auto cachedImage = addImage(solidFile(L"cached.bmp", colour), false, 0, 99, 2);
    auto counting = std::make_shared<CountingCacheableFilter>();
    auto painting = std::make_shared<PaintingFilter>();
    Effect::VideoOutput* output = static_cast<Effect::VideoOutput*>(lastObject->effects[1].get());
    output->y.setValue(10, 0);
    lastObject->effects.push_back(counting);
    lastObject->effects.push_back(painting);
    scene->refreshObjectList();
    for (int frame : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        auto pixels = render(frame);
        EXPECT_PIXEL_NEAR(at(pixels, 32, 24), toFloat(colour), 3e-3);        // the still itself, unpainted
        EXPECT_PIXEL_NEAR(at(pixels, 42, 24), (Float4{0, 0, 1, 1}), 3e-3);  // its painted copy
        EXPECT_PIXEL_NEAR(at(pixels, 32, 34), (Float4{0, 0, 1, 1}), 3e-3);  // the painted filtered still
    }
    EXPECT_EQ(counting->runs, 1);
    lastObject->effects.pop_back();  // without the painter the cached picture shows as it was made
    EXPECT_PIXEL_NEAR(at(render(2), 32, 34), toFloat(colour), 3e-3);
    EXPECT_EQ(counting->runs, 1);
    (void)cachedImage;
}

}  // namespace
