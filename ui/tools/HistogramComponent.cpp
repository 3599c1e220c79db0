/*
 * Counts how often the 256 luminance, red, green and blue values occur in a frame and shows the
 * counts as bars beside four percentages. updateHistogram copies the frame and queues a task; the
 * task runs countAll once and hands one result to each of the four controls through
 * storeHistogram. The command hook then calls showResults, which turns the stored pictures into
 * bitmaps and text and paints them. Each control's mutex guards its figures and bar picture, the
 * state that the task and the painting side share. The task holds plain pointers to the controls,
 * so the destructor waits for the worker before it frees them.
 */
#include "ui/tools/HistogramComponent.h"

#include <dxgiformat.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/EventService.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "media/ResourceService.h"
#include "window/WindowMenu.h"
#include "window/DefaultPlacement.h"

namespace Component {

namespace {

// The same value names the worker task and the command hook, so cancelling, queueing and showing
// all refer to one computation.
constexpr int kHistogramKey = Event::EventService::kCommandHistogram;

// The window whose hook shows the results: a window rebuilt in place installs its own before the
// old one goes, and the old one must then leave it be.
const HistogramComponent* histogramHookOwner = nullptr;

// Both the height of the bar picture and the cap on a bar, so a full column ends exactly at the
// top row.
constexpr int kBarHeight = 256;

// Fixed-point luminance weights: round(0.299 R + 0.587 G + 0.114 B) without a multiply per pixel.
struct LuminanceTable {
    // Entries are scaled by 65536, so one step of red weighs 19595, of green 38470 and of blue
    // 7471, which add up to 65536. The largest sum, for white, is 16711680 (255 * 65536) and fits
    // easily in 32 bits.
    static constexpr int kShift = 16;
    std::array<uint32_t, 256> r{}, g{}, b{};
    LuminanceTable() {
        for (int i = 0; i < 256; ++i) {
            r[size_t(i)] = uint32_t(std::lround(0.299 * i * (1 << kShift)));
            g[size_t(i)] = uint32_t(std::lround(0.587 * i * (1 << kShift)));
            b[size_t(i)] = uint32_t(std::lround(0.114 * i * (1 << kShift)));
        }
    }
};
// Filled once at program start and read-only afterwards, so the worker can use it without a lock.
const LuminanceTable kWeights;

// Luminance takes the default branch and is drawn white.
uint32_t channelColor(HistogramControl::Channel channel) {
    switch (channel) {
    case HistogramControl::kRed: return 0xff0000;
    case HistogramControl::kGreen: return 0x00ff00;
    case HistogramControl::kBlue: return 0x0000ff;
    default: return 0xffffff;
    }
}

// The bar colour (channel colour with 0x60 ORed into each of R, G, B, opaque) as memory bytes.
uint32_t barBytes(uint32_t rgb) {
    // Lifts the dark components so that pure colours are softer: red 0xff0000 becomes 0xff6060,
    // and white stays white. The return value swaps red and blue, because the lowest byte comes
    // first in memory: 0xff6060ff is stored as ff 60 60 ff, which is R, G, B, A.
    rgb |= 0x606060;
    return ((rgb >> 16) & 255) | (((rgb >> 8) & 255) << 8) | ((rgb & 255) << 16) | 0xff000000u;
}

// Creates the brush on first use and keeps it in the slot, which owns it. Once the slot is filled,
// v is ignored, so a slot must be used for one grey and be reset when the render target changes.
ID2D1SolidColorBrush* grey(ID2D1RenderTarget* target, Microsoft::WRL::ComPtr<ID2D1SolidColorBrush>& slot, int v) {
    if (!slot) target->CreateSolidColorBrush(D2D1::ColorF(v / 255.0f, v / 255.0f, v / 255.0f, 1.0f), &slot);
    return slot.Get();
}

// The order must match the arguments in drawStatistics, which pairs these with minimum, maximum,
// average and median. The constructor measures the same texts to size the column.
const wchar_t* const kLabels[4] = {L"最小", L"最大", L"平均", L"中央"};

}  // namespace

// ---- HistogramControl

HistogramControl::HistogramControl(Window::WindowControl& parent, Channel channel)
    : WindowControlRenderTarget(parent, 0, 0, 0, 0), channel_(channel), barColor_(barBytes(channelColor(channel))) {
    // The pitch of 1024 is 256 columns of 4 bytes. The picture is cleared at once, so bars drawn
    // before the first result are fully transparent.
    image_.format = DXGI_FORMAT_R8G8B8A8_UNORM;
    image_.allocate(256, kBarHeight, 1024);
    std::memset(image_.data.pointer, 0, size_t(image_.pitch) * image_.height);
}

namespace {

// Minimum, maximum, average and median of counts over n pixels, in percent of 255.
void finishStatistics(HistogramStatistics& s) {
    // Needs n above zero and counts that add up to n: the average divides by n, and the median
    // relies on the running total reaching half of it. countAll returns early for an empty frame
    // for this reason.
    const uint64_t n = s.pixels;
    int lowest = 255, highest = 0, median = -1;
    uint64_t sum = 0, running = 0;
    for (int i = 0; i < 256; ++i) {
        const uint64_t c = s.counts[size_t(i)];
        if (!c) continue;
        lowest = std::min(lowest, i);
        highest = std::max(highest, i);
        sum += c * uint64_t(i);
        running += c;
        // Takes the lower of two middle values: with two pixels at 0 and two at 255, running is 2
        // at value 0, 2 * 2 >= 4 holds, and the median is 0 while the average is 50 percent.
        if (median < 0 && running * 2 >= n) median = i;
    }
    s.minimum = float(lowest * 100.0 / 255.0);
    s.maximum = float(highest * 100.0 / 255.0);
    s.median = float(median * 100.0 / 255.0);
    s.average = float(double(sum) * 100.0 / (double(n) * 255.0));
}

}  // namespace

// The result is indexed by Channel, so its order must follow that enum. Pixels must be four bytes
// wide with red, green and blue first, as the inner loop steps by 4 and reads p[0] to p[2].
std::array<HistogramStatistics, 4> HistogramControl::countAll(const Media::ImageBuffer& image) {
    std::array<HistogramStatistics, 4> all;
    // Widened before the multiplication so that the product is formed in 64 bits.
    const uint64_t n = uint64_t(image.width) * image.height;
    for (auto& s : all) s.pixels = n;
    if (n == 0) return all;
    // One pass over the frame for the four channels: the frame is read from memory once.
    auto& luma = all[kLuminance].counts;
    auto& red = all[kRed].counts;
    auto& green = all[kGreen].counts;
    auto& blue = all[kBlue].counts;
    // Half a unit of the fixed-point scale, added before the shift to round instead of truncate.
    // Pure red gives (4996792 + 32768) >> 16 = 76, from 76.245.
    constexpr uint32_t half = 1u << (LuminanceTable::kShift - 1);
    for (uint32_t y = 0; y < image.height; ++y) {
        // The pointer is fetched anew for each row, since the pitch may be larger than width * 4.
        const uint8_t* p = image.row(y);
        for (uint32_t x = 0; x < image.width; ++x, p += 4) {
            const uint32_t v = (kWeights.r[p[0]] + kWeights.g[p[1]] + kWeights.b[p[2]] + half) >> LuminanceTable::kShift;
            ++luma[std::min<uint32_t>(v, 255)];
            ++red[p[0]];
            ++green[p[1]];
            ++blue[p[2]];
        }
    }
    for (auto& s : all) finishStatistics(s);
    return all;
}

// Counts all four channels and keeps one, so a caller that needs several should use countAll.
HistogramStatistics HistogramControl::count(const Media::ImageBuffer& image, Channel channel) {
    return countAll(image)[size_t(channel)];
}

// The picture must hold at least 256 x 256 pixels of four bytes. An empty frame leaves it cleared,
// which also avoids the division by zero below.
void HistogramControl::drawBars(const HistogramStatistics& s, uint32_t barColor, Media::ImageBuffer& image) {
    std::memset(image.data.pointer, 0, size_t(image.pitch) * image.height);
    if (s.pixels == 0) return;
    // 8192 units over all pixels: a column is full (256 rows) when its value holds 1/32 of them.
    const double scale = 8192.0 / double(s.pixels);
    for (int i = 0; i < 256; ++i) {
        // For a 1920 x 1080 frame of 2073600 pixels, a value held by 64800 pixels reaches 256
        // rows. One held by 126 pixels rounds to 0 and shows no bar, while 127 gives one row. The
        // cap is applied before the conversion to int.
        const int height = int(std::min<double>(kBarHeight, std::round(double(s.counts[size_t(i)]) * scale)));
        for (int row = 0; row < height; ++row)
            std::memcpy(image.row(uint32_t(kBarHeight - 1 - row)) + size_t(i) * 4, &barColor, 4);
    }
}

// Counts before storeHistogram takes the lock, so the slow part does not block a reader.
void HistogramControl::computeHistogram(const Media::ImageBuffer& image) {
    storeHistogram(count(image, channel_));
}

void HistogramControl::storeHistogram(const HistogramStatistics& statistics) {
    // Figures and bars change under one lock, so a reader cannot get the numbers of one frame with
    // the picture of another.
    std::lock_guard lock(mutex_);
    statistics_ = statistics;
    drawBars(statistics_, barColor_, image_);
}

HistogramStatistics HistogramControl::statistics() {
    std::lock_guard lock(mutex_);
    return statistics_;
}

void HistogramControl::drawStatistics(Control::TextControl& text) {
    // Held while both the bitmap and the text are made, so the two come from the same result even
    // if the worker finishes another frame meanwhile.
    std::lock_guard lock(mutex_);
    bitmap_ = image_.createRenderTargetBitmap(drawing().target(), D2D1_ALPHA_MODE_PREMULTIPLIED);
    std::wstring shown = System::formatText(
        L"%s: %5.1f\n%s: %5.1f\n%s: %5.1f\n%s: %5.1f", Window::dialogText(kLabels[0]).c_str(),
        double(statistics_.minimum), Window::dialogText(kLabels[1]).c_str(), double(statistics_.maximum),
        Window::dialogText(kLabels[2]).c_str(), double(statistics_.average), Window::dialogText(kLabels[3]).c_str(),
        double(statistics_.median));
    if (shown.size() > 512) shown.resize(512);
    text.text = shown;
}

void HistogramControl::procPaint() {
    DrawScope scope(*this);
    if (!scope) return;
    const int w = fullRect().w, h = fullRect().h;
    if (w <= 0 || h <= 0) return;
    ID2D1RenderTarget* target = drawing().target();
    // Shared by the controls painted on this thread. Direct2D brushes belong to the render target
    // that made them, so a change of target drops all three and grey creates them again.
    static thread_local Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> back, middle, quarter;
    static thread_local ID2D1RenderTarget* made = nullptr;
    if (made != target) back.Reset(), middle.Reset(), quarter.Reset(), made = target;
    drawing().fillRect(grey(target, back, 48), 0, 0, float(w), float(h));
    drawing().drawLine(grey(target, middle, 80), float(w / 2), 0, float(w / 2), float(h));
    // Quarter lines rounded to mirror each other: at width 100 they fall on 25 and 74, with the
    // middle at 50.
    drawing().drawLine(grey(target, quarter, 64), float((w + 2) / 4), 0, float((w + 2) / 4), float(h));
    drawing().drawLine(grey(target, quarter, 64), float((3 * w - 2) / 4), 0, float((3 * w - 2) / 4), float(h));
    if (bitmap_ && bitmap_->object)
        target->DrawBitmap(bitmap_->object, D2D1::RectF(1, 1, float(w - 1), float(h - 1)), 1.0f,
                           D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
    drawing().drawRect(brush("Border"), 0, 0, float(w), float(h), 1.0f);
}

// ---- HistogramComponent

HistogramComponent::HistogramComponent()
    : ToolWindow(L"ヒストグラム", "graph.histogram", Window::defaultLayout(System::Table::ToolWindow::Other)) {
    auto& format = Resource::ResourceService::Get().textFormatList[Resource::ResourceService::kControl];
    float widest = 0;
    for (const wchar_t* label : kLabels)
        widest = std::max(widest, std::ceil(Window::MeasuredText(format.get(), Window::dialogText(label)).width));
    // Room for the widest label, the longest figure and 10 units of spare space, so the column
    // keeps its width whatever the numbers are.
    statisticsWidth_ = int32_t(widest + std::ceil(Window::MeasuredText(format.get(), L": 100.0").width) + 10);
    for (int i = 0; i < 4; ++i) {
        auto cell = std::make_unique<Control::LayoutControl>(body(), 0, headerHeight(), 0, 0);
        // Each cell takes a quarter of the height; cell 1 spans 0.25 to 0.5.
        cell->top = i * 0.25f;
        cell->bottom = (i + 1) * 0.25f;
        controls_[size_t(i)] =
            std::make_unique<HistogramControl>(*cell, HistogramControl::Channel(i));
        // The bars give up a strip of statisticsWidth_ on the right, where the text control of the
        // same cell is placed.
        controls_[size_t(i)]->setLayoutSpec(0, 0, -statisticsWidth_, 0);
        texts_[size_t(i)] = std::make_unique<Control::TextControl>(*cell, -statisticsWidth_, 0, statisticsWidth_, 0,
                                                                   L"", 3);
        // Its own base under the figures: drawn over what the screen held, each repaint made
        // the text heavier.
        texts_[size_t(i)]->background = texts_[size_t(i)]->brush("Background");
        cells_[size_t(i)] = std::move(cell);
    }
    if (Event::EventService* events = eventService()) {
        // Ownership is claimed together with the hook, so the destructor of an older window sees
        // that the hook is no longer its own.
        histogramHookOwner = this;
        events->setCommandHook(Event::EventService::kCommandHistogram, [this](LPARAM) { showResults(); });
    }
    procMove();
}

HistogramComponent::~HistogramComponent() {
    if (Event::EventService* events = eventService()) {
        events->eventTaskWorker().cancelTask(kHistogramKey);
        events->eventTaskWorker().waitAll();  // a running task still writes into the controls
        if (histogramHookOwner == this) {
            histogramHookOwner = nullptr;
            events->setCommandHook(Event::EventService::kCommandHistogram, nullptr);
        }
    }
    // Texts and controls were created with a cell as their parent, so they go before the cells.
    for (auto& t : texts_) t.reset();
    for (auto& c : controls_) c.reset();
    for (auto& c : cells_) c.reset();
}

void HistogramComponent::layoutContent() {
    // The last cell exists only when all four do; a layout call before that has nothing to place.
    if (!cells_[3]) return;
    for (auto& cell : cells_) cell->setLayoutSpec(0, headerHeight(), 0, 0);
    container_.updateChildLayout();
}

// Pass the spare by move: a reference kept by the caller would raise its use count to 2 and rule
// out reuse. The frame lock lasts until the function returns, so it covers the whole copy.
std::shared_ptr<Media::ImageBuffer> HistogramComponent::copyFrame(const Media::ImageBuffer& frame,
                                                               std::mutex* frameMutex,
                                                               std::shared_ptr<Media::ImageBuffer> spare) {
    std::unique_lock<std::mutex> lock;
    if (frameMutex) lock = std::unique_lock(*frameMutex);
    // The last copy, once the worker let go of it, takes the next frame of the same shape: its
    // pages are already mapped, which a fresh buffer of a full frame is not.
    const bool reuse = spare && spare.use_count() == 1 && spare->format == frame.format &&
                       spare->width == frame.width && spare->height == frame.height && spare->pitch == frame.pitch;
    auto copy = reuse ? std::move(spare)
                      : Media::ImageBuffer::create(frame.format, frame.width, frame.height, frame.pitch);
    if (frame.data.pointer && copy->data.pointer)
        std::memcpy(copy->data.pointer, frame.data.pointer, size_t(frame.pitch) * frame.height);
    return copy;
}

void HistogramComponent::updateHistogram(const Media::ImageBuffer& frame, std::mutex* frameMutex) {
    if (isHidden()) return;
    Event::EventService* events = eventService();
    if (!events) return;
    // Cancelled before copyFrame looks at the use count, so that a dropped task need not keep the
    // previous copy from being reused.
    events->eventTaskWorker().cancelTask(kHistogramKey);
    lastCopy_ = copyFrame(frame, frameMutex, std::move(lastCopy_));
    std::array<HistogramControl*, 4> targets{};
    for (size_t i = 0; i < 4; ++i) targets[i] = controls_[i].get();
    // The task shares ownership of the copy, so the pixels stay valid even when lastCopy_ moves on
    // to a newer frame.
    events->addEventTask(kHistogramKey, [targets, copy = lastCopy_] {
        const auto all = HistogramControl::countAll(*copy);
        for (size_t i = 0; i < 4; ++i) targets[i]->storeHistogram(all[i]);
    });
}

void HistogramComponent::showResults() {
    if (isHidden()) return;
    // Bitmaps and texts are refreshed for all channels first, because painting just shows what
    // they hold.
    for (size_t i = 0; i < 4; ++i) controls_[i]->drawStatistics(*texts_[i]);
    procPaint();
}

Window::WindowClient* HistogramComponent::recreateClient() {
    System::Singleton<HistogramComponent>::recreateInstance();
    return System::Singleton<HistogramComponent>::instance();
}

}  // namespace Component
