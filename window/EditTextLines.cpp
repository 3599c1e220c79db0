/*
 * Keeps a DirectWrite layout for each line of the text and answers caret, range and point queries
 * in coordinates of the whole text. setText splits the text, takes over the unchanged lines, lays
 * out the others and then renumbers start and top, the two sorted keys that lineOf and lineAt
 * bisect. A query finds its line, asks that line's layout and falls back to its hit tester.
 * setText must run before the first query, because the searches need at least one line.
 */
#include "window/EditTextLines.h"

#include <algorithm>
#include <cmath>

#include "media/TextFormat.h"

namespace Control {

void EditTextLines::layOut(Line& line) const {
    line.layout.Attach(Resource::TextLayout::create(format_, line.text.c_str(), uint32_t(line.text.size())));
    line.layout->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
    line.layout->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
    DWRITE_TEXT_METRICS m = Resource::TextLayout::getMetrics(line.layout.Get());
    // Trailing spaces count, so a caret behind them still lies within the width of the text.
    line.width = m.widthIncludingTrailingWhitespace;
    line.height = m.height;
    line.hits.build(line.layout.Get());
}

// An empty text gives one empty line and a final LF adds another, so lines_ is never empty
// afterwards: "ab\n" becomes "ab" and "".
void EditTextLines::setText(const std::wstring& text, IDWriteTextFormat* format) {
    std::vector<std::wstring> pieces;
    for (size_t at = 0;;) {
        size_t end = text.find(L'\n', at);
        pieces.emplace_back(text, at, end == std::wstring::npos ? std::wstring::npos : end - at);
        if (end == std::wstring::npos) break;
        at = end + 1;
    }
    // Layouts are tied to the format they were made with. With lines_ cleared, head and tail stay
    // 0 and every line is laid out anew.
    if (format != format_) lines_.clear();
    format_ = format;
    // Lines equal at the start and at the end are kept with their layouts.
    size_t common = std::min(lines_.size(), pieces.size()), head = 0, tail = 0;
    while (head < common && lines_[head].text == pieces[head]) ++head;
    while (tail < common - head && lines_[lines_.size() - 1 - tail].text == pieces[pieces.size() - 1 - tail]) ++tail;
    // The tail search stops at common - head so that no old line is moved twice: from a, a to a,
    // a, a head is 2 and tail 0, and one line is laid out.
    std::vector<Line> next(pieces.size());
    for (size_t i = 0; i < head; ++i) next[i] = std::move(lines_[i]);
    for (size_t i = 0; i < tail; ++i) next[next.size() - 1 - i] = std::move(lines_[lines_.size() - 1 - i]);
    laidOut_ = 0;
    for (size_t i = head; i < next.size() - tail; ++i) {
        next[i].text = std::move(pieces[i]);
        layOut(next[i]);
        ++laidOut_;
    }
    lines_ = std::move(next);
    // Kept lines may have shifted, so all of them are renumbered. The + 1 counts the LF: in
    // "ab\nc" the second line starts at 3.
    uint32_t start = 0;
    float top = 0;
    width_ = 0;
    for (Line& line : lines_) {
        line.start = start;
        line.top = top;
        start += uint32_t(line.text.size()) + 1;
        top += line.height;
        width_ = std::max(width_, line.width);
    }
    height_ = top;
}

size_t EditTextLines::lineOf(uint32_t position) const {
    auto after = std::upper_bound(lines_.begin() + 1, lines_.end(), position,
                                  [](uint32_t p, const Line& line) { return p < line.start; });
    return size_t(after - lines_.begin()) - 1;
}

// The comparison is strict, so a y exactly on a line's top belongs to that line and not to the one
// above.
size_t EditTextLines::lineAt(float y) const {
    auto after = std::upper_bound(lines_.begin() + 1, lines_.end(), y,
                                  [](float v, const Line& line) { return v < line.top; });
    return size_t(after - lines_.begin()) - 1;
}

EditTextLines::Box EditTextLines::caretBox(uint32_t position) {
    const Line& line = lines_[lineOf(position)];
    uint32_t at = std::min(position - line.start, uint32_t(line.text.size()));
    FLOAT x = 0, y = 0;
    DWRITE_HIT_TEST_METRICS m{};
    if (SUCCEEDED(line.layout->HitTestTextPosition(at, FALSE, &x, &y, &m))) return {x, line.top + y, 1, m.height};
    Box box = line.hits.hitTestPosition(at, false);
    return {box.x, line.top + box.y, 1, box.height};
}

std::vector<EditTextLines::Box> EditTextLines::rangeBoxes(uint32_t start, uint32_t length) {
    std::vector<Box> boxes;
    uint32_t end = start + length;
    for (size_t i = lineOf(start); i < lines_.size() && lines_[i].start < end; ++i) {
        Line& line = lines_[i];
        uint32_t from = std::max(start, line.start) - line.start;
        uint32_t to = std::min<uint32_t>(end - line.start, uint32_t(line.text.size()));
        if (to <= from) {
            // Only the line break is selected: a sliver shows it.
            if (end > line.start + line.text.size()) boxes.push_back({caretBox(line.start + to).x, line.top, 4, line.height});
            continue;
        }
        DWRITE_HIT_TEST_METRICS metrics[4]{};
        UINT32 count = 0;
        // Text of mixed direction can come back in several pieces, which are merged from the
        // leftmost to the rightmost edge. More than four pieces make the call fail, and the hit
        // tester's boxes are used.
        if (SUCCEEDED(line.layout->HitTestTextRange(from, to - from, 0, 0, metrics, 4, &count)) && count > 0) {
            float left = metrics[0].left, right = metrics[0].left + metrics[0].width;
            for (UINT32 k = 1; k < count; ++k) {
                left = std::min(left, metrics[k].left);
                right = std::max(right, metrics[k].left + metrics[k].width);
            }
            boxes.push_back({left, line.top, right - left, line.height});
        } else {
            for (Box box : line.hits.hitTestRange(from, to - from)) boxes.push_back({box.x, line.top + box.y, box.width, box.height});
        }
    }
    return boxes;
}

uint32_t EditTextLines::positionAt(float x, float y) {
    const Line& line = lines_[lineAt(y)];
    // The inner max keeps the upper bound from going below 0, which clamp does not allow.
    float inY = std::clamp(y - line.top, 0.0f, std::max(0.0f, line.height - 1));
    BOOL trailing = FALSE, inside = FALSE;
    DWRITE_HIT_TEST_METRICS m{};
    uint32_t at;
    if (SUCCEEDED(line.layout->HitTestPoint(x, inY, &trailing, &inside, &m))) {
        // m.length spans the whole cluster, so a hit on the trailing half of a surrogate pair
        // moves on by 2 and does not split it.
        at = m.textPosition + (trailing ? m.length : 0);
    } else {
        CaretHitTester::PointHit hit = line.hits.hitTestPoint(x, inY);
        at = hit.position + (hit.trailing ? hit.length : 0);
    }
    return line.start + std::min<uint32_t>(at, uint32_t(line.text.size()));
}

void EditTextLines::draw(ID2D1RenderTarget* target, ID2D1Brush* brush, size_t first, size_t last, float x,
                         float y) const {
    for (size_t i = first; i <= last && i < lines_.size(); ++i) {
        if (lines_[i].text.empty()) continue;
        target->DrawTextLayout(D2D1::Point2F(x, y + lines_[i].top), lines_[i].layout.Get(), brush,
                               D2D1_DRAW_TEXT_OPTIONS_CLIP);
    }
}

}  // namespace Control
