#include "media/PictureStretch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

uint32_t grey(uint32_t level)
{
    return level | level << 8 | level << 16 | level << 24;
}

TEST(PictureStretchTest, APictureAtItsOwnSizeOnWholePixelsIsCopied)
{
    std::vector<uint32_t> picture(12);
    for (size_t i = 0; i < picture.size(); ++i) {
        picture[i] = grey(uint32_t(i * 20));
    }
    // The picture (4 x 3) at (5, 7) of a target, read back from (4, 6): a ring of nothing around it.
    const std::vector<uint32_t> out = Media::stretchPicture(picture.data(), 4, 3, {5, 7, 9, 10}, 4, 6, 6, 5);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 1 && x < 5 && y >= 1 && y < 4;
            EXPECT_EQ(out[size_t(y) * 6 + size_t(x)], inside ? picture[size_t(y - 1) * 4 + size_t(x - 1)] : 0u)
                << x << "," << y;
        }
    }
}

TEST(PictureStretchTest, StretchingInterpolatesAndShrinkingAveragesTheFootprint)
{
    // Two pixels, 0 and 200, doubled: the pixel centres fall a quarter of a picture pixel from
    // the picture's own, so the inner two mix them 3:1 and the outer two keep the edge's colour.
    const uint32_t pair[2] = {grey(0), grey(200)};
    const std::vector<uint32_t> doubled = Media::stretchPicture(pair, 2, 1, {0, 0, 4, 2}, 0, 0, 4, 1);
    const uint32_t expected[4] = {0, 50, 150, 200};
    for (int x = 0; x < 4; ++x) {
        EXPECT_NEAR(int(doubled[size_t(x)] & 0xFF), int(expected[x]), 1) << x;
    }
    // A box with its ends half way across pixels: those pixels take half the picture's colour.
    const uint32_t flat[2] = {grey(200), grey(200)};
    const std::vector<uint32_t> shifted = Media::stretchPicture(flat, 2, 1, {0.5f, 0, 2.5f, 1}, 0, 0, 3, 1);
    EXPECT_NEAR(int(shifted[0] & 0xFF), 100, 1);
    EXPECT_NEAR(int(shifted[1] & 0xFF), 200, 1);
    EXPECT_NEAR(int(shifted[2] & 0xFF), 100, 1);
    // Eight columns shrunk to two pixels: each is the mean of its four, not two samples of them.
    std::vector<uint32_t> row(8);
    for (uint32_t i = 0; i < 8; ++i) {
        row[i] = grey(i * 35);
    }
    const std::vector<uint32_t> shrunk = Media::stretchPicture(row.data(), 8, 1, {0, 0, 2, 1}, 0, 0, 2, 1);
    EXPECT_NEAR(int(shrunk[0] & 0xFF), (0 + 35 + 70 + 105) / 4, 2);
    EXPECT_NEAR(int(shrunk[1] & 0xFF), (140 + 175 + 210 + 245) / 4, 2);
}

TEST(PictureStretchTest, AnEmptyOrUnusableBoxGivesNothing)
{
    const uint32_t one = grey(255);
    const float nan = std::nanf("");
    const D2D1_RECT_F boxes[] = {{0, 0, 0, 4}, {0, 0, 4, 0}, {4, 0, 0, 4}, {nan, 0, 4, 4}, {0, 0, nan, 4}};
    for (const D2D1_RECT_F& box : boxes) {
        for (uint32_t pixel : Media::stretchPicture(&one, 1, 1, box, 0, 0, 4, 4)) {
            EXPECT_EQ(pixel, 0u);
        }
    }
}

} // namespace
