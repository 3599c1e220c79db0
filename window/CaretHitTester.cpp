/*
 * Copies a layout's line and cluster metrics into two flat tables and answers hit tests from them
 * by linear scans. build adds up cluster widths for x and line heights for y. The queries only
 * read the tables, so build must run again when the layout changes; after a failed build the
 * tables are empty and the queries return default or empty results.
 */
#include "window/CaretHitTester.h"

#include <algorithm>

namespace Control {

bool CaretHitTester::build(IDWriteTextLayout* layout) {
    lines_.clear();
    clusters_.clear();
    textLength_ = 0;
    UINT32 lineCount = 0, clusterCount = 0;
    // Asking without a buffer reports an error but still delivers the count, so the result is not
    // checked.
    layout->GetLineMetrics(nullptr, 0, &lineCount);
    std::vector<DWRITE_LINE_METRICS> lines(lineCount);
    if (lineCount == 0 || FAILED(layout->GetLineMetrics(lines.data(), lineCount, &lineCount))) return false;
    layout->GetClusterMetrics(nullptr, 0, &clusterCount);
    std::vector<DWRITE_CLUSTER_METRICS> clusters(clusterCount);
    if (clusterCount && FAILED(layout->GetClusterMetrics(clusters.data(), clusterCount, &clusterCount))) return false;

    // next runs on across lines, since the clusters come as one list. For "ab\ncd" the first line
    // takes clusters 0 to 2, the second 3 and 4.
    size_t next = 0;
    uint32_t start = 0;
    float top = 0;
    for (const auto& m : lines) {
        Line line{start, m.length, top, m.height, clusters_.size(), 0};
        float x = 0;
        uint32_t end = start + m.length;
        for (uint32_t position = start; next < clusters.size() && position < end; ++next) {
            const auto& c = clusters[next];
            clusters_.push_back({position, c.length, x, c.width, bool(c.isNewline)});
            x += c.width;
            position += c.length;
        }
        line.clusterCount = clusters_.size() - line.firstCluster;
        lines_.push_back(line);
        start = end;
        top += m.height;
    }
    textLength_ = start;
    return true;
}

size_t CaretHitTester::lineOf(uint32_t position) const {
    for (size_t i = 0; i + 1 < lines_.size(); ++i)
        if (position < lines_[i + 1].start) return i;
    return lines_.empty() ? 0 : lines_.size() - 1;
}

float CaretHitTester::lineEnd(const Line& line) const {
    float x = 0;
    for (size_t i = 0; i < line.clusterCount; ++i) {
        const Cluster& c = clusters_[line.firstCluster + i];
        if (!c.newline) x = c.x + c.width;
    }
    return x;
}

float CaretHitTester::xOf(const Line& line, uint32_t position) const {
    for (size_t i = 0; i < line.clusterCount; ++i) {
        const Cluster& c = clusters_[line.firstCluster + i];
        if (position < c.start + c.length) return c.x;
    }
    return lineEnd(line);
}

CaretHitTester::PointHit CaretHitTester::hitTestPoint(float x, float y) const {
    PointHit hit;
    if (lines_.empty()) return hit;
    size_t index = 0;
    while (index + 1 < lines_.size() && y >= lines_[index].top + lines_[index].height) ++index;
    const Line& line = lines_[index];
    bool insideY = y >= lines_.front().top && y < line.top + line.height;
    const Cluster* last = nullptr;
    for (size_t i = 0; i < line.clusterCount; ++i) {
        const Cluster& c = clusters_[line.firstCluster + i];
        // A break is no target: a point right of the text hits the last cluster before it,
        // trailing and not inside.
        if (c.newline) break;
        last = &c;
        if (x < c.x + c.width) {
            // With x 10 and width 8, 13 is on the leading half and 14 on the trailing one.
            hit = {c.start, c.length, x >= c.x + c.width / 2, insideY && x >= 0};
            return hit;
        }
    }
    if (last) return {last->start, last->length, true, false};
    // An empty line: its start, or its line break.
    uint32_t length = line.clusterCount ? clusters_[line.firstCluster].length : 0;
    return {line.start, length, false, false};
}

CaretHitTester::Box CaretHitTester::hitTestPosition(uint32_t position, bool trailing) const {
    if (lines_.empty()) return {};
    position = std::min(position, textLength_);
    const Line& line = lines_[lineOf(position)];
    float x = xOf(line, position);
    if (trailing) {
        for (size_t i = 0; i < line.clusterCount; ++i) {
            const Cluster& c = clusters_[line.firstCluster + i];
            // A line break keeps its leading x, so the caret does not move past the text.
            if (position >= c.start && position < c.start + c.length && !c.newline) x = c.x + c.width;
        }
    }
    return {x, line.top, 0, line.height};
}

std::vector<CaretHitTester::Box> CaretHitTester::hitTestRange(uint32_t start, uint32_t length) const {
    std::vector<Box> boxes;
    uint32_t end = std::min(start + length, textLength_);
    for (const Line& line : lines_) {
        uint32_t lineEndPos = line.start + line.length;
        if (line.start >= end || lineEndPos <= start) continue;
        float left = xOf(line, std::max(start, line.start));
        // The line break adds no width. For "ab\ncd" with widths of 8, start 1 and length 3 give 8
        // to 16 on the first line and 0 to 8 on the second.
        float right = end >= lineEndPos ? lineEnd(line) : xOf(line, end);
        boxes.push_back({left, line.top, std::max(0.0f, right - left), line.height});
    }
    return boxes;
}

}  // namespace Control
