#pragma once
// The histogram window ("ヒストグラム"): luminance, red, green and blue histograms of the frame last
// rendered for the edit preview, each with its minimum, maximum, average and median in percent.
// The user-interface thread only copies the frame; "EventTaskWorker" computes under task key 14
// and event command 14 brings the results back to be drawn.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "media/ComResource.h"
#include "media/ImageBuffer.h"
#include "ui/tools/ToolWindow.h"
#include "window/TextControl.h"

namespace Component {

// The figures of one channel of a frame: counts per value and the statistics in percent of 255.
struct HistogramStatistics {
    std::array<uint32_t, 256> counts{};
    uint64_t pixels = 0;
    float minimum = 0, maximum = 0, average = 0, median = 0;
};

class HistogramControl : public Window::WindowControlRenderTarget {
public:
    enum Channel { kLuminance, kRed, kGreen, kBlue };

    HistogramControl(Window::WindowControl& parent, Channel channel);

    // Counts one channel of an R8G8B8A8 image (alpha ignored). Counting in integers keeps large
    // frames exact; a frame of no pixels gives empty counts and zero statistics.
    static HistogramStatistics count(const Media::ImageBuffer& image, Channel channel);
    // The four channels in one pass, in channel order.
    static std::array<HistogramStatistics, 4> countAll(const Media::ImageBuffer& image);
    // Draws the counts as bars into a 256 x 256 R8G8B8A8 picture (cleared first).
    static void drawBars(const HistogramStatistics& statistics, uint32_t barColor, Media::ImageBuffer& image);
    // Worker thread: counts the image and stores the statistics and the bar picture.
    void computeHistogram(const Media::ImageBuffer& image);
    // Worker thread: stores counted statistics and draws their bars.
    void storeHistogram(const HistogramStatistics& statistics);
    // User-interface thread: makes the bitmap of the bars and writes the statistics text.
    void drawStatistics(Control::TextControl& text);

    void procPaint() override;

    HistogramStatistics statistics();
    // The bar picture: 256 columns of up to 256 pixels, a column full when its value holds 1/32
    // of the pixels.
    const Media::ImageBuffer& histogramImage() const { return image_; }
    uint32_t barColor() const { return barColor_; }

private:
    Channel channel_;
    uint32_t barColor_;  // R, G, B, A bytes in memory order
    std::mutex mutex_;
    Media::ImageBuffer image_;
    HistogramStatistics statistics_;
    std::unique_ptr<Media::ComResource<ID2D1Bitmap>> bitmap_;
};

class HistogramComponent : public ToolWindow {
public:
    HistogramComponent();
    ~HistogramComponent() override;

    void show() { setVisible(true); }
    // Called by the edit preview with its copy of each rendered frame (R8G8B8A8): a hidden window
    // does nothing; else the frame is copied under its mutex and computed on the worker, where a
    // newer frame replaces one still waiting.
    void updateHistogram(const Media::ImageBuffer& frame, std::mutex* frameMutex);
    // The copy the user-interface thread makes of a frame, under its mutex when one is given.
    // A spare buffer no task holds any more is filled instead of a new one.
    static std::shared_ptr<Media::ImageBuffer> copyFrame(const Media::ImageBuffer& frame, std::mutex* frameMutex,
                                                         std::shared_ptr<Media::ImageBuffer> spare = {});
    // Event command 14: shows the results of the last computation.
    void showResults();
    Window::WindowClient* recreateClient() override;

    HistogramControl& control(int index) { return *controls_[size_t(index)]; }
    Control::TextControl& text(int index) { return *texts_[size_t(index)]; }
    int32_t statisticsWidth() const { return statisticsWidth_; }

protected:
    void layoutContent() override;

private:
    int32_t statisticsWidth_ = 0;
    std::shared_ptr<Media::ImageBuffer> lastCopy_;  // the frame last handed to the worker
    std::array<std::unique_ptr<Control::LayoutControl>, 4> cells_;
    std::array<std::unique_ptr<HistogramControl>, 4> controls_;
    std::array<std::unique_ptr<Control::TextControl>, 4> texts_;
};

}  // namespace Component
