/*
 * Draws the tab strip above a grouped client and turns mouse input on it into showing, reordering
 * and menu actions. The order of the tabs lives in the members' layout.group values, which are
 * sorted and renumbered whenever the strip is painted or hit-tested, so no separate list has to be
 * kept in step. A press on the client's own tab starts a drag that swaps numbers, while a press on
 * a hidden member's tab asks the window service to show that member.
 */
#include "window/WindowGroupTab.h"

#include <algorithm>

#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "window/WindowClient.h"
#include "window/WindowMenu.h"
#include "window/WindowService.h"

namespace Window {
namespace {

int32_t styleTabHeight() {
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    if (!settings) return 20;
    return settings->styleConfig().getSection("Layout").findValue("GroupTabHeight").toIntOr(20);
}

// Left edge of tab i of n in a strip of width w, from the strip's left.
int32_t tabEdge(size_t i, size_t n, int32_t w) { return int32_t(int64_t(i) * w / int64_t(n)); }

}  // namespace

WindowGroupTab::WindowGroupTab(WindowClient& client)
    : container_(&client, 200, client.rect(), client.rect()),
      control_(std::make_unique<Control>(container_, client)) {}

WindowGroupTab::~WindowGroupTab() = default;

// Takes the strip off the top of the rectangle in place, at most half its height: with a style
// height of 20, a rectangle 30 high gives 15 to the strip and keeps 15. The caller's rectangle has
// already moved down when the strip is set, hence the subtraction that recovers the old top.
void WindowGroupTab::place(Rect& clientRect) {
    strip_ = std::max(0, std::min(clientRect.h / 2, styleTabHeight()));
    clientRect.y += strip_;
    clientRect.h -= strip_;
    control_->setStrip({clientRect.x, clientRect.y - strip_, clientRect.w, strip_});
}

// The zero spec is only a placeholder until setStrip delivers the real rectangle. The window
// service must already exist, as its instance is dereferenced here.
WindowGroupTab::Control::Control(ControlContainer& container, WindowClient& client)
    : WindowControlRenderTarget(container, 0, 0, 0, 0), client_(client),
      service_(*System::Singleton<WindowService>::instance()) {
    acceptsContextMenu = true;
}

void WindowGroupTab::Control::setStrip(const Rect& strip) {
    strip_ = strip;
    updateRect();
}

// The strip lies above the client rectangle that clips the other controls: it is never clipped.
void WindowGroupTab::Control::updateRect() { placeUnclipped(strip_); }

// Renumbers the members from 1 without gaps: group values 0, 0, 3 become 1, 2, 3. The stable sort
// lets members with equal values keep the order in which the service lists them.
std::vector<WindowClient*> WindowGroupTab::Control::sortGroup() {
    std::vector<WindowClient*> members = service_.groupMembers(client_.layout.area);
    std::stable_sort(members.begin(), members.end(),
                     [](const WindowClient* a, const WindowClient* b) { return a->layout.group < b->layout.group; });
    for (size_t i = 0; i < members.size(); ++i) members[i]->layout.group = int32_t(i + 1);
    return members;
}

WindowClient* WindowGroupTab::Control::memberAt(int32_t x) {
    auto members = sortGroup();
    if (members.empty() || strip_.w <= 0) return nullptr;
    int64_t n = int64_t(members.size());
    // With three tabs on a width of 300, x 150 gives 450 / 300 = 1, the second tab. Clamping maps
    // positions beyond either end, as a drag can produce, to the first or last tab.
    int64_t index = std::min<int64_t>(n - 1, std::max<int64_t>(0, n * x / strip_.w));
    return members[size_t(index)];
}

void WindowGroupTab::Control::procMouseMove(int32_t x, int32_t) {
    // Kept for a button press that arrives while hovered_ is null, as after the mouse has left.
    lastX_ = x;
    WindowClient* member = memberAt(x);
    if (member == hovered_) return;
    hovered_ = member;
    repaint();
}

void WindowGroupTab::Control::procMouseLeave() {
    hovered_ = nullptr;
    repaint();
}

void WindowGroupTab::Control::procLButtonDown(int32_t, int32_t) {
    if (!hovered_) hovered_ = memberAt(lastX_);
    if (!hovered_) return;
    if (hovered_ == &client_) {
        auto* mouse = System::Singleton<WindowMouseService>::instance();
        if (mouse) mouse->beginCapture(0, 0, WindowMouseService::Cursor::System32653);
        repaint();
    } else if (hovered_->isHidden()) {
        // hovered_ is emptied before the call because no field may be touched after it.
        WindowClient* member = std::exchange(hovered_, nullptr);
        service_.showClient(*member);  // may destroy this control
    }
}

void WindowGroupTab::Control::procMouseDrag(int32_t dx, int32_t) {
    // Despite its name, the argument is used as a position along the strip, not as a step.
    WindowClient* target = memberAt(dx);
    if (!target || !hovered_ || target == hovered_) return;
    // The two tabs trade places and those between stay put: dragging A of A, B, C straight onto C
    // gives C, B, A. hovered_ still names the dragged member, so the drag can go on from there.
    std::swap(target->layout.group, hovered_->layout.group);
    sortGroup();
    repaint();
}

void WindowGroupTab::Control::procCaptureEnd() { repaint(); }

void WindowGroupTab::Control::procContextMenu(int32_t, int32_t) {
    // The area and detach entries act on the tab under the pointer, or on the strip's own client
    // when there is none; the move submenu is built for the strip's own client either way.
    WindowClient* member = hovered_ ? hovered_ : &client_;
    PopupMenu menu;
    service_.addAreaItems(*member, menu);
    menu.insertSeparator();
    service_.addMoveMenu(client_, menu);
    service_.addDetachGroupItems(*member, menu);
    menu.show();
}

void WindowGroupTab::Control::procPaint() {
    // No DrawScope is opened here, so coordinates are window pixels and r.x and r.y are added by
    // hand.
    const Rect& r = fullRect();
    if (!visible || r.w <= 0 || r.h <= 0) return;
    Media::RenderTarget& d = drawing();
    StyleBrushList& brushes = this->brushes();
    // The strip's colours are translucent: laid on the background, never on the last frame.
    d.fillRect(brushes.brush("Background"), float(r.x), float(r.y), float(r.w), float(r.h));
    d.fillRect(brushes.brush("Grouping"), float(r.x), float(r.y), float(r.w), float(r.h));
    auto members = sortGroup();
    size_t n = members.size();
    if (n == 0) return;
    auto* mouse = System::Singleton<WindowMouseService>::instance();
    bool dragging = pressed && mouse && mouse->captureReceiver() == this;
    IDWriteTextFormat* format = targetWindow().textFormat();
    // The format belongs to the window and is shared, so the alignment is set anew for each paint.
    format->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
    format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
    for (size_t i = 0; i < n; ++i) {
        WindowClient* member = members[i];
        // Each right edge is computed as the next tab's left edge, so rounding leaves no gaps:
        // three tabs on a width of 100 meet at 33 and 66 and end at 100.
        int32_t left = r.x + tabEdge(i, n, r.w), right = r.x + tabEdge(i + 1, n, r.w);
        float x = float(left), w = float(right - left), y = float(r.y), h = float(r.h);
        bool shown = member == &client_;
        if (shown) d.fillRect(brushes.brush("GroupingSelect"), x, y, w, h);
        else if (member == hovered_) d.fillRect(brushes.brush("GroupingHover"), x, y, w, h);
        std::wstring title = member->getShortTitle();
        // Centres the title: a text 60 wide in a tab of 100 starts at 20. One that barely fits or
        // is too long starts at 2, so its beginning stays readable and the clip cuts its end.
        float offset = (w - service_.textWidth(title)) / 2;
        if (offset < 3) offset = 2;
        d.pushClip(x, y, w, h);  // the clip moves the origin to the tab
        d.drawText(format, title, brushes.brush(shown ? "Text" : "TextDisable"), offset, 0, w - offset, h);
        d.popClip();
        if (dragging && shown) d.drawRect(brushes.brush("BorderFocus"), x, y, w, h, 2.0f);
        else d.drawRect(brushes.brush("WindowBorder"), x, y, w, h, 1.0f);
    }
}

}  // namespace Window
