/*
 * Shows the setting window's object as a bar of frames and turns mouse input on it into moves of
 * the edit cursor. SettingHeader owns the gauge and two menu buttons and hands the gauge its
 * object and frame. The gauge counts in points, 0 for the start, 1 to n for the midpoints and n +
 * 1 for the frame after the end; hit testing, painting and tooltips share that numbering. Clicks,
 * drags and the wheel go to the edit service, while the gauge's own frame arrives through
 * setFrame. The sizes set in procMove must be current before pixels and frames are converted.
 */
#include "ui/setting/panel/SettingHeader.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "core/BaseMenu.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "core/WindowMouseService.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectPresetManager.h"
#include "project/EditCommand.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "ui/setting/SettingComponent.h"
#include "ui/setting/panel/EffectSetting.h"
#include "window/ToolTips.h"
#include "window/WindowMenu.h"

namespace Control {

namespace {

// Both helpers dereference the instance untested, so the two services must exist before an event
// reaches the header.
Component::SettingComponent& settingWindow() { return *System::Singleton<Component::SettingComponent>::instance(); }
Window::WindowMouseService& mouse() { return *System::Singleton<Window::WindowMouseService>::instance(); }

// Seconds of a number of frames at the current scene's rate.
double framesToSeconds(int32_t frames) {
    // The rate is the fraction videoRate / videoScale: 300 frames at 30000/1001 are 300 * 1001 /
    // 30000 = 10.01 s. The product is taken in double, so a large frame number cannot overflow.
    // Without a scene 30/1 applies, and a rate of zero or less gives 0 instead of a division by
    // zero.
    auto* edit = System::Singleton<Edit::EditService>::instance();
    const Edit::Scene* scene = edit ? edit->currentScene.get() : nullptr;
    const int32_t rate = scene ? scene->videoRate : 30, scale = scene ? scene->videoScale : 1;
    return rate > 0 ? double(frames) * scale / rate : 0.0;
}

}  // namespace

// The sign comes from the seconds and the digits from their absolute value: 100 frames at 30/1 are
// 333 hundredths and read "00:03.33", -100 frames "-00:03.33". Minutes are not folded into hours,
// so an hour and a half reads "90:00.00".
std::wstring SettingHeaderGaugeControl::formatTime(int32_t frames) {
    const double seconds = framesToSeconds(frames);
    // Whole hundredths, truncated; the small bias keeps 0.29 s from reading 0.28.
    const long long centis = (long long)(std::floor(std::abs(seconds) * 100.0 + 1e-6));
    wchar_t text[48];
    std::swprintf(text, 48, L"%ls%02lld:%02d.%02d", seconds < 0 ? L"-" : L"", centis / 6000, int(centis / 100 % 60),
                  int(centis % 100));
    return text;
}

// The time counts from the object's first frame and turns negative while the cursor stands before
// it. Without an object this text carries both halves of the placeholder, which is why lengthText
// is then empty.
std::wstring SettingHeaderGaugeControl::currentTimeText() const {
    return object_ ? formatTime(frame_ - first_) + L" /" : L"--:--.-- / --:--.--";
}

std::wstring SettingHeaderGaugeControl::lengthText() const { return object_ ? L" " + formatTime(length_) : L""; }

// For an object on frames 100 to 199 the end point is frame 200, so the time in brackets is that
// of 100 frames, the object's full length.
std::wstring SettingHeaderGaugeControl::pointToolTip(int32_t point) const {
    if (!object_ || point < 0) return {};
    const int32_t frame = pointFrame(point);
    wchar_t absolute[16];
    System::formatTimeCentiseconds(absolute, framesToSeconds(frame));
    return std::wstring(absolute) + L" ( " + formatTime(frame - first_) + L" )";
}

// The tip is placed one cursor height below the hot spot, so the pointer does not cover it.
void SettingHeaderGaugeControl::procMouseHover() {
    if (!object_ || object_->layer < 0 || hoverPoint_ < 0) return;
    POINT at;
    GetCursorPos(&at);
    at.y += GetSystemMetrics(SM_CYCURSOR);
    Window::ToolTips::show(at, pointToolTip(hoverPoint_), -1);
}

// Both end frames belong to the object: 100 to 199 is 199 - 100 + 1 = 100 frames. A null object
// gives length 0, and frameToX then answers -1 for every frame.
void SettingHeaderGaugeControl::setObject(const std::shared_ptr<Edit::Object>& object) {
    object_ = object;
    first_ = object ? object->start : 0;
    length_ = object ? object->end - object->start + 1 : 0;
}

// The band above the bar, the side margin and the top margin all follow the header's height: 72
// pixels give 9 + 2 = 11, 18 and 16. Painting and hit testing both read these values, so they must
// be renewed whenever the height changes.
void SettingHeaderGaugeControl::procMove() {
    const int32_t h = fullRect().h;
    m_ = Effect::nearestInt(h * 0.125) + 2;
    g_ = Effect::nearestInt(h * 0.25);
    t_ = Effect::nearestInt(h / 4.5);
}

int32_t SettingHeaderGaugeControl::barWidth() const { return std::max(fullRect().w - 2 * g_, 0); }

// The first frame lies on pixel 0 and the last on pixel w - 1: with 100 frames on 199 pixels,
// offset 50 gives 50 * 198 / 99 = 100. The product is 64-bit because a long object on a wide bar
// can exceed 32 bits. The result leaves out the side margin, which painting adds.
int32_t SettingHeaderGaugeControl::frameToX(int32_t frame) const {
    const int32_t w = barWidth(), o = frame - first_;
    if (o < 0 || o >= length_) return -1;
    if (w < 2 || length_ < 2) return 0;
    return int32_t(int64_t(o) * (w - 1) / (length_ - 1));
}

// The inverse of frameToX, but x here includes the side margin, and w / 2 rounds to the nearest
// frame. With 100 frames, 199 pixels and a margin of 12, x = 112 gives (99 * 100 + 99) / 198 = 50.
// The result is not limited to the object, so callers clamp it where they need a frame inside.
int32_t SettingHeaderGaugeControl::xToOffset(int32_t x) const {
    const int32_t w = barWidth();
    if (w < 2 || length_ < 2) return 0;
    return int32_t((int64_t(length_ - 1) * (x - g_) + w / 2) / (w - 1));
}

// Sections are stored as offsets from the start. An object on 100 to 199 with the one offset 40
// has the points 100, 140 and 200; the last is one past the object, so it must be clamped before
// it serves as a cursor frame.
int32_t SettingHeaderGaugeControl::pointFrame(int32_t point) const {
    if (!object_) return 0;
    const int32_t n = int32_t(object_->sections.size());
    if (point <= 0) return first_;
    if (point <= n) return first_ + object_->sections[size_t(point - 1)];
    return object_->end + 1;
}

// Takes the nearer of the two points around the frame under x, the earlier one on a tie. It counts
// as hit when its frame lies within the frames found 8 pixels to either side, so the reach is set
// in pixels however long the object is.
int32_t SettingHeaderGaugeControl::hitPoint(int32_t x) const {
    if (!object_) return -1;
    const int32_t f = first_ + xToOffset(x);
    const int32_t k = object_->findSectionIndex(f);
    const int32_t a = pointFrame(k), b = pointFrame(k + 1);
    const int32_t point = (f - a <= b - f) ? k : k + 1;
    const int32_t frame = pointFrame(point);
    const int32_t low = first_ + xToOffset(x - 8), high = first_ + xToOffset(x + 8);
    return frame >= low && frame <= high ? point : -1;
}

void SettingHeaderGaugeControl::procMouseMove(int32_t x, int32_t) {
    if (!object_) return;
    // Mouse positions count from the visible part of the control, the bar's geometry from its full
    // rectangle. The difference matters when the control is partly cut off.
    const int32_t local = x + visibleRect().x - fullRect().x;
    const int32_t point = hitPoint(local);
    int32_t section = -1;
    // In view mode 2 no section is hovered: painting and the menu fall back to the window's
    // current section.
    if (settingWindow().settings.sectionViewMode != 2) {
        section = std::clamp(object_->findSectionIndex(first_ + xToOffset(local)), 0,
                             int32_t(object_->sections.size()));
    }
    // Moving within the same point and section costs no repaint.
    if (point != hoverPoint_ || section != hoverSection_) {
        hoverPoint_ = point;
        hoverSection_ = section;
        trackMouseEvent();
        repaint();
    }
    if (point >= 0) mouse().setCursor(Window::WindowMouseService::Cursor::Hand);
}

void SettingHeaderGaugeControl::procLButtonDown(int32_t x, int32_t y) {
    if (!object_) return;
    const int32_t local = x + visibleRect().x - fullRect().x;
    // Kept for procMouseDrag, which receives distances from the press and not positions.
    pressX_ = local;
    const int32_t point = hitPoint(local);
    if (point >= 0) {
        mouse().beginCapture(x, y, Window::WindowMouseService::Cursor::Hand);
        // The end point is one frame past the object, so a click on it is brought back to the last
        // frame: 200 becomes 199.
        setCursorFrame(std::clamp(pointFrame(point), object_->start, object_->end));
        return;
    }
    mouse().beginCapture(x, y, Window::WindowMouseService::Cursor::Arrow);
    pickFrame(local);
}

void SettingHeaderGaugeControl::procMouseDrag(int32_t dx, int32_t) {
    if (!object_) return;
    mouse().setCursor(Window::WindowMouseService::Cursor::Arrow);
    pickFrame(pressX_ + dx);
}

// A bar under two pixels or an object of a single frame has no scale to pick from, so the cursor
// stays where it is.
void SettingHeaderGaugeControl::pickFrame(int32_t x) {
    if (barWidth() < 2 || length_ < 2) return;
    setCursorFrame(std::clamp(first_ + xToOffset(x), object_->start, object_->end));
}

// The frame goes to the edit service and frame_ is left alone here; SettingHeader writes it in
// setFrame and refresh.
void SettingHeaderGaugeControl::setCursorFrame(int32_t frame) {
    if (auto* edit = System::Singleton<Edit::EditService>::instance()) edit->setCursorFrame(frame);
}

// While a popup is open the hovered section stays lit, since the menu may act on it. The function
// showMenu passes to show clears it afterwards.
void SettingHeaderGaugeControl::procMouseLeave() {
    if (hoverPoint_ == -1 && (hoverSection_ == -1 || Window::PopupMenu::isActive)) return;
    hoverPoint_ = -1;
    if (!Window::PopupMenu::isActive) hoverSection_ = -1;
    repaint();
}

void SettingHeaderGaugeControl::procPaint() {
    DrawScope scope(*this);
    if (!scope) return;
    Media::RenderTarget& d = drawing();
    const Window::Rect& r = fullRect();
    // The grouping colour is translucent: laid on the opaque background, not on the last picture,
    // which would keep traces of the times drawn before.
    d.fillRect(brush("Background"), 0, 0, float(r.w), float(r.h));
    d.fillRect(brush("Grouping"), 0, 0, float(r.w), float(r.h));
    const int32_t w = barWidth();
    if (w <= 0) return;
    const float gx = float(g_), ty = float(t_), m = float(m_);
    auto& format = (*textFormatList)[Resource::ResourceService::kControlSmall];
    Window::MeasuredText current(format.get(), currentTimeText()), length(format.get(), lengthText());
    // The times take the line under the bar; a header too low for them keeps the whole bar.
    const int32_t textSpace = r.h - t_ - int32_t(std::ceil(current.height));
    // The texts need room for the band and at least one pixel of bar. A 72 pixel header with a 15
    // pixel text leaves 72 - 16 - 15 = 41 against the required 12, so they are shown. All these
    // heights count from the top margin.
    const bool texts = textSpace >= m_ + 1;
    const float bottom = float(texts ? textSpace : std::max(r.h - t_ - 4, m_ + 1));
    d.fillRect(brush("Background"), gx, ty, float(w), m);
    // The bar's gradient runs from its left end to its right end, as an object's on the timeline.
    ID2D1Brush* bar = brush("ObjectVideo");
    Media::RenderTarget::setGradientLine(bar, gx, ty + m, gx + float(w), ty + m);
    d.fillRect(bar, gx, ty + m, float(w), bottom - m);
    Component::SettingComponent& window = settingWindow();
    const int32_t n = object_ ? int32_t(object_->sections.size()) : 0;
    auto pointBrush = [&](int32_t point) { return brush(object_ && point == hoverPoint_ ? "BorderSelect" : "Border"); };
    if (object_) {
        int32_t section = hoverSection_;
        // With no hovered section, mode 2 lights the window's current one, provided there are at
        // least two sections to tell apart.
        if (section < 0 && window.settings.sectionViewMode == 2 && window.sectionCount >= 2) section = window.sectionIndex;
        if (section >= 0 && section <= n) {
            const int32_t a = frameToX(pointFrame(section));
            // The last section ends at the point past the object, for which frameToX gives -1, so
            // the bar's last pixel stands in.
            const int32_t b = section == n ? w - 1 : frameToX(pointFrame(section + 1));
            if (a >= 0 && b >= 0)
                d.fillRect(brush("ObjectVideoSelect"), gx + float(a), ty + m, float(b - a), bottom - m);
        }
    }
    // The start and the end are the bar's edge lines, lit while hovered.
    d.drawLine(pointBrush(0), gx + 0.5f, ty, gx + 0.5f, ty + bottom);
    // Half a pixel centres the line on the bar's last pixel column; without it the line would blur
    // over two columns.
    d.drawLine(pointBrush(n + 1), gx + w - 0.5f, ty, gx + w - 0.5f, ty + bottom);
    if (object_) {
        // A midpoint is a line down the bar and a dot 4 pixels across in the band above it.
        int32_t previous = -1;
        for (int32_t k = 1; k <= n; ++k) {
            const int32_t x = frameToX(pointFrame(k));
            // Midpoints that share a pixel are drawn once. The hovered one is drawn all the same,
            // or its highlight could be lost under its neighbour.
            if (x < 0 || (x == previous && k != hoverPoint_)) continue;
            previous = x;
            ID2D1Brush* line = pointBrush(k);
            d.drawLine(line, gx + x + 0.5f, ty + m, gx + x + 0.5f, ty + bottom);
            d.fillEllipse(line, gx + x + 0.5f, ty + m / 2 - 1 + 0.5f, 2.0f, 2.0f);
        }
        // A mark is a triangle in the band with its tip on the bar. Mode 2 marks both ends of the
        // current section, the other modes its start.
        auto mark = [&](int32_t point) {
            int32_t x = point > n ? w - 1 : frameToX(pointFrame(point));
            if (x < 0) return;
            ID2D1Brush* fill = brush(point == hoverPoint_ ? "BorderSelect" : "ObjectSection");
            d.fillTriangle(fill, {gx + x - m + 2, ty + 1}, {gx + x + m - 1, ty + 1}, {gx + x + 0.5f, ty + m});
        };
        mark(window.sectionIndex);
        if (window.settings.sectionViewMode == 2) mark(window.sectionIndex + 1);
    }
    // The times under the bar, right-aligned at its right end: the current time, then the length.
    const float textTop = ty + bottom - 1, right = gx + float(w - 1) - length.width;
    const bool inside = object_ && frame_ >= first_ && frame_ - first_ < length_;
    if (texts) {
        // The line's top pixel row lies on the bar's last one: the bar keeps it. The clip moves
        // the origin to its corner.
        const float clipTop = ty + bottom;
        d.pushClip(0, clipTop, float(r.w), float(r.h) - clipTop);
        current.draw(d, brush(inside ? "Text" : "TextDisable"), right - current.width, textTop - clipTop);
        if (object_) length.draw(d, brush("Text"), right, textTop - clipTop);
        d.popClip();
    }
    // Drawn last, so that neither the marks nor the midpoints cover the cursor; outside the object
    // there is no line.
    const int32_t cursor = object_ ? frameToX(frame_) : -1;
    if (cursor >= 0) d.drawLine(brush("FrameCursor"), gx + cursor + 0.5f, ty, gx + cursor + 0.5f, ty + bottom);
}

void SettingHeaderGaugeControl::showMenu() {
    Component::SettingComponent& window = settingWindow();
    Window::PopupMenu menu;
    if (object_) {
        // The menu functions hold their own copies of the object, section and frame, so they act
        // on what was shown when the menu was built even if the gauge has moved on.
        auto object = object_;
        const int32_t a = window.sectionIndex, n = int32_t(object->sections.size());
        const int32_t v = window.settings.sectionViewMode == 2 ? a : hoverSection_;
        const int32_t frame = frame_;
        auto enable = [](const Window::MenuItem& item, bool on) {
            if (!on) EnableMenuItem(item.menu, item.id, MF_BYCOMMAND | MF_GRAYED);
        };
        enable(menu.insertItem(L"カーソル位置に中間点を追加",
                               [object, frame] { Edit::EditCommand::createSection(object, frame); }),
               object->canAddSectionAtFrame(frame));
        // Section a begins at point a. Point 0 is the object's own start and cannot be deleted,
        // hence the range 1 to n.
        enable(menu.insertItem(L"中間点を削除", [object, a] { Edit::EditCommand::deleteSection(object, a); }),
               a > 0 && a <= n);
        menu.insertSeparator();
        // Spacing evenly needs at least one midpoint, that is two sections.
        enable(menu.insertItem(L"中間点を均等配置", [object] { Edit::EditCommand::changeSectionSpaceEvenly(object); }),
               n + 1 >= 2);
        enable(menu.insertItem(L"選択区間の長さを変更",
                               [object, v] { Edit::EditCommand::changeSectionLength(object, v); }),
               v != -1);
        menu.insertSeparator();
    }
    // The window's own entries follow with or without an object, so the menu also works on an
    // empty header.
    window.addOptionMenu(menu);
    window.WindowClient::buildContextMenu(menu);
    menu.show([this] {
        hoverSection_ = -1;
        repaint();
    });
}

}  // namespace Control

