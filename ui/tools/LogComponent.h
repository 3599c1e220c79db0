#pragma once
// The log window ("ログ表示"): the newest lines of the logger's view ring, newest at the bottom,
// each in its level's colour, with a vertical and a horizontal scroll bar, panning with the
// right button, and copy and clear commands. The view polls the ring on a 200 ms waitable timer
// while it is shown with an area, and repaints only when lines came and no playback runs.
#include <d2d1_1.h>
#include <wrl/client.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/Sync.h"
#include "ui/tools/ToolWindow.h"
#include "window/ScrollBarControl.h"

namespace Component {

class LogComponent;

class LogViewControl : public Window::WindowControlRenderTarget {
public:
    LogViewControl(LogComponent& owner, Window::WindowControl& parent, int32_t x, int32_t y, int32_t w, int32_t h);
    ~LogViewControl() override;

    void procMove() override;
    void procPaint() override;
    void procMouseWheel(int32_t x, int32_t y, int32_t delta) override;
    void procRButtonDown(int32_t x, int32_t y) override;
    void procMouseDrag(int32_t dx, int32_t dy) override;

    // One poll of the ring (the timer's callback).
    void tick();
    // Sets both scroll bars from the position, the offset and the total.
    void updateScrollBars();
    void setPosition(int32_t position);
    void setOffset(int32_t offset);

    int32_t lineHeight() const { return lineHeight_; }
    int32_t visibleLines() const { return visibleLines_; }
    int32_t position() const { return position_; }
    int32_t offset() const { return offset_; }
    int32_t total() const { return total_; }
    bool armed() const { return armed_; }
    // The lines of the last paint, newest first.
    const std::vector<System::Log::ViewLine>& gathered() const { return gathered_; }

private:
    void arm(bool on);
    void gather();
    ID2D1Brush* levelBrush(uint32_t color);

    LogComponent& owner_;
    Sync::Timer timer_;
    int32_t lineHeight_ = 16, visibleLines_ = 0, position_ = 0, offset_ = 0, total_ = 0;
    int32_t panPosition_ = 0, panOffset_ = 0;
    uint32_t lastSerial_ = 0;
    bool armed_ = false;
    std::vector<System::Log::ViewLine> gathered_;
    std::map<uint32_t, Microsoft::WRL::ComPtr<ID2D1SolidColorBrush>> brushes_;
};

class LogComponent : public ToolWindow {
public:
    LogComponent();
    ~LogComponent() override;

    void show() { setVisible(true); }
    void buildContextMenu(Window::PopupMenu& menu) override;
    Window::WindowClient* recreateClient() override;

    // Puts every line of the ring, newest first, on the clipboard.
    void copyLog();
    // Empties the ring; the view stays empty until the next line.
    void clearLog();
    // The text a line shows: generated names of anonymous functions shortened to "<lambda>".
    static std::wstring cleanLine(const std::string& line);

    LogViewControl& view() { return *view_; }
    Control::ScrollBarControl& verticalBar() { return *vbar_; }
    Control::ScrollBarControl& horizontalBar() { return *hbar_; }

protected:
    void layoutContent() override;

private:
    std::unique_ptr<Control::ScrollBarControl> vbar_, hbar_;
    std::unique_ptr<LogViewControl> view_;
};

}  // namespace Component
