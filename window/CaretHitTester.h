#pragma once
// Caret hit testing of a text layout from its line and cluster metrics, read once per layout:
// point to text position, position to caret box, range to rectangles. The text edit uses it
// where the layout's own hit tests are not available. Lines start at x = 0 (leading alignment).
#include <dwrite.h>

#include <cstdint>
#include <vector>

namespace Control {

class CaretHitTester {
public:
    struct PointHit {
        uint32_t position = 0;  // first unit of the cluster hit
        uint32_t length = 0;    // units of that cluster
        bool trailing = false;  // the point lies on the cluster's trailing half
        bool inside = false;
    };
    struct Box {
        float x = 0, y = 0, width = 0, height = 0;
    };

    // Reads the metrics of the layout; false when the layout cannot give them.
    bool build(IDWriteTextLayout* layout);
    PointHit hitTestPoint(float x, float y) const;
    // The caret box at the leading (or trailing) edge of the cluster at position.
    Box hitTestPosition(uint32_t position, bool trailing) const;
    // One rectangle per line touched by [start, start + length).
    std::vector<Box> hitTestRange(uint32_t start, uint32_t length) const;
    uint32_t lineCount() const { return uint32_t(lines_.size()); }

private:
    struct Cluster {
        uint32_t start, length;
        float x, width;
        bool newline;
    };
    struct Line {
        uint32_t start, length;  // length with the line break
        float top, height;
        size_t firstCluster, clusterCount;
    };
    size_t lineOf(uint32_t position) const;
    // x of position inside its line: the leading edge of its cluster, or the line end.
    float xOf(const Line& line, uint32_t position) const;
    float lineEnd(const Line& line) const;

    std::vector<Line> lines_;
    std::vector<Cluster> clusters_;
    uint32_t textLength_ = 0;
};

}  // namespace Control
