// The window of the box passes: 2·range + 1 texels along one axis, scaled by divide. Mode 0
// (expand) reads x - 2·range .. x into a canvas 2·range larger; mode 1 reads x - range .. x + range
// with transparent outside; mode 2 the same with coordinates clamped to the line.
cbuffer Constant : register(b0)
{
    int width;
    int height;
    int range;
    float divide;
    // Compute passes: output texels of a line one thread slides along.
    int segmentLength;
    // Compute passes: the input's texels from the top left; the texture may be larger.
    int inputWidth;
    int inputHeight;
    // Compute passes of two ranges: the second box's range (divide then covers both windows).
    int secondRange;
};

#include "TexelLoad.hlsli"
