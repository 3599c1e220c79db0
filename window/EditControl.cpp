/*
 * Implements a text edit that keeps caret, anchor and selection as UTF-16 offsets. Keys, typed
 * characters, IME results and menu commands change the text, and updateText then rebuilds the line
 * layout. afterCaretMove or afterEdit settles the selection, restarts the blink, scrolls to the
 * caret and repaints, in full or only in part, by comparing with the state last painted. The mouse
 * service hands the focus round, and a shared list of edits gives the Tab order. A field variant
 * leaves the focus on Return or Escape and tells a callback when editing starts and ends.
 */
#include "window/EditControl.h"

#include <imm.h>

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "core/Clipboard.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "media/FontManager.h"
#include "media/TextFormat.h"
#include "window/ScrollBarControl.h"
#include "window/Shortcut.h"
#include "window/WindowMenu.h"

namespace Control {

using Window::WindowMouseService;

namespace {

WindowMouseService& mouse() { return *System::Singleton<WindowMouseService>::instance(); }

bool keyHeld(int key) { return (GetKeyState(key) & 0x8000) != 0; }
bool isHigh(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLow(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

int32_t blinkTime() {
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    return settings ? settings->measurements().caretBlinkTime : 500;
}

constexpr wchar_t kSeparators[] = L" ,(){}[]=+-/*<>#|\"\n\t";

}  // namespace

// ---- EditFocusGroup

EditFocusGroup::~EditFocusGroup() {
    // A group lives and dies with its panel: any member leaving ends it.
    if (group_) group_->clear();
}

void EditFocusGroup::addEdit(const std::shared_ptr<List>& group) {
    group_ = group;
    group_->push_back(this);
}

// ---- EditControl

EditControl::EditControl(Window::WindowControl& parent, int32_t x, int32_t w)
    : WindowControlRenderTarget(parent, x, 0, w, 0) {
    updateText();
}

EditControl::EditControl(Window::ControlContainer& container) : WindowControlRenderTarget(container, 0, 0, 0, 0) {
    updateText();
}

EditControl::~EditControl() {
    // The blink callback captures this, so it must be cleared before the object goes.
    blink_.clear();
    if (focused) mouse().releaseFocus(nullptr);
}

IDWriteTextFormat* EditControl::format() { return (*textFormatList)[Resource::ResourceService::kEditControl].get(); }

float EditControl::lineHeight() { return (*textFormatList)[Resource::ResourceService::kEditControl].getHeight(); }

// Four pixels on each side stay free of text, so a width of 100 leaves 92; below 9 the result is
// 0, never negative.
int32_t EditControl::innerWidth() const { return fullRect().w < 9 ? 0 : fullRect().w - 8; }
int32_t EditControl::innerHeight() const { return fullRect().h < 9 ? 0 : fullRect().h - 8; }

// Must run after every change of the text: the line layout, the measured size and the revision
// that repaintChanged compares come from here. It also pulls the caret back into the text and
// drops a selection that reaches past the end, but keeps one that still fits.
void EditControl::updateText() {
    // A CR before an LF is dropped and a lone CR becomes an LF, so the line searches need to look
    // for LF only.
    if (text.find(L'\r') != std::wstring::npos) {
        std::wstring joined;
        joined.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != L'\r') joined += text[i];
            else if (i + 1 >= text.size() || text[i + 1] != L'\n') joined += L'\n';
        }
        text = std::move(joined);
    }
    int32_t length = int32_t(text.size());
    caret = std::clamp(caret, 0, length);
    if (selectEnd > length) {
        selectStart = selectEnd = 0;
        anchor = caret;
    }
    lines_.setText(text, format());
    ++revision_;
    textWidth_ = std::ceil(lines_.width());
    textHeight_ = std::ceil(lines_.height());
}

CaretHitTester::Box EditControl::caretBox(uint32_t position) { return lines_.caretBox(position); }

std::vector<CaretHitTester::Box> EditControl::rangeBoxes(uint32_t start, uint32_t length) {
    return lines_.rangeBoxes(start, length);
}

// The point is relative to the text's origin, so callers with a pointer position first add the
// scroll and take off the 4 pixel margin.
uint32_t EditControl::getTextPosition(float x, float y) {
    return std::min<uint32_t>(lines_.positionAt(x, y), uint32_t(text.size()));
}

// The caret must not stop inside a surrogate pair: with a pair at offsets 1 and 2, stepping back
// from 3 gives 1, and stepForward from 1 gives 3.
int32_t EditControl::stepBack(int32_t p) const {
    if (p <= 0) return 0;
    --p;
    if (p > 0 && isLow(text[p]) && isHigh(text[p - 1])) --p;
    return p;
}

int32_t EditControl::stepForward(int32_t p) const {
    int32_t length = int32_t(text.size());
    if (p >= length) return length;
    ++p;
    if (p < length && isLow(text[p]) && isHigh(text[p - 1])) ++p;
    return p;
}

// An offset between the halves of a pair moves on past the low half, so a click cannot leave the
// caret where typing would split the character.
int32_t EditControl::outOfPair(int32_t p) const {
    p = std::clamp(p, 0, int32_t(text.size()));
    if (p > 0 && p < int32_t(text.size()) && isLow(text[p]) && isHigh(text[p - 1])) ++p;
    return p;
}

// Lines here are divided by LF, not by wrapping on the screen. The search begins at p - 1, so a
// caret just before an LF belongs to the line which that LF ends: in ab, LF, cd offset 2 gives 0,
// while 3 and 5 give 3. At 0 the subtraction would wrap round and search the whole text.
int32_t EditControl::lineStart(int32_t p) const {
    size_t found = p > 0 ? text.rfind(L'\n', size_t(p - 1)) : std::wstring::npos;
    return found == std::wstring::npos ? 0 : int32_t(found) + 1;
}

int32_t EditControl::lineEndOf(int32_t p) const {
    size_t found = text.find(L'\n', size_t(p));
    return found == std::wstring::npos ? int32_t(text.size()) : int32_t(found);
}

// A caret behind the range moves back by its length, one inside it drops to the start: erasing 2
// to 5 takes a caret at 8 to 5 and one at 4 to 2. The selection is not shifted along, so callers
// finish with afterEdit, which clears it.
void EditControl::eraseRange(int32_t start, int32_t end) {
    int32_t length = int32_t(text.size());
    start = std::clamp(start, 0, length);
    end = std::clamp(end, start, length);
    text.erase(size_t(start), size_t(end - start));
    if (caret >= end) caret -= end - start;
    else if (caret > start) caret = start;
    updateText();
}

// With a filter only the matching pieces survive, joined together: a filter for single digits
// turns a1b2 into 12. The text goes in at the caret and replaces nothing, so callers erase the
// selection first.
void EditControl::insertText(const std::wstring& inserted) {
    std::wstring kept;
    if (filter) {
        for (std::wsregex_iterator it(inserted.begin(), inserted.end(), *filter), end; it != end; ++it) kept += it->str();
    } else {
        kept = inserted;
    }
    if (kept.empty()) return;
    text.insert(size_t(caret), kept);
    caret += int32_t(kept.size());
    updateText();
}

void EditControl::setSelection(int32_t from, int32_t to) {
    selectStart = std::min(from, to);
    selectEnd = std::max(from, to);
}

void EditControl::selectAll() {
    selectStart = 0;
    selectEnd = int32_t(text.size());
    anchor = 0;
    caret = selectEnd;
}

// Grows from the position to the nearest separator on each side, so position 4 in "ab cd" selects
// 3 to 5. If exactly that range is selected already, the whole line is taken instead, without its
// LF.
void EditControl::selectWord(int32_t position) {
    int32_t length = int32_t(text.size());
    position = std::clamp(position, 0, length);
    int32_t start = position;
    while (start > 0 && !std::wcschr(kSeparators, text[start - 1])) --start;
    int32_t end = position;
    while (end < length && !std::wcschr(kSeparators, text[end])) ++end;
    if (selectStart == start && selectEnd == end) {
        start = lineStart(position);
        end = lineEndOf(position);
    }
    setSelection(start, end);
    anchor = start;
    caret = end;
}

// Callers set caretShown first, so the first tick hides the caret.
void EditControl::restartBlink() {
    blink_.set(UINT(blinkTime()), [this] {
        caretShown = !caretShown;
        drawCursor(caretShown);
    });
}

// Painting is left to the caller. procFocusLost takes back the wheel and right button flags set
// here.
void EditControl::focusWithCaret() {
    caretShown = true;
    restartBlink();
    if (scrollBar) acceptsWheel = true;
    if (contextMenu) acceptsRightButton = true;
    if (mouse().focus() != this) mouse().takeFocus(this);
}

void EditControl::setFocus(bool on) {
    if (on) {
        focusWithCaret();
        repaint();
    } else if (focused) {
        mouse().releaseFocus(nullptr);
    }
}

// Text that fits with room to spare is centred, if asked for, by a negative offset: 100 wide in
// 200 gives -50. Otherwise the view may run at most half a margin past the text's end. No lower
// bound is set here; callers apply 0 themselves.
void EditControl::limitScroll(int32_t& x, int32_t& y) {
    int32_t w = innerWidth(), h = innerHeight(), line = int32_t(std::ceil(lineHeight()));
    int32_t mx = std::min(w / 4, 2 * line), my = std::min(h / 4, line);
    if (centerX && textWidth_ + mx / 2 < w) x = int32_t(textWidth_ - w) / 2;
    if (centerY && textHeight_ + my / 2 < h) y = int32_t(textHeight_ - h) / 2;
    x = std::min(x, std::max(0, mx / 2 + int32_t(textWidth_) - w));
    y = std::min(y, std::max(0, my / 2 + int32_t(textHeight_) - h));
}

// Moves the view only as far as needed to keep the caret a margin inside it. With an inner width
// of 200 and a line height of 16 the margin is 32; a caret box of no width at 300, the text's end,
// asks for 300 + 32 - 200 = 132, which limitScroll cuts to 116.
void EditControl::updateScroll() {
    int32_t w = innerWidth(), h = innerHeight(), line = int32_t(std::ceil(lineHeight()));
    int32_t mx = std::min(w / 4, 2 * line), my = std::min(h / 4, line);
    CaretHitTester::Box box = caretBox(uint32_t(caret));
    int32_t bx = int32_t(box.x), by = int32_t(box.y);
    scrollX = std::max(0, std::min(std::max(scrollX, bx + int32_t(box.width) + mx - w), bx - mx));
    scrollY = std::max(0, std::min(std::max(scrollY, by + int32_t(std::ceil(box.height)) + my - h), by - my));
    limitScroll(scrollX, scrollY);
    if (scrollChangeFunction) scrollChangeFunction(*this, scrollX, scrollY);
}

void EditControl::updateImePosition() {
    if (!focused) return;
    HIMC context = ImmGetContext(window());
    if (!context) return;
    // The IME wants coordinates of the window's client area, so the caret box is shifted by the
    // edit's place, the margin and the scroll; a change of any of these calls for a new update.
    CaretHitTester::Box box = caretBox(uint32_t(caret));
    const Window::Rect& r = fullRect();
    COMPOSITIONFORM form{CFS_POINT | CFS_RECT,
                         {LONG(r.x + box.x - scrollX + 4), LONG(r.y + box.y - scrollY + 5)},
                         {r.x, r.y, r.x + r.w, r.y + r.h}};
    ImmSetCompositionWindow(context, &form);
    ImmReleaseContext(window(), context);
}

bool EditControl::procFocusIme(Window::ImeState& ime) {
    if (!ime.associated) {
        ImmAssociateContextEx(window(), nullptr, IACE_DEFAULT);
        ime = {true, window()};
    }
    updateImePosition();
    HIMC context = ImmGetContext(window());
    if (context) {
        // Shared by all edits: the composition font is sent again only when family or size differs
        // from the last one sent.
        static std::wstring lastFamily;
        static float lastSize = 0;
        IDWriteTextFormat* f = format();
        wchar_t family[LF_FACESIZE] = {};
        f->GetFontFamilyName(family, LF_FACESIZE);
        if (!*family) wcsncpy(family, Media::FontManager::defaultFamily().c_str(), LF_FACESIZE - 1);
        if (lastFamily != family || lastSize != f->GetFontSize()) {
            LOGFONTW font{};
            // A negative height asks for the character height rather than the cell height.
            font.lfHeight = -LONG(std::ceil(f->GetFontSize()));
            wcsncpy(font.lfFaceName, family, LF_FACESIZE - 1);
            ImmSetCompositionFontW(context, &font);
            lastFamily = family;
            lastSize = f->GetFontSize();
        }
        ImmReleaseContext(window(), context);
    }
    return true;
}

// With Shift held the anchor stays and the selection spans from it to the caret; otherwise the
// anchor follows and the selection goes. The clamp covers text that has become shorter since the
// anchor was set.
void EditControl::afterCaretMove() {
    bool shift = keyHeld(VK_SHIFT);
    if (shift) {
        anchor = std::clamp(anchor, 0, int32_t(text.size()));
        setSelection(anchor, caret);
    } else {
        anchor = caret;
        selectStart = selectEnd = 0;
    }
    showCaretAfterInput();
}

// The callback comes last, so it finds the new text with selection, caret and scroll already
// settled.
void EditControl::afterEdit() {
    anchor = caret;
    selectStart = selectEnd = 0;
    showCaretAfterInput();
    if (textChangeFunction) textChangeFunction(*this);
}

void EditControl::showCaretAfterInput() {
    caretShown = true;
    restartBlink();
    // Scrolling comes first: the IME position is computed from the offsets, and repaintChanged
    // compares them with the last paint to choose a full or partial one.
    updateScroll();
    updateImePosition();
    repaintChanged();
    // The pointer hides while typing, until the mouse moves.
    mouse().setCursor(WindowMouseService::Cursor::None);
    mouse().updateWindowCursor();
}

// Aims at the middle of the target line, taking all lines to be as high as the caret's: with
// height 20 and the caret box at 40, one line down looks at 70 and three up at -10. If the box
// found does not reach that height, there is no such line and the caret stays.
void EditControl::moveCaretLines(int32_t lines) {
    CaretHitTester::Box box = caretBox(uint32_t(caret));
    float n = float(std::abs(lines) - 1);
    float y = lines < 0 ? box.y - 0.5f * box.height - n * box.height : box.y + 1.5f * box.height + n * box.height;
    uint32_t found = getTextPosition(box.x, y);
    CaretHitTester::Box target = caretBox(found);
    if (lines < 0 ? target.y > y : y > target.y + target.height) return;
    caret = outOfPair(int32_t(found));
}

bool EditControl::procKeyDown(UINT key) {
    // The hook can claim a key before the edit sees it; discarding the pending character messages
    // keeps that key from typing as well.
    if (keyHook && keyHook(key)) {
        Window::Shortcut::discardCharMessages();
        return true;
    }
    bool ctrl = keyHeld(VK_CONTROL), shift = keyHeld(VK_SHIFT);
    int32_t length = int32_t(text.size());
    switch (key) {
    case VK_PRIOR:
    case VK_NEXT: {
        int32_t lines = std::max(1, innerHeight() / std::max(1, int32_t(lineHeight())));
        moveCaretLines(key == VK_PRIOR ? -lines : lines);
        break;
    }
    case VK_END: caret = ctrl ? length : lineEndOf(caret); break;
    case VK_HOME: caret = ctrl ? 0 : lineStart(caret); break;
    case VK_LEFT: caret = stepBack(caret); break;
    case VK_RIGHT: caret = stepForward(caret); break;
    case VK_UP: moveCaretLines(-1); break;
    case VK_DOWN: moveCaretLines(1); break;
    case VK_INSERT:
        // Insert and Delete reuse procChar's codes: 3 copies, 22 pastes, 24 cuts, 8 deletes
        // backwards and 127 forwards. They return at once, because afterCaretMove would drop the
        // selection after a copy.
        if (ctrl) return procChar(3);
        if (shift) return procChar(22);
        return false;
    case VK_DELETE:
        if (shift && !ctrl) return procChar(hasSelection() ? 24 : 8);
        return procChar(127);
    default: return false;
    }
    afterCaretMove();
    return true;
}

bool EditControl::moveFocus(bool backward) {
    const auto& group = focusGroup();
    if (!group || group->size() < 2) return false;
    auto self = std::find(group->begin(), group->end(), static_cast<EditFocusGroup*>(this));
    if (self == group->end()) return false;
    size_t n = group->size(), at = size_t(self - group->begin());
    // Tries each other member once, wrapping round. Going back adds n - step, so in a group of
    // three the first member tries index 2, then 1. Members that cannot take the focus are passed
    // over.
    for (size_t step = 1; step < n; ++step) {
        EditFocusGroup* next = (*group)[(at + (backward ? n - step : step)) % n];
        if (!next->isFocusable()) continue;
        setFocus(false);
        next->setFocus(true);
        return true;
    }
    return false;
}

// Control codes act as commands, the rest is typed. Select all (1) and copy (3) leave early as
// they change no text; the editing codes replace or erase the selection and end in afterEdit. A
// Tab moves the focus inside a group and is typed without one, and other codes below 32, except
// Return, are swallowed.
bool EditControl::procChar(wchar_t c) {
    if ((c == 3 || c == 24) && hasSelection())
        System::Clipboard::setText(text.substr(size_t(selectStart), size_t(selectEnd - selectStart)));
    if (c == 1) {
        selectAll();
        updateScroll();
        repaint();
        mouse().setCursor(WindowMouseService::Cursor::None);
        return true;
    }
    if (c == 3) return true;
    if (c == 9 && focusGroup()) return moveFocus(keyHeld(VK_SHIFT));
    if (c == 8) {
        if (hasSelection()) eraseRange(selectStart, selectEnd);
        else eraseRange(stepBack(caret), caret);
    } else if (c == 22) {
        std::wstring pasted;
        if (System::Clipboard::getText(pasted)) {
            // Erased only once the clipboard has given text, so a failed read removes nothing.
            if (hasSelection()) eraseRange(selectStart, selectEnd);
            // Line breaks become single LFs before the filter sees them.
            for (size_t i = 0; (i = pasted.find(L"\r\n", i)) != std::wstring::npos;) pasted.erase(i, 1);
            std::replace(pasted.begin(), pasted.end(), L'\r', L'\n');
            insertText(pasted);
        }
    } else if (c == 24) {
        if (hasSelection()) eraseRange(selectStart, selectEnd);
    } else if (c == 127) {
        if (hasSelection()) eraseRange(selectStart, selectEnd);
        else if (keyHeld(VK_CONTROL)) eraseRange(caret, lineEndOf(caret));
        else eraseRange(caret, stepForward(caret));
    } else if (c < 32 && c != 13 && c != 9) {
        return true;
    } else {
        if (hasSelection()) eraseRange(selectStart, selectEnd);
        wchar_t put = c == 13 ? L'\n' : c;
        std::wstring one(1, put);
        if (!filter || std::regex_match(one, *filter)) {
            text.insert(size_t(caret), one);
            ++caret;
            updateText();
        }
    }
    afterEdit();
    return true;
}

void EditControl::procImeText(const std::wstring& result) {
    if (hasSelection()) eraseRange(selectStart, selectEnd);
    insertText(result);
    afterEdit();
}

void EditControl::procLButtonDown(int32_t x, int32_t y) {
    focusWithCaret();
    // A click into an edit that already had the focus with its IME switched off turns it on.
    mouse().associateIme(window());
    mouse().beginCapture(x, y, WindowMouseService::Cursor::IBeam);
    // Kept in window coordinates, because procMouseDrag gets only the distance from here.
    pressPoint_ = {x + fullRect().x, y + fullRect().y};
    caret = outOfPair(int32_t(getTextPosition(float(x + scrollX - 4), float(y + scrollY - 4))));
    if (mouse().doubleClick()) {
        selectWord(caret);
    } else if (keyHeld(VK_SHIFT)) {
        anchor = std::clamp(anchor, 0, int32_t(text.size()));
        setSelection(anchor, caret);
    } else {
        anchor = caret;
        selectStart = selectEnd = 0;
    }
    updateImePosition();
    repaint();
}

// Outside the edit, each move scrolls by a quarter of the overshoot, so 20 pixels to the left
// takes 5 off the offset; 4 pixels is where the division first gives a whole one. The point is
// clamped to the edit after scrolling, so the caret lands on text now at the edge, while the
// anchor stays where the press put it.
void EditControl::procMouseDrag(int32_t dx, int32_t dy) {
    POINT p{pressPoint_.x + dx, pressPoint_.y + dy};
    const Window::Rect& r = fullRect();
    int32_t x = p.x - r.x, y = p.y - r.y;
    int32_t sx = scrollX, sy = scrollY;
    if (x < -3) sx += x / 4;
    else if (x >= r.w + 4) sx += (x - r.w) / 4;
    if (y < -3) sy += y / 4;
    else if (y >= r.h + 4) sy += (y - r.h) / 4;
    limitScroll(sx, sy);
    sx = std::max(0, sx);
    sy = std::max(0, sy);
    if (sx != scrollX || sy != scrollY) {
        scrollX = sx, scrollY = sy;
        if (scrollChangeFunction) scrollChangeFunction(*this, scrollX, scrollY);
    }
    x = std::clamp(x, 0, r.w);
    y = std::clamp(y, 0, r.h);
    caret = outOfPair(int32_t(getTextPosition(float(x + scrollX - 4), float(y + scrollY - 4))));
    setSelection(anchor, caret);
    repaint();
}

void EditControl::procMouseMove(int32_t, int32_t) {
    if (focused) mouse().setCursor(WindowMouseService::Cursor::IBeam);
}

void EditControl::procRButtonDown(int32_t x, int32_t y) {
    mouse().beginDrag(x, y, mouse().currentCursor());
    Window::PopupMenu menu;
    buildContextMenu(menu);
    menu.show();
}

// The items send the same codes as the keys, so both share procChar's rules. Cut, copy and delete
// appear only with a selection, select all only without one.
void EditControl::buildContextMenu(Window::PopupMenu& menu) {
    bool selection = hasSelection();
    if (selection) {
        menu.insertItem(L"切り取り", [this] { procChar(24); });
        menu.insertItem(L"コピー", [this] { procChar(3); });
    }
    menu.insertItem(L"貼り付け", [this] { procChar(22); });
    if (selection) menu.insertItem(L"削除", [this] { procChar(127); });
    else menu.insertItem(L"すべてを選択", [this] { procChar(1); });
}

void EditControl::procMouseWheel(int32_t x, int32_t y, int32_t delta) {
    if (!scrollBar) return;
    // The point is relative to this edit and is rebased to the scroll bar.
    scrollBar->procMouseWheel(x + fullRect().x - scrollBar->fullRect().x, y + fullRect().y - scrollBar->fullRect().y,
                              delta);
}

void EditControl::procFocusLost(Window::WindowMouse*) {
    if (scrollBar) acceptsWheel = false;
    if (contextMenu) acceptsRightButton = false;
    anchor = caret;
    selectStart = selectEnd = 0;
    blink_.clear();
    repaint();
}

void EditControl::procMouseHover() {
    if (hoverFunction) hoverFunction(*this);
}

void EditControl::drawCursor(bool shown) {
    if (!focused) return;
    DrawScope scope(*this);
    if (!scope) return;
    paintCursor(shown, caret);
}

// Hiding the caret fills its one pixel strip with the background and draws the line's text again
// under a clip. The clip moves the origin to its corner, so x and y are taken off the text's
// offset.
void EditControl::paintCursor(bool shown, int32_t position) {
    CaretHitTester::Box box = caretBox(uint32_t(position));
    float x = box.x - float(scrollX) + 4, y = box.y - float(scrollY) + 4, h = std::round(box.height);
    ID2D1Brush* back = background ? background : brush("Background");
    if (shown) {
        drawing().fillRect(brush("Text"), x, y, 1, h);
        return;
    }
    drawing().fillRect(back, x, y, 1, h);
    drawing().pushClip(x, y, 1, h);
    size_t line = lines_.lineOf(uint32_t(position));
    drawLines(line, line, -x + 4 - float(scrollX), -y + 4 - float(scrollY));
    drawing().popClip();
}

void EditControl::drawLines(size_t first, size_t last, float ox, float oy) {
    lines_.draw(drawing().target(), brush("Text"), first, last, ox, oy);
}

void EditControl::repaintLines(size_t first, size_t last) {
    DrawScope scope(*this);
    if (!scope) return;
    float w = std::max(0.0f, float(fullRect().w) - 8), h = std::max(0.0f, float(fullRect().h) - 8);
    // Whole pixel rows, with the neighbours' glyphs that reach into them drawn again as well.
    float top = std::floor(lines_.lineTop(first) - float(scrollY));
    float bottom = std::ceil(lines_.lineTop(last) + lines_.lineHeight(last) - float(scrollY));
    drawing().pushClip(4, 4, w, h);
    drawing().pushClip(0, top, w, bottom - top);
    drawing().fillRect(background ? background : brush("Background"), 0, 0, w, bottom - top);
    // The clip cuts the neighbouring lines down to this strip, and top is subtracted because the
    // origin now lies at the strip's corner.
    drawLines(first > 0 ? first - 1 : 0, last + 1, -float(scrollX), -float(scrollY) - top);
    drawing().popClip();
    drawing().popClip();
}

// Repaints as little as the last painted state allows. A change of scroll, line count or height
// can move other text, and the highlight is drawn by procPaint alone, so these cases take the full
// paint.
void EditControl::repaintChanged() {
    uint32_t lines = uint32_t(lines_.lineCount());
    bool moved = !painted_.valid || scrollX != painted_.scrollX || scrollY != painted_.scrollY ||
                 lines != painted_.lines || textHeight_ != painted_.height;
    if (moved || lines == 0 || painted_.selection || hasSelection()) {
        repaint();
        return;
    }
    size_t now = lines_.lineOf(uint32_t(caret)), before = std::min<size_t>(painted_.caretLine, lines - 1);
    {
        DrawScope scope(*this);
        if (!scope) return;
        if (revision_ == painted_.revision) {
            // Only the caret moved: the old one is drawn over with what lies under it.
            paintCursor(false, std::min(painted_.caret, int32_t(text.size())));
        } else {
            // An edit without a selection only changes the caret's line: the lines below stay put.
            repaintLines(before, before);
            if (now != before) repaintLines(now, now);
        }
        paintCursor(true, caret);
    }
    // The remaining fields need no update, as the test above found them unchanged.
    painted_.caretLine = now;
    painted_.caret = caret;
    painted_.revision = revision_;
}

void EditControl::procPaint() {
    {
        // This scope ends with the block, before drawCursor opens its own.
        DrawScope scope(*this);
        if (!scope) return;
        float w = float(fullRect().w), h = float(fullRect().h);
        drawing().fillRect(background ? background : brush("Background"), 0, 0, w, h);
        drawing().drawRect(brush(focused ? "BorderFocus" : "Border"), 0, 0, w, h, 2.0f);
        drawing().pushClip(4, 4, std::max(0.0f, w - 8), std::max(0.0f, h - 8));
        float ox = -float(scrollX), oy = -float(scrollY);
        if (hasSelection()) {
            for (const auto& box : rangeBoxes(uint32_t(selectStart), uint32_t(selectEnd - selectStart)))
                drawing().fillRect(brush("TextSelect"), ox + box.x, oy + box.y, box.width, box.height);
        }
        if (uint32_t(lines_.lineCount()) > 0) {
            float innerH = std::max(0.0f, h - 8);
            drawLines(lines_.lineAt(float(scrollY)), lines_.lineAt(float(scrollY) + innerH), ox, oy);
        } else {
            drawLines(0, 0, ox, oy);
        }
        drawing().popClip();
    }
    // A full paint always shows the caret.
    drawCursor(true);
    painted_ = {true, hasSelection(), scrollX, scrollY, uint32_t(lines_.lineCount()), textHeight_,
                lines_.lineOf(uint32_t(caret)), caret, revision_};
}

// ---- EditFieldControl

bool EditFieldControl::procKeyDown(UINT key) {
    // Both keys only give up the focus. Discarding the pending characters keeps Return from
    // reaching procChar, which would type it as a line break.
    if (key == VK_RETURN || key == VK_ESCAPE) {
        mouse().releaseFocus(nullptr);
        Window::Shortcut::discardCharMessages();
        return true;
    }
    return EditControl::procKeyDown(key);
}

void EditFieldControl::procFocusLost(Window::WindowMouse* next) {
    EditControl::procFocusLost(next);
    // Runs after the base has cleared the selection and the blink.
    if (editingFunction) editingFunction(false);
}

// Turning the focus on is left to the editing callback, and without one nothing happens; turning
// it off goes the usual way.
void EditFieldControl::setFocus(bool on) {
    if (on && editingFunction) editingFunction(true);
    else if (!on) EditControl::setFocus(false);
}

}  // namespace Control
