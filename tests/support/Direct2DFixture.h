#pragma once

#include "media/Direct2DService.h"
#include "media/ImageService.h"
#include "media/ResourceBuffer.h"
#include "support/Direct3DFixture.h"
#include "system/Singleton.h"

#include <memory>
#include <optional>
#include <vector>

namespace Media {
class TextDraw;
}

// The Direct3D suite fixture plus the Direct2D service (with its font register) and the WIC
// service that Direct2D drawing into textures needs.
class Direct2DTest : public Direct3DTest {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    static std::optional<System::SingletonHolder<Media::Direct2DService>> direct2D;
    static std::unique_ptr<Media::ImageService> sharedImages;
};

// A read-back of a pixel-format buffer as RGBA floats, with ink measurements.
struct Picture {
    explicit Picture(const Media::ResourceBuffer& buffer);

    const float* at(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
    float alpha(int x, int y) const { return at(x, y)[3]; }

    struct Box {
        int left = 0, top = 0, right = -1, bottom = -1;
        int width() const { return right - left + 1; }
        int height() const { return bottom - top + 1; }
        bool empty() const { return right < left; }
    };
    // Pixels with alpha above threshold inside [x0, x1) x [y0, y1) (the whole picture by default).
    Box ink(float threshold = 0.5f, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) const;
    // Runs of columns (or rows) that hold ink, separated by empty ones.
    std::vector<Box> columnRuns(float threshold = 0.5f) const;
    std::vector<Box> rowRuns(float threshold = 0.5f) const;
    int inkCount(float threshold = 0.5f) const;

    int width = 0;
    int height = 0;
    std::vector<float> rgba;
};

// The text measured, then drawn into a transparent buffer of its size; none when it measures empty.
std::optional<Picture> drawnText(Media::TextDraw& draw);
