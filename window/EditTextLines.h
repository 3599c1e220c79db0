#pragma once
// The text of an edit laid out as one DirectWrite layout per line and kept between edits: a new
// text lays out again only the lines that differ from the last one. Hit tests and drawing go
// to the lines concerned; each line's own caret hit tester answers where the layout's hit
// tests fail. Lines never wrap and start at x = 0.
#include <d2d1.h>
#include <dwrite.h>
#include <wrl/client.h>

#include <string>
#include <vector>

#include "window/CaretHitTester.h"

namespace Control {

class EditTextLines {
public:
    using Box = CaretHitTester::Box;

    // The text with single LF line breaks.
    void setText(const std::wstring& text, IDWriteTextFormat* format);

    size_t lineCount() const { return lines_.size(); }
    uint32_t lineStart(size_t line) const { return lines_[line].start; }
    // Without the line break.
    uint32_t lineLength(size_t line) const { return uint32_t(lines_[line].text.size()); }
    float lineTop(size_t line) const { return lines_[line].top; }
    float lineHeight(size_t line) const { return lines_[line].height; }
    // The line holding position (a line break belongs to the line it ends).
    size_t lineOf(uint32_t position) const;
    // The line whose band holds y (the first above the text, the last below it).
    size_t lineAt(float y) const;
    float width() const { return width_; }
    float height() const { return height_; }

    Box caretBox(uint32_t position);
    // One rectangle per line touched by [start, start + length).
    std::vector<Box> rangeBoxes(uint32_t start, uint32_t length);
    // The position nearest to (x, y): a point on a glyph's trailing half gives the position after it.
    uint32_t positionAt(float x, float y);
    // Lines first to last with the text's origin at (x, y).
    void draw(ID2D1RenderTarget* target, ID2D1Brush* brush, size_t first, size_t last, float x, float y) const;

    // Lines laid out by the last setText (for the benchmark and the tests).
    size_t lastLaidOut() const { return laidOut_; }

private:
    struct Line {
        std::wstring text;
        Microsoft::WRL::ComPtr<IDWriteTextLayout> layout;
        CaretHitTester hits;
        float width = 0, height = 0;
        uint32_t start = 0;
        float top = 0;
    };
    void layOut(Line& line) const;

    std::vector<Line> lines_;
    IDWriteTextFormat* format_ = nullptr;
    float width_ = 0, height_ = 0;
    size_t laidOut_ = 0;
};

}  // namespace Control
