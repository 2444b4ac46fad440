#pragma once

#include <cstddef>

namespace Media {

// An icon drawn from up to three parts, in fractions of the box it is drawn into (x to the
// right, y downward): a filled triangle, a filled rectangle and round-capped lines whose widths
// are fractions of the box height.
struct VectorIcon {
    struct Triangle {
        float x0, y0, x1, y1, x2, y2;
    };
    struct Box {
        float left, top, right, bottom;
    };
    struct Line {
        float x0, y0, x1, y1, width;
    };

    const Triangle* triangle = nullptr;
    const Box* rectangle = nullptr;
    const Line* lines = nullptr;
    size_t lineCount = 0;
};

// The program's icon set.
namespace Icons {
extern const VectorIcon doubleLeftChevron;
extern const VectorIcon doubleRightChevron;
extern const VectorIcon barLeftTriangleLine;
extern const VectorIcon lineRightTriangleBar;
extern const VectorIcon pause;
extern const VectorIcon plus;
extern const VectorIcon leftArrow;
extern const VectorIcon rightArrow;
extern const VectorIcon upArrow;
extern const VectorIcon folder;
extern const VectorIcon file;
extern const VectorIcon list;
extern const VectorIcon sliderPlus;
extern const VectorIcon sliderMinus;
extern const VectorIcon cross;
extern const VectorIcon triangleDown;
extern const VectorIcon triangleUp;
extern const VectorIcon triangleLeft;
extern const VectorIcon play;
extern const VectorIcon stop;
extern const VectorIcon barRightTriangle;
extern const VectorIcon leftTriangleBar;
} // namespace Icons

} // namespace Media
