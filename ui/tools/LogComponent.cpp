/*
 * Polls the logger's ring, paints the lines that fit and keeps two scroll bars in step with what
 * is shown. LogComponent owns the bars and the view; the bars report a move through scrollFunction
 * to setPosition and setOffset, and drags and timer ticks likewise end in updateScrollBars
 * followed by a repaint of the owner. The ring has its newest line at index 0 while position_
 * counts from the oldest, so gather converts between the two. The logger's mutex guards the ring
 * and is held just long enough to read, copy or clear it.
 */
#include "ui/tools/LogComponent.h"

#include <algorithm>
#include <cmath>
#include <regex>

#include "core/Clipboard.h"
#include "core/Log.h"
#include "core/SettingValue.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "core/WindowMouseService.h"
#include "media/ResourceService.h"
#include "render/RenderService.h"
#include "ui/tools/dialogs/ToolDialogs.h"
#include "window/WindowMenu.h"
#include "window/WindowService.h"
#include "window/DefaultPlacement.h"

namespace Component {

namespace {

constexpr int32_t kPanMargin = 4096;  // how far the lines can be panned past the view's width

// Callers test the result of this lookup and of the next one for null before use.
System::Log* logger() { return System::Singleton<System::Log>::instance(); }
Window::WindowService* windows() { return System::Singleton<Window::WindowService>::instance(); }

bool playing() {
    auto* render = System::Singleton<Render::RenderService>::instance();
    return render && render->player.isPlaying();
}

IDWriteTextFormat* logFormat() {
    return Resource::ResourceService::Get().textFormatList[Resource::ResourceService::kLog].get();
}

}  // namespace

// ---- LogViewControl

LogViewControl::LogViewControl(LogComponent& owner, Window::WindowControl& parent, int32_t x, int32_t y, int32_t w,
                               int32_t h)
    : WindowControlRenderTarget(parent, x, y, w, h), owner_(owner) {
    Window::MeasuredText sample(logFormat(), L"Ag");
    // At least 1, because procMove and procMouseDrag divide by it; a sample height of 15.2 gives
    // 16.
    lineHeight_ = std::max(1, int32_t(std::ceil(sample.height)));
    acceptsWheel = true;
    acceptsRightButton = true;
}

LogViewControl::~LogViewControl() {
    // A destructor never throws: a failed cancel is logged, and the handle always leaves the loop.
    try {
        timer_.clear();
    } catch (const std::exception& e) {
        System::Log::error("Component::LogViewControl::~LogViewControl", "%s", e.what());
    }
    // Done whether or not the timer is armed, since the callback registered in arm holds a raw
    // this.
    if (Window::WindowService* w = windows()) w->removeWaitHandle(timer_.handle());
}

void LogViewControl::arm(bool on) {
    // A repeated call with the same state does nothing, so procMove can call this on each layout
    // without registering the handle twice.
    if (on == armed_) return;
    armed_ = on;
    if (on) {
        timer_.setInterval(200);
        if (Window::WindowService* w = windows()) w->addWaitHandle(timer_.handle(), [this] { tick(); });
    } else {
        timer_.clear();
        if (Window::WindowService* w = windows()) w->removeWaitHandle(timer_.handle());
    }
}

void LogViewControl::procMove() {
    // One line more than fits whole, for the one cut off at the top: a height of 100 with lines of
    // 16 gives 6 + 1 = 7.
    visibleLines_ = std::max(0, fullRect().h) / lineHeight_ + 1;
    arm(owner_.hasArea() && fullRect().w > 0 && fullRect().h > 0);
}

void LogViewControl::tick() {
    // Leaving before the serial is stored keeps lines that came during playback pending: the first
    // tick after it finds a different count and shows them.
    if (playing()) return;
    System::Log* log = logger();
    if (!log) return;
    // Read before the ring's size: a line that arrives in between leaves the stored serial behind,
    // so the next tick looks again.
    const uint32_t serial = log->viewChangeCount();
    if (serial == lastSerial_) return;
    lastSerial_ = serial;
    {
        std::lock_guard lock(log->mutex());
        total_ = int32_t(log->viewLines().size());
    }
    position_ = total_;  // the scroll-bar update clamps it: the newest lines show
    updateScrollBars();
    owner_.procPaint();
}

void LogViewControl::updateScrollBars() {
    // Position 0 shows the oldest lines, total_ - visibleLines_ the newest. With 50 lines and 7
    // visible the highest value is 43; with fewer lines than fit the difference is negative and
    // the outer max gives 0.
    position_ = std::max(0, std::min(position_, total_ - visibleLines_));
    Control::ScrollBarControl& v = owner_.verticalBar();
    // 50 lines give the range 0 to 49, an empty log gives -1 to 0.
    v.minimum = std::min(total_ - 1, 0);
    v.maximum = std::max(total_ - 1, 0);
    v.setViewRange(position_, position_ + visibleLines_ - 1);
    const int32_t width = std::max(0, fullRect().w);
    offset_ = std::clamp(offset_, 0, width + kPanMargin);
    Control::ScrollBarControl& h = owner_.horizontalBar();
    h.minimum = 0;
    h.maximum = width + kPanMargin;
    h.setViewRange(offset_, offset_ + width);
}

void LogViewControl::setPosition(int32_t position) {
    position_ = position;
    updateScrollBars();
    owner_.procPaint();
}

void LogViewControl::setOffset(int32_t offset) {
    offset_ = offset;
    updateScrollBars();
    owner_.procPaint();
}

void LogViewControl::gather() {
    gathered_.clear();
    System::Log* log = logger();
    if (!log) return;
    // The lines are copied under the lock, so painting from gathered_ does not hold up the logger.
    std::lock_guard lock(log->mutex());
    const auto& ring = log->viewLines();
    total_ = int32_t(ring.size());
    // With 50 lines, 7 visible and position 43 this gives indices 0 to 6, the newest lines;
    // position 0 gives 43 to 49, the oldest. On an empty ring last is -1 and the loop does not
    // run.
    const int32_t first = std::max(0, total_ - position_ - visibleLines_);
    const int32_t last = std::min(total_ - 1, first + visibleLines_ - 1);
    for (int32_t i = first; i <= last; ++i) gathered_.push_back(ring[size_t(i)]);
}

ID2D1Brush* LogViewControl::levelBrush(uint32_t color) {
    // One brush per colour, made on first use and kept. The colour is read as 0xRRGGBB, so
    // 0xFF8000 gives 1.0, about 0.5 and 0. A slot still empty after a failed creation is tried
    // again at the next call.
    auto& slot = brushes_[color];
    if (!slot) {
        const D2D1_COLOR_F c{float((color >> 16) & 255) / 255.0f, float((color >> 8) & 255) / 255.0f,
                             float(color & 255) / 255.0f, 1.0f};
        drawing().target()->CreateSolidColorBrush(c, &slot);
    }
    return slot.Get();
}

void LogViewControl::procPaint() {
    if (!owner_.hasArea() || fullRect().w <= 0 || fullRect().h <= 0) return;
    gather();
    DrawScope scope(*this);
    if (!scope) return;
    const float w = float(fullRect().w), h = float(fullRect().h);
    drawing().fillRect(brush("Background"), 0, 0, w, h);
    for (size_t k = 0; k < gathered_.size(); ++k) {
        Window::MeasuredText text(logFormat(), LogComponent::cleanLine(gathered_[k].text));
        // Lines stack upwards from the bottom edge: with a height of 100 and lines of 16, entry 2
        // ends at 68.
        text.draw(drawing(), levelBrush(gathered_[k].type->color), float(-offset_),
                  h - float(k) * float(lineHeight_) - text.height);
    }
}

void LogViewControl::procMouseWheel(int32_t x, int32_t y, int32_t delta) {
    // Left to the bar, whose scrollFunction leads back to setPosition.
    owner_.verticalBar().procMouseWheel(x, y, delta);
}

void LogViewControl::procRButtonDown(int32_t x, int32_t y) {
    System::Singleton<Window::WindowMouseService>::instance()->beginCapture(
        x, y, Window::WindowMouseService::Cursor::SizeAll);
    // procMouseDrag measures from these start values, not from the previous move.
    panPosition_ = position_;
    panOffset_ = offset_;
}

void LogViewControl::procMouseDrag(int32_t dx, int32_t dy) {
    // With lines of 16, a pull of 40 downwards takes 2 off the start position and brings in older
    // lines; less than a full line changes nothing.
    position_ = panPosition_ - dy / lineHeight_;
    offset_ = std::clamp(panOffset_ - dx, 0, std::max(0, fullRect().w) + kPanMargin);
    updateScrollBars();
    owner_.procPaint();
}

// ---- LogComponent

LogComponent::LogComponent() : ToolWindow(L"ログ表示", "log", Window::defaultLayout(System::Table::ToolWindow::Log)) {
    header().title = L"ログ";
    const int32_t s = Setting::scrollBarSize.get(), hs = s / 2 + 1, top = headerHeight();
    vbar_ = std::make_unique<Control::ScrollBarControl>(body(), -s, top, s, 0);
    vbar_->arrowStep = 3;
    hbar_ = std::make_unique<Control::ScrollBarControl>(body(), 0, -hs, -s, hs);
    hbar_->vertical = false;
    // Created last, so layoutContent can take a set view_ as proof that both bars exist.
    view_ = std::make_unique<LogViewControl>(*this, body(), 0, top, -s, -hs);
    vbar_->scrollFunction = [this](Control::ScrollBarControl&, int position) { view_->setPosition(position); };
    hbar_->scrollFunction = [this](Control::ScrollBarControl&, int position) { view_->setOffset(position); };
    procMove();
}

LogComponent::~LogComponent() {
    // The view goes before the bars, because its tick reaches both of them through the owner.
    view_.reset();
    hbar_.reset();
    vbar_.reset();
}

void LogComponent::layoutContent() {
    if (!view_) return;  // a move before the controls exist
    const int32_t s = Setting::scrollBarSize.get(), hs = s / 2 + 1, top = headerHeight();
    vbar_->setLayoutSpec(-s, top, s, -hs);
    view_->setLayoutSpec(0, top, -s, -hs);
    vbar_->procMove();
    hbar_->procMove();
    // The view's move sets visibleLines_, which updateScrollBars then reads, so these two keep
    // this order.
    view_->procMove();
    view_->updateScrollBars();
}

std::wstring LogComponent::cleanLine(const std::string& line) {
    // The lazy match stops at the first ">::operator ()" after "<lambda", so
    // "Run::<lambda_3>::operator ()" becomes "Run::<lambda>".
    const std::regex lambda("<lambda.+?>::operator \\(\\)");
    std::wstring text;
    System::ansiToWide(std::regex_replace(line, lambda, "<lambda>").c_str(), text);
    return text;
}

void LogComponent::copyLog() {
    System::Log* log = logger();
    if (!log) return;
    std::wstring text;
    {
        std::lock_guard lock(log->mutex());
        for (const auto& line : log->viewLines()) text += cleanLine(line.text) + L"\r\n";
    }
    System::Clipboard::setText(text);
}

void LogComponent::clearLog() {
    if (System::Log* log = logger()) {
        // Released before the repaint, since gather locks the same mutex.
        std::lock_guard lock(log->mutex());
        log->viewLines().clear();
    }
    view_->updateScrollBars();
    procPaint();
}

void LogComponent::buildContextMenu(Window::PopupMenu& menu) {
    menu.insertItem(L"ログをコピー", [this] { copyLog(); });
    menu.insertItem(L"ログをクリア", [this] { clearLog(); });
    menu.insertSeparator();
    {
        Window::MenuBase options(menu, L"オプション");
        options.insertItem(L"ログの設定", [] { Dialog::showLogSettingDialog(); });
    }
    WindowClient::buildContextMenu(menu);
}

Window::WindowClient* LogComponent::recreateClient() {
    // The new instance is read back from the singleton; nothing of this object is touched after
    // the call.
    System::Singleton<LogComponent>::recreateInstance();
    return System::Singleton<LogComponent>::instance();
}

}  // namespace Component
