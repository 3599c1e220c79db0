// The histogram window fed frames as the edit preview feeds them: statistics read from its text
// controls, bars from its bar pictures and the window's pixels, and nothing queued while hidden.
#include <dxgiformat.h>

#include <cstring>

#include "ToolsFixture.h"
#include "core/EventService.h"
#include "media/ImageBuffer.h"
#include "ui/tools/HistogramComponent.h"

namespace {

using Component::HistogramComponent;
using Component::HistogramControl;

// A frame of `black` pixels (0, 0, 0) followed in row order by white ones (255, 255, 255).
std::shared_ptr<Media::ImageBuffer> frame(uint32_t w, uint32_t h, uint64_t black, uint32_t pitch = 0,
                                          uint8_t white = 255) {
    auto image = Media::ImageBuffer::create(DXGI_FORMAT_R8G8B8A8_UNORM, w, h, pitch);
    uint64_t i = 0;
    for (uint32_t y = 0; y < h; ++y) {
        std::memset(image->row(y), 0x5a, image->pitch);  // row padding the counts must skip
        for (uint32_t x = 0; x < w; ++x, ++i) {
            uint8_t* p = image->row(y) + x * 4;
            const uint8_t v = i < black ? 0 : white;
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    }
    return image;
}

int columnHeight(const Media::ImageBuffer& bars, int column) {
    int h = 0;
    for (uint32_t y = 0; y < bars.height; ++y)
        if (bars.row(y)[column * 4 + 3]) ++h;
    return h;
}

struct Histogram : ToolsTest::WindowFixture<HistogramComponent> {
    Histogram() : WindowFixture("Window.graph.histogram") {}
    // Feeds a frame, lets the worker finish and the user-interface thread take command 14.
    void feed(const Media::ImageBuffer& image) {
        std::mutex frameMutex;
        win().updateHistogram(image, &frameMutex);
        System::Singleton<Event::EventService>::instance()->eventTaskWorker().waitAll();
        ToolsTest::pump();
    }
};

TEST_F(Histogram, UniformHalfAndHalfAndWidePitchFrames) {
    struct Case {
        std::shared_ptr<Media::ImageBuffer> image;
        const wchar_t* text;
        int fullColumns[2];
    } cases[] = {
        {frame(64, 32, 0, 0, 128), L"最小:  50.2\n最大:  50.2\n平均:  50.2\n中央:  50.2", {128, 128}},
        {frame(64, 32, 64 * 16), L"最小:   0.0\n最大: 100.0\n平均:  50.0\n中央:   0.0", {0, 255}},
        {frame(30, 10, 150, 30 * 4 + 64), L"最小:   0.0\n最大: 100.0\n平均:  50.0\n中央:   0.0", {0, 255}},
    };
    for (const Case& c : cases) {
        feed(*c.image);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(win().text(i).text, c.text) << i;
            const auto& bars = win().control(i).histogramImage();
            for (int column : c.fullColumns) EXPECT_EQ(columnHeight(bars, column), 256) << i << " " << column;
            EXPECT_EQ(columnHeight(bars, 64), 0);
        }
    }
}

TEST_F(Histogram, ALargeFrameCountsExactly) {
    // 50.3 % black: 32-bit float bins drift past the half on a frame this size.
    const uint64_t n = 1920ull * 1080, black = n * 503 / 1000;
    auto s = HistogramControl::count(*frame(1920, 1080, black), HistogramControl::kLuminance);
    EXPECT_EQ(s.counts[0], black);
    EXPECT_EQ(s.counts[255], n - black);
    EXPECT_FLOAT_EQ(s.median, 0.0f);
    auto none = HistogramControl::count(*frame(0, 0, 0), HistogramControl::kRed);
    EXPECT_EQ(none.pixels, 0u);
    EXPECT_FLOAT_EQ(none.average, 0.0f);
}

TEST_F(Histogram, TheBarsAppearInTheWindowInTheChannelColour) {
    feed(*frame(64, 32, 64 * 16));
    auto& red = win().control(1);
    const Window::Rect& r = red.visibleRect();
    // Column 0 stretched over the left of the control: the red channel's bar colour (255, 96, 96).
    const COLORREF left = pixel(r.x + 2, r.y + r.h / 2);
    EXPECT_EQ(left, RGB(255, 96, 96));
    const COLORREF middle = pixel(r.x + r.w / 3, r.y + r.h / 2);
    EXPECT_EQ(middle, RGB(48, 48, 48));
}

TEST_F(Histogram, AHiddenWindowCopiesAndQueuesNothing) {
    feed(*frame(8, 8, 0, 0, 128));
    win().setVisible(false);
    auto& worker = System::Singleton<Event::EventService>::instance()->eventTaskWorker();
    std::mutex frameMutex;
    win().updateHistogram(*frame(8, 8, 64), &frameMutex);
    EXPECT_EQ(worker.waitingCount(), 0u);
    worker.waitAll();
    ToolsTest::pump();
    EXPECT_FLOAT_EQ(win().control(0).statistics().average, float(128 * 100.0 / 255.0));
    win().setVisible(true);
    feed(*frame(8, 8, 64));
    EXPECT_FLOAT_EQ(win().control(0).statistics().average, 0.0f);
}

}  // namespace
