/*
 * Turns a DirectWrite layout's line and cluster metrics into two flat tables. Each line gets its
 * text start and top, accumulated from the lengths and heights before it. Each cluster gets its
 * text start, its left edge within its line and the index of that line. position, point and range
 * then answer by linear scans over these tables. If either metrics call fails both tables stay
 * empty, and every query has an empty-table answer.
 */
#include "control/LayoutHitTest.h"

#include <algorithm>

namespace Control {

LayoutHitTest::LayoutHitTest(IDWriteTextLayout* layout)
{
    UINT32 lineCount = 0;
    // The first call passes no buffer only to learn the count; its failure result is not checked.
    layout->GetLineMetrics(nullptr, 0, &lineCount);
    std::vector<DWRITE_LINE_METRICS> lineMetrics(lineCount);
    // Wine fails the metrics of a family it lacks: the text then has nothing to hit, as it has
    // no size for the editor.
    HRESULT result = layout->GetLineMetrics(lineMetrics.data(), lineCount, &lineCount);
    if (FAILED(result)) {
        return;
    }
    // For lines of length 5 and 3, each 20 high, the starts are 0 and 5 and the tops are 0 and 20.
    uint32_t start = 0;
    float top = 0.0f;
    for (const DWRITE_LINE_METRICS& metrics : lineMetrics) {
        lines_.push_back({start, metrics.length, top, metrics.height});
        start += metrics.length;
        top += metrics.height;
    }
    UINT32 clusterCount = 0;
    layout->GetClusterMetrics(nullptr, 0, &clusterCount);
    std::vector<DWRITE_CLUSTER_METRICS> clusterMetrics(clusterCount);
    result = layout->GetClusterMetrics(clusterMetrics.data(), clusterCount, &clusterCount);
    if (FAILED(result)) {
        // Lines are dropped when the clusters fail, so the queries never see lines without
        // clusters.
        lines_.clear();
        return;
    }
    uint32_t position = 0;
    size_t line = 0;
    float left = 0.0f;
    for (const DWRITE_CLUSTER_METRICS& metrics : clusterMetrics) {
        // A cluster that begins at or past its line's end moves on to the next line and resets
        // left to 0. The `line + 1` bound keeps any surplus clusters on the last line.
        while (line + 1 < lines_.size() && position >= lines_[line].start + lines_[line].length) {
            ++line;
            left = 0.0f;
        }
        clusters_.push_back({position, metrics.length, left, metrics.width, metrics.isNewline != 0, line});
        left += metrics.width;
        position += metrics.length;
    }
}

size_t LayoutHitTest::lineOf(uint32_t textPosition) const
{
    // Returns the first line whose end lies beyond the position. A position past all text maps to
    // the last line, and an empty table gives 0.
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (textPosition < line.start + line.length) {
            return i;
        }
    }
    return lines_.empty() ? 0 : lines_.size() - 1;
}

float LayoutHitTest::xOf(uint32_t textPosition, size_t line) const
{
    float x = 0.0f;
    // Clusters are in text order, so the last one on the line that ends at or before the position
    // wins. The result is that cluster's right edge. A position inside a multi-character cluster
    // therefore gets that cluster's left edge, and newline clusters add no width.
    for (const Cluster& cluster : clusters_) {
        if (cluster.line == line && !cluster.newline && cluster.start + cluster.length <= textPosition) {
            x = cluster.left + cluster.width;
        }
    }
    return x;
}

LayoutHitTest::Box LayoutHitTest::position(uint32_t textPosition) const
{
    if (lines_.empty()) {
        return {0.0f, 0.0f, 0.0f};
    }
    const size_t line = lineOf(textPosition);
    // A position at or before the line start is x 0 without scanning.
    const float x = textPosition <= lines_[line].start ? 0.0f : xOf(textPosition, line);
    return {x, lines_[line].top, lines_[line].height};
}

LayoutHitTest::Hit LayoutHitTest::point(float x, float y) const
{
    if (lines_.empty()) {
        return {0, false, 0.0f, 0.0f};
    }
    // A y below every line falls to the last line. A y above the first line's bottom, negative
    // values included, picks the first.
    size_t line = lines_.size() - 1;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (y < lines_[i].top + lines_[i].height) {
            line = i;
            break;
        }
    }
    const Line& found = lines_[line];
    Hit hit{found.start, false, found.top, found.height};
    for (const Cluster& cluster : clusters_) {
        if (cluster.line != line || cluster.newline) {
            continue;
        }
        // In a cluster 12 wide at left 10, x 17 is past the midpoint 16, so the hit is trailing.
        // Past every cluster, the last one is hit trailing. A line holding only a newline gives
        // its start, not trailing.
        hit.position = cluster.start;
        if (x < cluster.left + cluster.width) {
            hit.trailing = x >= cluster.left + cluster.width / 2.0f;
            return hit;
        }
        hit.trailing = true;
    }
    return hit;
}

std::vector<LayoutHitTest::Rectangle> LayoutHitTest::range(uint32_t start, uint32_t length) const
{
    std::vector<Rectangle> result;
    // Each line gets the part of the range that overlaps it, and lines with no overlap are
    // skipped.
    const uint32_t end = start + length;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        const uint32_t from = std::max(start, line.start);
        const uint32_t to = std::min(end, line.start + line.length);
        if (from >= to) {
            continue;
        }
        const float left = from <= line.start ? 0.0f : xOf(from, i);
        float right = xOf(to, i);
        // A selection whose span has no width on a line, such as only its newline, which xOf never
        // counts, is widened to 1 so that it still shows.
        if (right <= left) {
            right = left + 1.0f;
        }
        result.push_back({left, line.top, right, line.top + line.height});
    }
    return result;
}

} // namespace Control
