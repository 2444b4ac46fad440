#pragma once

#include <dwrite.h>

#include <cstdint>
#include <vector>

namespace Control {

// Caret boxes, text positions at points and range rectangles of a left-aligned text layout,
// computed from its line and cluster metrics. Wine's DirectWrite lacks the layout's own hit
// tests; these answer as they would for the editor's unwrapped, left-aligned text.
class LayoutHitTest {
public:
    explicit LayoutHitTest(IDWriteTextLayout* layout);

    struct Box {
        float x;
        float y;
        float height;
    };
    Box position(uint32_t textPosition) const;

    struct Hit {
        uint32_t position;
        bool trailing;
        float top;
        float height;
    };
    Hit point(float x, float y) const;

    struct Rectangle {
        float left;
        float top;
        float right;
        float bottom;
    };
    std::vector<Rectangle> range(uint32_t start, uint32_t length) const;

private:
    struct Line {
        uint32_t start;
        uint32_t length;
        float top;
        float height;
    };
    struct Cluster {
        uint32_t start;
        uint32_t length;
        float left;
        float width;
        bool newline;
        size_t line;
    };

    size_t lineOf(uint32_t textPosition) const;
    float xOf(uint32_t textPosition, size_t line) const;

    std::vector<Line> lines_;
    std::vector<Cluster> clusters_;
};

} // namespace Control
