// The object area's picture at the zooms a user steps through, against pictures of the same
// scene kept beside this test (tests/ui/timeline/): object bodies of every kind, selected,
// clipping and sounding objects, names, section marks, one-pixel runs of short objects, a
// hidden and the current layer, the focus outline, the cursor and the scene's end. Drawing
// shortcuts (many bodies in one fill, one brush for many bands) must leave the picture as it is.
// With KELVRA2_WRITE_TIMELINE_PICTURES=1 in the environment the pictures are written instead,
// after a change meant to alter the look; a picture that differs is written beside the test
// program as timeline-zoom-N-shown.png.
#include <windows.h>

#include <string>
#include <vector>

#include "TimelineFixture.h"
#include "core/WindowMouseService.h"
#include "media/ImageBuffer.h"
#include "media/ImageService.h"

namespace {

using TimelineTest::Fixture;

std::wstring pictureFile(int32_t zoom) {
    std::wstring path = L"Z:";
    for (char c : std::string(KELVRA2_SOURCE_DIR "/tests/ui/timeline/zoom-")) path += c == '/' ? L'\\' : wchar_t(c);
    return path + std::to_wstring(zoom) + L".png";
}

void savePicture(const std::wstring& path, const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height) {
    Media::ImageService::Get().saveToFile(path, pixels.data(), width, height, width * 4, GUID_WICPixelFormat32bppBGRA,
                                          GUID_ContainerFormatPng);
}

// Pixels of a kept picture that differ from the screen's, or -1 when it cannot be read or has
// another size.
int64_t differingPixels(const std::wstring& path, const std::vector<uint32_t>& shown, uint32_t width, uint32_t height) {
    std::shared_ptr<Media::ImageBuffer> kept;
    try {
        kept = Media::ImageService::Get().loadFromFile(path);
    } catch (const std::exception&) {
        return -1;
    }
    if (!kept || kept->width != width || kept->height != height) return -1;
    int64_t differing = 0;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* rgba = kept->row(y);
        for (uint32_t x = 0; x < width; ++x, rgba += 4) {
            const uint32_t p = shown[size_t(y) * width + x];
            differing += rgba[0] != ((p >> 16) & 255) || rgba[1] != ((p >> 8) & 255) || rgba[2] != (p & 255);
        }
    }
    return differing;
}

TEST_F(Fixture, TheObjectAreaAtEachZoomShowsItsKeptPicture) {
    Edit::Scene& sc = scene();
    timeline().options.displayWaveform = 0;  // a waveform comes from a background build
    auto put = [&](const wchar_t* effect, int32_t layer, int32_t start, int32_t end, const wchar_t* name,
                   std::vector<int32_t> sections = {}) {
        auto o = sc.createObject(effect, layer, start, end);
        o->name = name;
        if (!sections.empty()) {
            o->sections = sections;
            o->setNumberItemsSection(o->sectionCount());
        }
        return o;
    };
    // Layer 0: named figures, one selected, a one-frame object; layer 1: a sound, a clipping
    // figure and a selected sound; layer 2: a group control with section points; layer 3
    // hidden; layer 4: one-frame objects every 10 frames (one-pixel runs when zoomed out);
    // layer 5: a video with sound dropped from a file; layers 6 to 9: the benchmark's pattern.
    put(L"図形", 0, 10, 89, L"名前 0");
    sc.selectObject(put(L"図形", 0, 100, 199, L"選択された図形"));
    put(L"図形", 0, 200, 200, L"");
    put(L"テキスト", 0, 230, 400, L"");
    put(L"音声ファイル", 1, 0, 150, L"音");
    put(L"図形", 1, 160, 260, L"クリッピング")->clipping = true;
    sc.selectObject(put(L"音声ファイル", 1, 300, 420, L"選択された音"));
    auto control = put(L"グループ制御", 2, 20, 300, L"", {30, 60});
    put(L"図形", 3, 40, 140, L"隠れた層");
    sc.getLayerObjectList(3).layer->hide = 1;
    for (int32_t f = 0; f < 3000; f += 10) put(L"図形", 4, f, f, L"");
    for (int layer = 6; layer < 10; ++layer)
        for (int i = 0; i < 60; ++i) put(L"図形", layer, i * 40 + layer, i * 40 + layer + 29, L"object", {10, 20});
    sc.refreshObjectList();
    edit->settings().adjustSceneByDropFile = 0;
    wchar_t folder[MAX_PATH];
    GetFullPathNameW(L"data\\ui\\v.avi", MAX_PATH, folder, nullptr);
    drop({folder}, timeline().frameX(60), rowY(5));
    ASSERT_EQ(sc.getLayerObjectList(5).objects.size(), 1u) << "the video is placed";
    sc.focus = control;
    area().resetFocus();
    sc.cursorFrame = 50;
    sc.cursorLayer = 1;

    const bool write = GetEnvironmentVariableW(L"KELVRA2_WRITE_TIMELINE_PICTURES", nullptr, 0) > 0;
    const Window::Rect r = area().fullRect();
    for (int32_t zoom : {20, 1000, 10000, 100000}) {
        timeline().setZoom(zoom, 0, true);
        timeline().refreshDisplay(-1);
        timeline().procPaint();
        const std::vector<uint32_t> shown = grabArea();
        if (write) {
            savePicture(pictureFile(zoom), shown, uint32_t(r.w), uint32_t(r.h));
            continue;
        }
        const int64_t differing = differingPixels(pictureFile(zoom), shown, uint32_t(r.w), uint32_t(r.h));
        EXPECT_EQ(differing, 0) << "zoom " << zoom;
        if (differing != 0)
            savePicture(L"timeline-zoom-" + std::to_wstring(zoom) + L"-shown.png", shown, uint32_t(r.w), uint32_t(r.h));
    }
}

}  // namespace
