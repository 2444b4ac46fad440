/*
 * Provides Direct2D tests with a suite-wide Direct2D service and an image service installed as its
 * singleton. It also reads rendered half-float textures back as float pixels for measuring ink.
 * Set-up runs the Direct3D suite first, and teardown runs in reverse, so the installed singleton
 * goes before the service it refers to.
 */
#include "support/Direct2DFixture.h"

#include "media/Direct2DService.h"
#include "media/TextDraw.h"
#include "media/TextureReadBack.h"
#include "system/Singleton.h"

#include <cmath>
#include <cstring>

std::optional<System::SingletonHolder<Media::Direct2DService>> Direct2DTest::direct2D;
std::unique_ptr<Media::ImageService> Direct2DTest::sharedImages;

namespace {

std::optional<System::Singleton<Media::ImageService>::Scoped> installedImages;

} // namespace

void Direct2DTest::SetUpTestSuite()
{
    Direct3DTest::SetUpTestSuite();
    // Made with a font family name that is not installed.
    direct2D.emplace(nullptr, L"Family That Is Not Installed");
    sharedImages = std::make_unique<Media::ImageService>();
    // It stands for the one start-up builds: drawing reaches it through get().
    installedImages.emplace(*sharedImages);
}

void Direct2DTest::TearDownTestSuite()
{
    // The scoped installation refers to sharedImages, so it is removed first.
    installedImages.reset();
    sharedImages.reset();
    direct2D.reset();
    Direct3DTest::TearDownTestSuite();
}

namespace {

// Converts an IEEE half: exponent 0 is subnormal (mantissa * 2^-24), 31 is infinity or NaN, and
// any other is (mantissa + 1024) * 2^(exponent - 25). For example, 0x3C00 has exponent 15 and
// mantissa 0, giving 1024 * 2^-10 = 1.
float halfToFloat(uint16_t half)
{
    const int exponent = (half >> 10) & 0x1f;
    const int mantissa = half & 0x3ff;
    float value = 0;
    if (exponent == 0) {
        value = std::ldexp(float(mantissa), -24);
    } else if (exponent == 31) {
        value = mantissa != 0 ? NAN : INFINITY;
    } else {
        value = std::ldexp(float(mantissa + 1024), exponent - 25);
    }
    return (half & 0x8000) != 0 ? -value : value;
}

} // namespace

// Reads four halves per pixel. Each row starts at its rowPitch, which can exceed width * 8 bytes.
Picture::Picture(const Media::ResourceBuffer& buffer) : width(int(buffer.width)), height(int(buffer.height))
{
    rgba.resize(size_t(width) * height * 4);
    Media::readTexture(System::Singleton<Media::Direct3DService>::get(), *buffer.getTexture(),
                       [&](const Gpu::MappedTexture& rows) {
                           for (int y = 0; y < height; ++y) {
                               const uint8_t* row = rows.data + size_t(y) * rows.rowPitch;
                               for (int i = 0; i < width * 4; ++i) {
                                   uint16_t half = 0;
                                   std::memcpy(&half, row + i * 2, 2);
                                   rgba[size_t(y) * width * 4 + i] = halfToFloat(half);
                               }
                           }
                       });
}

Picture::Box Picture::ink(float threshold, int x0, int y0, int x1, int y1) const
{
    // Starts inverted, so the first inked pixel sets every side. With no ink, right stays below
    // left and the box is empty.
    Box box{width, height, -1, -1};
    // A negative end means the picture's edge.
    x1 = x1 < 0 ? width : x1;
    y1 = y1 < 0 ? height : y1;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (alpha(x, y) > threshold) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
        }
    }
    return box;
}

std::vector<Picture::Box> Picture::columnRuns(float threshold) const
{
    std::vector<Box> runs;
    int start = -1;
    // Runs one column past the edge, so a run that reaches the right edge is still closed. Each
    // run's box is the ink bounds of its columns.
    for (int x = 0; x <= width; ++x) {
        const bool inked = x < width && !ink(threshold, x, 0, x + 1, height).empty();
        if (inked && start < 0) {
            start = x;
        } else if (!inked && start >= 0) {
            runs.push_back(ink(threshold, start, 0, x, height));
            start = -1;
        }
    }
    return runs;
}

std::vector<Picture::Box> Picture::rowRuns(float threshold) const
{
    std::vector<Box> runs;
    int start = -1;
    for (int y = 0; y <= height; ++y) {
        const bool inked = y < height && !ink(threshold, 0, y, width, y + 1).empty();
        if (inked && start < 0) {
            start = y;
        } else if (!inked && start >= 0) {
            runs.push_back(ink(threshold, 0, start, width, y));
            start = -1;
        }
    }
    return runs;
}

int Picture::inkCount(float threshold) const
{
    int count = 0;
    // Alpha is every fourth float, starting at index 3.
    for (size_t i = 3; i < rgba.size(); i += 4) {
        count += rgba[i] > threshold ? 1 : 0;
    }
    return count;
}

std::optional<Picture> drawnText(Media::TextDraw& draw)
{
    // Layout comes first, because it sets the image size. An empty size returns none before any
    // buffer is made.
    draw.layoutText(nullptr);
    if (draw.imageWidth() == 0 || draw.imageHeight() == 0) {
        return std::nullopt;
    }
    Media::ResourceBuffer buffer(uint32_t(draw.imageWidth()), uint32_t(draw.imageHeight()));
    // Cleared transparent, so only drawn text carries alpha.
    const float clear[4] = {0, 0, 0, 0};
    buffer.clear(clear);
    draw.drawToBuffer(buffer);
    return Picture(buffer);
}