namespace Component {

SettingHeader::SettingHeader(Window::ControlContainer& container, int32_t height)
    : WindowControlRenderTarget(container, 0, 0, 0, height) {
    acceptsWheel = true;        // the wheel steps the cursor through the shown object
    acceptsContextMenu = true;  // the gauge's midpoint menu
    // For a height of 48, q is 12 and s is 24. The gauge stops 60 pixels before the right edge,
    // the preset button starts at -60 and the filter button at -60 + 24 + 6 = -30, which leaves 6
    // pixels free at its right.
    const int32_t q = height / 4, s = height / 2;
    gauge_ = std::make_unique<Control::SettingHeaderGaugeControl>(*this, 0, 0, -(q + 2 * s), 0);
    // The icons are static because the buttons keep their addresses long after the constructor has
    // returned.
    static const Media::IconShape presetIcon{
        {}, {{{0.25f, 0.25f}, {0.75f, 0.33f}}, {{0.25f, 0.46f}, {0.75f, 0.54f}}, {{0.25f, 0.67f}, {0.75f, 0.75f}}}, {}};
    static const Media::IconShape addIcon{{}, {{{0.2f, 0.45f}, {0.8f, 0.55f}}, {{0.45f, 0.2f}, {0.55f, 0.8f}}}, {}};
    const int32_t strip = -(q + 2 * s);
    auto button = [&](std::unique_ptr<Control::IconButtonControl>& made, int32_t x, const Media::IconShape& icon,
                      const wchar_t* tip, void (SettingHeader::*build)(Window::PopupMenu&)) {
        made = std::make_unique<Control::IconButtonControl>(*this, x, q, s, -q);
        made->icon = &icon;
        made->toolTip = tip;
        // Buttons start disabled; refresh enables them once the window has an object.
        made->enabled = false;
        made->clickFunction = [this, build](Control::ButtonControl&) {
            // Tested again at the click, as the builders depend on the object. A menu that stays
            // without entries is not shown.
            if (!System::Singleton<SettingComponent>::instance()->object) return;
            Window::PopupMenu menu;
            (this->*build)(menu);
            if (GetMenuItemCount(menu.handle()) > 0) menu.show();
        };
    };
    button(preset_, strip, presetIcon, L"プリセットを適用", &SettingHeader::buildPresetMenu);
    button(addFilter_, strip + s + q / 2, addIcon, L"フィルタ効果を追加", &SettingHeader::buildAddFilterMenu);
}

SettingHeader::~SettingHeader() {
    // The children were built on this control and go before it, in reverse order of creation.
    addFilter_.reset();
    preset_.reset();
    gauge_.reset();
}

void SettingHeader::refresh() {
    const auto& object = System::Singleton<SettingComponent>::instance()->object;
    gauge_->setObject(object);
    // A newly shown object is seen at the cursor: the time texts must not keep an earlier frame.
    auto* edit = System::Singleton<Edit::EditService>::instance();
    if (edit && edit->currentScene) gauge_->setFrame(edit->currentScene->cursorFrame);
    gauge_->repaint();
    // Repaints a button just when its state really changes.
    for (Control::IconButtonControl* button : {preset_.get(), addFilter_.get()}) {
        if (button->enabled == bool(object)) continue;
        button->enabled = bool(object);
        button->repaint();
    }
}

void SettingHeader::buildPresetMenu(Window::PopupMenu& menu) {
    const auto& object = System::Singleton<SettingComponent>::instance()->object;
    // The list must not be empty, because its first effect is passed on below.
    if (!object || object->effects.empty()) return;
    Window::BaseMenu presets;
    Effect::EffectPresetManager::appendPresetMenu(presets, object, object->effects.front(), true);
    menu.appendMenu(presets);
}

void SettingHeader::buildAddFilterMenu(Window::PopupMenu& menu) {
    EffectSetting::insertAddFilterMenu(menu, System::Singleton<SettingComponent>::instance()->object, nullptr);
}

void SettingHeader::setFrame(int32_t frame) {
    gauge_->setFrame(frame);
    gauge_->repaint();
}

// A positive delta steps one frame back, a negative one forward. The clamp also brings in a cursor
// from outside: at 300 with an object on 100 to 199 either direction leads to 199. At an end the
// frame is unchanged and nothing is sent.
void SettingHeader::procMouseWheel(int32_t, int32_t, int32_t delta) {
    SettingComponent& window = *System::Singleton<SettingComponent>::instance();
    auto* edit = System::Singleton<Edit::EditService>::instance();
    if (!window.object || !edit || !edit->currentScene) return;
    const int32_t current = edit->currentScene->cursorFrame;
    const int32_t next = std::clamp(current + (delta > 0 ? -1 : 1), window.object->start, window.object->end);
    if (next != current) edit->setCursorFrame(next);
}

void SettingHeader::procContextMenu(int32_t, int32_t) { gauge_->showMenu(); }

// The two background layers go down first, because the children are painted on top of them.
void SettingHeader::procPaint() {
    DrawScope scope(*this);
    if (!scope) return;
    drawing().fillRect(brush("Background"), 0, 0, float(fullRect().w), float(fullRect().h));
    drawing().fillRect(brush("Grouping"), 0, 0, float(fullRect().w), float(fullRect().h));
    gauge_->procPaint();
    preset_->procPaint();
    addFilter_->procPaint();
}

void SettingHeader::procMove() {
    for (Window::WindowControl* child : {static_cast<Window::WindowControl*>(gauge_.get()),
                                         static_cast<Window::WindowControl*>(preset_.get()),
                                         static_cast<Window::WindowControl*>(addFilter_.get())}) {
        // The rectangle has to be renewed first: the gauge's procMove derives its sizes from it.
        child->updateRect();
        child->procMove();
    }
}

}  // namespace Component
