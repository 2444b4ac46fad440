/*
 * Places the 8 x 8 distinct picture as a video output object, moves it by X 1.5 and Y -2, then
 * zooms and rotates it and renders the frame whole. It then appends a ClipFilter that cuts one
 * side and renders again through renderFiltered. For each frame pixel, the test inverts the
 * placement to find the matching picture point. Pixels well inside the kept part must match the
 * whole render, and pixels well inside the cut strip must show the backdrop. Margins around the
 * cut and the picture edges skip pixels blended by sampling.
 */
#include "effect/EffectTestSupport.h"
#include "effect/OutputDrawSupport.h"
#include "effect/builtin/ClipFilters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace OutputDrawSupport;

namespace {

// Clipping read back through the object drawing: what remains of a rotated, zoomed object stays
// on the frame pixels it covered before the cut.
class ClipDrawTest : public OutputDrawTest {
protected:
    // Clears the frame to the backdrop, then draws the first effect's input video through
    // applyFilterVideo and outputVideo while the device context lock is held. The half-float
    // pixels are read back only after the lock's scope ends.
    std::vector<Pixel> renderFiltered()
    {
        Render::RenderContext drawn = context();
        frame.createTexture2D(frameWidth, frameHeight);
        // Cut-away pixels show this clear colour, and the removed check compares them against
        // backdrop.
        service().context->clearRenderTarget(frame.createRenderTargetView(), backdrop.data());
        {
            const auto lock = service().context->lock();
            drawn.outputVideo(drawn.applyFilterVideo(object->effects[0]->inputVideo(drawn), nullptr, nullptr));
        }
        return readHalfPixels(service(), frame.createRenderTargetView());
    }
};

// Every pixel of an 8 x 8 picture different, opaque.
std::vector<Pixel> distinctPicture()
{
    std::vector<Pixel> pixels;
    for (int v = 0; v < 8; ++v) {
        for (int u = 0; u < 8; ++u) {
            // u / 7 and v / 7 span 0 to 1 across the eight columns and rows, so the first two
            // channels alone tell every pixel apart.
            pixels.push_back({float(u) / 7, float(v) / 7, float((u + v) % 3) / 2, 1});
        }
    }
    return pixels;
}

TEST_F(ClipDrawTest, ARotatedZoomedObjectClippedOnOneSideKeepsItsOtherPixels)
{
    struct Case {
        double angle, zoom;
        const wchar_t* side;
        int cut;
    };
    // Each case gives the angle in degrees, the zoom in percent, the name of the cut side's item
    // and the cut in picture pixels.
    const Case cases[] = {
        {30, 200, L"左", 3}, {-45, 150, L"右", 2}, {90, 200, L"上", 3}, {0, 250, L"下", 1}, {135, 100, L"左", 4},
    };
    for (const Case& test : cases) {
        const std::string what = "angle " + std::to_string(test.angle) + " zoom " + std::to_string(test.zoom) +
                                 " cut " + std::to_string(test.cut);
        auto& output = place<Effect::VideoOutput>(8, 8, distinctPicture());
        number(output, L"X").setValue(1.5, 0);
        number(output, L"Y").setValue(-2, 0);
        number(output, L"拡大率").setValue(test.zoom, 0);
        number(output, L"Z軸回転").setValue(test.angle, 0);
        // The unclipped render is the reference for the pixels the clip keeps.
        const std::vector<Pixel> whole = render();

        auto clip = std::make_shared<Effect::ClipFilter>();
        // Every number item is set, the named side to the cut and all others to 0.
        for (Effect::EffectItem* item : clip->items) {
            if (auto* side = dynamic_cast<Effect::EffectItemNumber*>(item)) {
                EffectTest::setTrack(*side, L"移動無し", {item->name == test.side ? double(test.cut) : 0.0});
            }
        }
        object->effects.push_back(clip);
        const std::vector<Pixel> clipped = renderFiltered();

        // Frame pixel centre -> picture coordinates.
        const double radians = test.angle * 3.14159265358979 / 180;
        // A zoom of 200 percent becomes the factor 2.
        const double c = std::cos(radians), s = std::sin(radians), zoom = test.zoom / 100;
        int kept = 0, removed = 0;
        for (uint32_t py = 0; py < frameHeight; ++py) {
            for (uint32_t px = 0; px < frameWidth; ++px) {
                // Undoes the X offset of 1.5, and the next line undoes the Y offset of -2.
                const double wx = px + 0.5 - frameWidth / 2.0 - 1.5;
                const double wy = py + 0.5 - frameHeight / 2.0 + 2;
                // Rotates back by the angle, divides by the zoom and adds 4, so the picture spans
                // 0 to 8; at angle 0 and zoom 2, the object's centre gives u = 4.
                const double u = (wx * c + wy * s) / zoom + 4;
                const double v = (-wx * s + wy * c) / zoom + 4;
                // Distance into the picture from the cut side, and along it.
                const std::wstring side = test.side;
                // With "左" cut 3, u = 5 gives depth 5, past cut + 1, so it is kept; u = 1.5 is
                // below cut - 1, so it is removed; u = 3 is not checked.
                const double depth = side == L"左" ? u : side == L"右" ? 8 - u : side == L"上" ? v : 8 - v;
                const double along = side == L"左" || side == L"右" ? v : u;
                // Skips pixels near the other two edges and those outside the cut side.
                if (along < 1 || along > 7 || depth < 0.5) {
                    continue;
                }
                const Pixel& got = clipped[py * frameWidth + px];
                if (depth > test.cut + 1 && depth < 7.5) {
                    ++kept;
                    EXPECT_TRUE(closeTo(got, whole[py * frameWidth + px], 0.01f))
                        << what << " at " << px << "," << py << ": " << describe(got) << " expected "
                        << describe(whole[py * frameWidth + px]);
                } else if (depth < test.cut - 1) {
                    ++removed;
                    EXPECT_TRUE(closeTo(got, backdrop, 0.004f)) << what << " at " << px << "," << py << ": cut away";
                }
            }
        }
        EXPECT_GT(kept, 4) << what;
        // With a cut of 1, no depth is both at least 0.5 and below 0; with a cut of 2, only depths
        // from 0.5 to 1 qualify, too few to require.
        if (test.cut >= 3) {
            EXPECT_GT(removed, 2) << what;
        }
    }
}

} // namespace
