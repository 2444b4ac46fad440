/*
 * Checks the built-in scene change effect by rendering a 16×8 before-picture and after-picture
 * through it and comparing each pixel with a reference computed on the CPU. Small helpers build
 * the two pictures and mix pixels, and a ray caster models the 3D transitions by placing image
 * planes in front of an eye. `expected` picks the reference for each kind. The fixture builds one
 * registry for the whole suite and installs the transition and scene-render seams for each test.
 * `run` fills the target with the after-picture and the pre-input with the before-picture, then
 * calls controlVideo under the context lock and reads the target back.
 */
#include "effect/BlurReference.h"
#include "effect/EffectService.h"
#include "effect/EffectTestSupport.h"
#include "effect/FilterTestSupport.h"
#include "support/Direct2DFixture.h"
#include "system/IniFile.h"
#include "system/Seam.h"
#include "system/Singleton.h"

#include "edit/EditService.h"
#include "edit/EffectLookup.h"
#include "edit/Scene.h"
#include "effect/builtin/BuiltinTables.h"
#include "effect/builtin/OutputEffects.h"
#include "effect/builtin/SceneChange.h"
#include "effect/builtin/TransitionClips.h"
#include "event/EventService.h"
#include "gpu/ContextLock.h"
#include "media/RenderBuffer.h"
#include "render/EngineSceneRenders.h"
#include "render/RenderVideoWorker.h"
#include "resource/NoiseTexture.h"
#include "resource/TransitionEffects.h"
#include "resource/TransitionMask.h"
#include "support/LogCapture.h"
#include "support/PixelTable.h"
#include "system/ScopeExit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

using BlurReference::Image;
using ::testing::ElementsAre;

namespace {

// The frame is small enough to check every pixel; beforeAt divides by 15 so its column ramp runs
// from 0 at x = 0 to 1 at x = 15.
constexpr int changeWidth = 16;
constexpr int changeHeight = 8;
// The change covers frames 1 to 8: progress frame / 8, 0 on frame 0 just before it.
constexpr int changeStart = 1;
// With a span of 8 frames, progressOf gives frame f the progress f / 8: frame 4 gives 0.5 and
// frame 8 gives 1.
constexpr int changeEnd = 8;

// The picture before the change: every column its own colour.
Pixel beforeAt(int x, int)
{
    // Red rises and green falls across the columns, from (0, 1, 0.25) at x = 0 to (1, 0, 0.25) at
    // x = 15; the fixed blue of 0.25 lets a test pick out before-pixels, because after-pixels
    // always have blue of at least 0.5.
    return {x / 15.0f, 1.0f - x / 15.0f, 0.25f, 1.0f};
}

// The picture after it: every row its own colour.
Pixel afterAt(int, int y)
{
    // Only blue follows the row, from 0.5 at y = 0 to 0.9375 at y = 7, so the two pictures never
    // share a blue value.
    return {0.1f, 0.2f, 0.5f + y / 16.0f, 1.0f};
}

// Pushes the pixels row by row with x varying fastest, so pixel (x, y) sits at index y *
// changeWidth + x, the same index the wipe test uses for its mask.
Image picture(Pixel (*at)(int, int))
{
    Image image{changeWidth, changeHeight, {}};
    for (int y = 0; y < changeHeight; ++y) {
        for (int x = 0; x < changeWidth; ++x) {
            image.pixels.push_back(at(x, y));
        }
    }
    return image;
}

// Built once at namespace scope, because PictureInput and the references in expected hold
// references or pointers to these two images across whole tests.
const Image beforeImage = picture(&beforeAt);
const Image afterImage = picture(&afterAt);

Pixel mixPixels(const Pixel& a, const Pixel& b, float t)
{
    Pixel out;
    for (int c = 0; c < 4; ++c) {
        out[c] = a[c] * (1 - t) + b[c] * t;
    }
    return out;
}

// Composites source over destination with premultiplied colour, so a source alpha of 0.5 keeps
// half of the destination; hitAt scales all four channels by the placement alpha to match this.
Pixel overPixels(const Pixel& source, const Pixel& destination)
{
    Pixel out;
    for (int c = 0; c < 4; ++c) {
        out[c] = source[c] + destination[c] * (1 - source[3]);
    }
    return out;
}

// The shift-based references use this to tell whether a shifted source pixel is still within the
// frame or has left it.
bool inside(int x, int y)
{
    return x >= 0 && y >= 0 && x < changeWidth && y < changeHeight;
}

// The field order is what lets aggregates such as {3, true, invert, 5} fill kind, vertical, invert
// and divisions in turn; a setting that gives only the kind keeps 5 divisions and 0°.
struct Setting {
    int kind = 0;
    bool vertical = false;
    bool invert = false;
    int divisions = 5;
    int angle = 0;
};

// The assertion text names every field of the setting and the progress, so a failing pixel can be
// traced to its case.
std::string describeChange(const Setting& s, float t)
{
    return "kind " + std::to_string(s.kind) + (s.vertical ? " vertical" : "") + (s.invert ? " inverted" : "") +
           " divisions " + std::to_string(s.divisions) + " angle " + std::to_string(s.angle) +
           " t=" + std::to_string(t);
}

// ---- The 3D placements, by casting each pixel's ray onto the image plane. ----

struct Vec {
    double x, y, z;
};

// x and y shift the image on screen in pixels, and z pushes it further from the eye; rx, ry and rz
// are turns in degrees; cz brings the image toward the eye along its own turned normal, so turns
// pivot about a point cz behind it; alpha scales the sampled colour.
struct Placement {
    double x = 0, y = 0, z = 0;
    double rx = 0, ry = 0, rz = 0;
    double cz = 0;
    double alpha = 1;
};

// Turned about z, then y, then x (degrees), as the placement turns its image.
Vec turn(const Placement& p, Vec v)
{
    // Converts degrees to radians once; each of the three steps below is a plain rotation in one
    // coordinate plane.
    const double k = std::numbers::pi / 180;
    double c = std::cos(p.rz * k), s = std::sin(p.rz * k);
    v = {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
    c = std::cos(p.ry * k), s = std::sin(p.ry * k);
    v = {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
    c = std::cos(p.rx * k), s = std::sin(p.rx * k);
    v = {v.x, v.y * c - v.z * s, v.y * s + v.z * c};
    return v;
}

// Edge marks a pixel whose expected colour cannot be predicted within tolerance; drawn turns it
// into nullopt, and expectFrame then skips that pixel.
enum class Cover { Outside, Inside, Edge };

struct Hit {
    Cover cover = Cover::Outside;
    Pixel colour{};
};

// Texel centres lie at half-integers: u = 3.5 gives fx = 3 with weight 0, which is exactly texel
// 3, while u = 4 mixes texels 3 and 4 equally. Because hitAt keeps u and v between 1 and size - 1,
// x0 and x0 + 1 always stay inside the image.
Pixel bilinear(const Image& image, double u, double v)
{
    const double fx = u - 0.5, fy = v - 0.5;
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const float wx = static_cast<float>(fx - x0), wy = static_cast<float>(fy - y0);
    const Pixel top = mixPixels(image.at(x0, y0), image.at(x0 + 1, y0), wx);
    const Pixel bottom = mixPixels(image.at(x0, y0 + 1), image.at(x0 + 1, y0 + 1), wx);
    return mixPixels(top, bottom, wy);
}

// Where the ray through screen point (sx, sy) meets the placed image: the image centre at the
// placement, 1024 pixels from the eye, its x and y shifts not foreshortened.
Hit hitAt(const Placement& p, const Image& image, double sx, double sy)
{
    constexpr double focal = 1024;
    // The screen offset from the frame centre, less the placement's shift, over the focal length
    // is the ray's slope: pixel centre 12.5 with no shift gives d = 4.5 / 1024.
    const double d = (sx - changeWidth / 2.0 - p.x) / focal;
    const double e = (sy - changeHeight / 2.0 - p.y) / focal;
    // r0 and r1 are the image's turned x and y axes, and r2 is its turned normal; k moves the
    // plane cz toward the eye along that normal.
    const Vec r0 = turn(p, {1, 0, 0}), r1 = turn(p, {0, 1, 0}), r2 = turn(p, {0, 0, 1});
    const Vec k = {-p.cz * r2.x, -p.cz * r2.y, -p.cz * r2.z};
    const double depth0 = p.z + focal;
    // The point k + a r0 + b r1 + (0, 0, depth0) must lie on the ray X = d Z, Y = e Z; these two
    // equations form a 2×2 linear system in the image offsets a and b.
    const double a11 = r0.x - d * r0.z, a12 = r1.x - d * r1.z, b1 = d * depth0 - (k.x - d * k.z);
    const double a21 = r0.y - e * r0.z, a22 = r1.y - e * r1.z, b2 = e * depth0 - (k.y - e * k.z);
    const double det = a11 * a22 - a12 * a21;
    // Seen edge-on the plane covers no pixel centre.
    if (std::abs(det) < 1e-6) {
        return {};
    }
    // Solved by Cramer's rule. For an unturned image at z 0 the system reduces to a = sx - 8 and b
    // = sy - 4, so u = sx and each screen pixel samples its own texel.
    const double a = (b1 * a22 - a12 * b2) / det;
    const double b = (a11 * b2 - b1 * a21) / det;
    const double u = a + image.width / 2.0, v = b + image.height / 2.0;
    // The tiny margin keeps points that fall exactly on the border, up to rounding, from counting
    // as outside.
    constexpr double margin = 1e-3;
    if (u < -margin || v < -margin || u > image.width + margin || v > image.height + margin) {
        return {};
    }
    // Within a texel of the border the filter mixes in the transparent outside, and there a
    // sliver of a texel in where the rasteriser samples changes the pixel by far more than the
    // tolerance.
    if (u < 1 || v < 1 || u > image.width - 1 || v > image.height - 1) {
        return {Cover::Edge, {}};
    }
    Pixel colour = bilinear(image, u, v);
    for (float& c : colour) {
        c *= static_cast<float>(p.alpha);
    }
    return {Cover::Inside, colour};
}

// The image at the centre of pixel (px, py); an edge where the image covers only part of the
// pixel, which the frame's samples resolve to a partial mix.
Hit hit(const Placement& p, const Image& image, int px, int py)
{
    // Four points just inside the pixel's corners are tested. If any of them lies in the edge band
    // or has a different cover from the centre, the image covers only part of the pixel.
    const Hit centre = hitAt(p, image, px + 0.5, py + 0.5);
    for (const double dx : {0.01, 0.99}) {
        for (const double dy : {0.01, 0.99}) {
            const Hit corner = hitAt(p, image, px + dx, py + dy);
            if (corner.cover == Cover::Edge || corner.cover != centre.cover) {
                return {Cover::Edge, {}};
            }
        }
    }
    return centre;
}

// A draw of the 3D transitions: its placement, its image and whether it blends.
struct Draw {
    Placement placement;
    const Image* image;
    bool blend;
};

// The frame after the draws in order over the start picture; none where an edge makes it unsure.
std::optional<Pixel> drawn(const std::vector<Draw>& draws, std::optional<Pixel> start, int x, int y)
{
    // With no start picture the frame begins transparent, and that is what shows wherever no draw
    // covers the pixel (kinds 7, 9 and 10).
    Pixel pixel = start.value_or(Pixel{0, 0, 0, 0});
    for (const Draw& draw : draws) {
        const Hit h = hit(draw.placement, *draw.image, x, y);
        if (h.cover == Cover::Edge) {
            return std::nullopt;
        }
        if (h.cover == Cover::Inside) {
            // Blending draws are composited over what lies beneath; opaque draws replace it.
            pixel = draw.blend ? overPixels(h.colour, pixel) : h.colour;
        }
    }
    return pixel;
}

// ---- The expected frame of every built-in transition. ----

using Reference = std::function<std::optional<Pixel>(int x, int y)>;

// Clamps divisions to between 1 and half the span being divided: across 8 rows, 7 divisions give 4
// strips and 0 give 1; across 16 columns, 5 stays 5.
int strips(const Setting& s, int across)
{
    const int half = across / 2;
    return s.divisions <= half ? std::max(s.divisions, 1) : half;
}

Reference expected(const Setting& s, float t)
{
    // u runs the progress backwards for 反転, and moving and beneath swap the two pictures, so an
    // inverted shift plays the same motion in reverse.
    const float u = s.invert ? 1 - t : t;
    // The moving picture and the one beneath it for the transitions that reverse with 反転.
    const Image& moving = s.invert ? afterImage : beforeImage;
    const Image& beneath = s.invert ? beforeImage : afterImage;
    // Gives each strip of kind 4 a threshold value; a strip flips to the after-picture once the
    // progress passes its threshold.
    const std::vector<float> random = Resource::NoiseTexture::makePermutationValues();
    switch (s.kind) {
    case 0:
        return [=](int x, int y) { return mixPixels(beforeAt(x, y), afterAt(x, y), t); };
    case 1:
    case 2: {
        // Kind 1 passes through black and kind 2 through white. The first half fades the
        // before-picture into the colour and the second half fades the colour into the
        // after-picture, so at t = 0.5 the frame is pure colour.
        const float c = s.kind == 1 ? 0.0f : 1.0f;
        const Pixel colour{c, c, c, 1};
        return [=](int x, int y) {
            return 2 * t < 1 ? mixPixels(beforeAt(x, y), colour, 2 * t) : mixPixels(colour, afterAt(x, y), 2 * t - 1);
        };
    }
    case 3: {
        // Vertical strips divide the width and travel the height, so they leave the frame at 1.
        const int n = strips(s, s.vertical ? changeWidth : changeHeight);
        // The strip offset in pixels is truncated toward zero: horizontal strips at u = 0.5 travel
        // 16 × 0.5 = 8 columns.
        const int d = static_cast<int>((s.vertical ? changeHeight : changeWidth) * u);
        return [=, &moving, &beneath](int x, int y) {
            int sx = x, sy = y;
            if (s.vertical) {
                // Neighbouring strips move in opposite directions: with n = 5 across 16 columns, x
                // = 4 falls in strip 4 × 5 / 16 = 1, which is odd, so it takes the +d shift.
                sy += (x * n / changeWidth) % 2 ? d : -d;
            } else {
                sx += (y * n / changeHeight) % 2 ? d : -d;
            }
            // Where the source position has left the frame, the pixel shows the picture beneath at
            // its own place.
            return inside(sx, sy) ? moving.at(sx, sy) : beneath.at(x, y);
        };
    }
    case 4: {
        const int n = strips(s, s.vertical ? changeWidth : changeHeight);
        return [=](int x, int y) {
            const int cell = s.vertical ? x * n / changeWidth : y * n / changeHeight;
            // Each strip flips whole, and strips flip in an order set by their random values
            // rather than by position.
            return random[cell] < t ? afterAt(x, y) : beforeAt(x, y);
        };
    }
    case 5: {
        const double a = s.angle * std::numbers::pi / 180, c = std::cos(a), sn = std::sin(a);
        double dx, dy;
        // Picks the frame side that the slide direction reaches first. At 0°, 8·1 > 0, so dx = 16
        // and dy = 0. At 90°, the else branch gives dx ≈ 0 and dy = 8. At 315°, 5.66 is less than
        // 11.3, so dx = 8 and dy = -8.
        if (std::abs(changeHeight * c) > std::abs(changeWidth * sn)) {
            dx = c <= 0 ? -changeWidth : changeWidth;
            dy = changeWidth * sn / std::abs(c);
        } else {
            dx = changeHeight * c / std::abs(sn);
            dy = sn <= 0 ? -changeHeight : changeHeight;
        }
        // Offsets are rounded to whole pixels so that the samples land exactly on texels; at 0°
        // with u = 0.5, ox = 8.
        const int ox = static_cast<int>(std::lround(dx * u)), oy = static_cast<int>(std::lround(dy * u));
        return [=, &moving, &beneath](int x, int y) {
            return inside(x + ox, y + oy) ? moving.at(x + ox, y + oy) : beneath.at(x, y);
        };
    }
    case 6: {
        const double sign = s.invert ? -1 : 1;
        // Both pictures move together. Horizontal at t = 0.5 gives bx = 8 and ax = -8, so pixel 10
        // shows the after-picture's column 2, and pixel 2, whose after source -6 is outside, shows
        // the before-picture's column 10. Pixels that neither picture covers stay transparent.
        const double px = s.vertical ? 0 : sign * changeWidth, py = s.vertical ? -sign * changeHeight : 0;
        const int bx = int(std::lround(px * t)), by = int(std::lround(py * t));
        const int ax = int(std::lround(px * (t - 1))), ay = int(std::lround(py * (t - 1)));
        return [=](int x, int y) {
            if (inside(x + ax, y + ay)) {
                return afterAt(x + ax, y + ay);
            }
            return inside(x + bx, y + by) ? beforeAt(x + bx, y + by) : Pixel{0, 0, 0, 0};
        };
    }
    case 7: {
        const double a = t * std::numbers::pi;
        // The sideways swing q is 0 at both ends and largest at t = 0.5. The old picture recedes
        // from z 0 to 1024 while the fresh one comes forward from 1024 to 0.
        const double q = s.invert ? std::sin(a) : -std::sin(a);
        Placement old, fresh;
        old.x = s.vertical ? 0 : q * 0.33 * changeWidth;
        old.y = s.vertical ? -q * 0.33 * changeHeight : 0;
        old.z = (1 - std::cos(a)) * 512;
        fresh.x = -old.x;
        fresh.y = -old.y;
        fresh.z = (1 + std::cos(a)) * 512;
        // The nearer picture is drawn last, and the order switches at t = 0.5, where both pictures
        // stand at z = 512.
        const std::vector<Draw> draws =
            t < 0.5f ? std::vector<Draw>{{fresh, &afterImage, false}, {old, &beforeImage, false}}
                     : std::vector<Draw>{{old, &beforeImage, false}, {fresh, &afterImage, false}};
        return [=](int x, int y) { return drawn(draws, std::nullopt, x, y); };
    }
    case 8: {
        Placement view;
        // The moving picture recedes by u² × 8192, spins one full turn and fades as 1 - u² over
        // the picture beneath: at u = 0.5 that is z = 2048, 180° and alpha 0.75.
        view.z = u * u * 8192;
        view.rz = u * 360;
        view.alpha = 1 - u * u;
        const std::vector<Draw> draws{{view, &moving, true}};
        return [=, &beneath](int x, int y) { return drawn(draws, beneath.at(x, y), x, y); };
    }
    case 9: {
        // Before halfway the before-picture turns from 0 toward 90°. From halfway the
        // after-picture is turned by degrees + 180, which is 270° (edge-on) at t = 0.5 and 360°
        // (facing the eye) at t = 1.
        const double degrees = t * (s.invert ? -180.0 : 180.0);
        Placement view;
        (s.vertical ? view.rx : view.ry) = t < 0.5f ? degrees : degrees + 180;
        const std::vector<Draw> draws{{view, t < 0.5f ? &beforeImage : &afterImage, true}};
        return [=](int x, int y) { return drawn(draws, std::nullopt, x, y); };
    }
    case 10: {
        const double depth = s.vertical ? changeHeight : changeWidth;
        const double k = s.invert ? -90 : 90;
        Placement oldFace, newFace;
        // Both faces sit depth/2 in front of a pivot that is depth/2 behind the screen plane: a
        // cube whose side equals the frame dimension it turns across. The old face turns from 0 to
        // k and the new one from -k to 0, and the farther face is drawn first.
        oldFace.z = newFace.z = depth / 2;
        oldFace.cz = newFace.cz = depth / 2;
        (s.vertical ? oldFace.rx : oldFace.ry) = t * k;
        (s.vertical ? newFace.rx : newFace.ry) = (t - 1) * k;
        const std::vector<Draw> draws =
            t < 0.5f ? std::vector<Draw>{{newFace, &afterImage, true}, {oldFace, &beforeImage, true}}
                     : std::vector<Draw>{{oldFace, &beforeImage, true}, {newFace, &afterImage, true}};
        return [=](int x, int y) { return drawn(draws, std::nullopt, x, y); };
    }
    case 11: {
        const Image& source = t < 0.5f ? beforeImage : afterImage;
        // Radial-blurs whichever picture is current, with a strength that rises to 80 at t = 0.5
        // and is 0 at both ends; t = 0.25 gives 40.
        const Image blurred = BlurReference::radial(source, (1 - std::abs(2 * t - 1)) * 80, 0, 0, true).image;
        return [=](int x, int y) { return blurred.at(x, y); };
    }
    case 12: {
        const Image& source = t < 0.5f ? beforeImage : afterImage;
        // The blur size peaks at 400 at halfway; t = 0.125 gives lround(0.25 × 400) = 100.
        const int size = static_cast<int>(std::lround((1 - std::abs(2 * t - 1)) * 400));
        const Image blurred = BlurReference::blur(source, size, 0, 2);
        return [=](int x, int y) { return blurred.at(x, y); };
    }
    }
    // Kinds outside 0 to 12 get an empty function, which throws std::bad_function_call if called,
    // so only those 13 kinds may reach expectFrame through this.
    return nullptr;
}

// A whole-frame picture as the object's image.
class PictureInput : public Effect::EffectBase {
public:
    // Holds a reference, so the image passed in must outlive the object; the walk test passes the
    // namespace-scope pictures.
    explicit PictureInput(const Image& image) : EffectBase(L"test-picture", KindInput, MediaVideo), image_(image) {}
    std::shared_ptr<EffectBase> createInstance() const override { return nullptr; }
    ImagePtr inputVideo(Render::RenderContext&) override
    {
        // Uploads the whole picture as a half-float buffer each time the object's image is
        // requested.
        return makeHalfBuffer(uint32_t(image_.width), uint32_t(image_.height), image_.pixels);
    }

private:
    const Image& image_;
};

// Gives null for every lookup; the walk test installs it through the EffectLookup seam for the
// lifetime of its scene.
class ChangeNoLookup : public Edit::EffectLookup {
public:
    const Effect::EffectBase* findEffect(std::wstring_view) const override { return nullptr; }
    const Effect::EffectBase* getOutputEffect(const Effect::EffectBase&) const override { return nullptr; }
};

// A stand-in pre-input that is not a rendered frame.
struct OtherPreInput : Render::PreInputBuffer {};

// The wipes draw their masks through Direct2D and reach the clip and blur prototypes, and the two
// blurs their own, through the registry made here.
class SceneChangeTest : public Direct2DTest {
protected:
    // The registry is built once, after Direct2D, from two empty in-memory stores.
    // installedRegistry puts it in the EffectService singleton, which, per the class comment, the
    // wipes and blurs reach.
    static void SetUpTestSuite()
    {
        Direct2DTest::SetUpTestSuite();
        mainStore = std::make_unique<System::IniFile>();
        effectConf = std::make_unique<System::IniFile>();
        registry = std::make_unique<Effect::EffectService>(*mainStore, *effectConf);
        installedRegistry.emplace(*registry);
    }
    static void TearDownTestSuite()
    {
        // Teardown runs in reverse: the singleton scope ends first, then the registry goes before
        // the stores it refers to, and Direct2D goes last.
        installedRegistry.reset();
        registry.reset();
        effectConf.reset();
        mainStore.reset();
        Direct2DTest::TearDownTestSuite();
    }

    // The seams are installed for each test and reset in the destructor in reverse order.
    SceneChangeTest()
    {
        transitionEffects_.emplace(Resource::TransitionEffects::seam(), &Effect::registryTransitionEffects());
        sceneRenders_.emplace(Render::SceneRenders::seam(), &Render::engineSceneRenders());
    }
    ~SceneChangeTest() override
    {
        sceneRenders_.reset();
        transitionEffects_.reset();
    }

    static std::unique_ptr<Media::ResourceBuffer> upload(const Image& image)
    {
        return makeHalfBuffer(uint32_t(image.width), uint32_t(image.height), image.pixels);
    }

    static void setNumber(Effect::EffectItemNumber& item, double value)
    {
        // Gives the number item a track holding only this value, under the L"移動無し" mode.
        EffectTest::setTrack(item, L"移動無し", {value});
    }

    std::shared_ptr<Effect::SceneChange> make(const Setting& s)
    {
        // Each call creates a fresh effect from the registry and copies the setting's kind,
        // direction, 反転, divisions and angle into its items.
        auto effect =
            std::dynamic_pointer_cast<Effect::SceneChange>(registry->createEffect(Effect::SceneChange::effectName));
        effect->kind.value = s.kind;
        effect->vertical.value = s.vertical;
        effect->invert.value = s.invert;
        setNumber(effect->divisions, s.divisions);
        setNumber(effect->angle, s.angle);
        return effect;
    }

    void fill(Media::RenderBuffer& buffer, const Image& image)
    {
        // Sizes the texture to the change frame and clears it to transparent before the plain copy
        // draws the picture.
        buffer.createTexture2D(changeWidth, changeHeight);
        const auto source = upload(image);
        const float transparent[4] = {0, 0, 0, 0};
        service().context->clearRenderTarget(buffer.createRenderTargetView(), transparent);
        resources().shaders.general(Resource::ShaderList::PlainCopy).draw(buffer, *source);
    }

    // The frame after the change at a frame of its span, the after-picture rendered so far.
    Image run(Effect::SceneChange& effect, int frame, std::shared_ptr<Render::PreInputBuffer> preInput = {},
              bool withBefore = true)
    {
        // The lock is held across the render and the readback, since both use the shared device
        // context.
        const auto lock = service().context->lock();
        // By default the before-picture arrives as a RenderingBuffer pre-input; the failure test
        // passes its own pre-input, or withBefore = false, to supply a wrong or missing one.
        if (withBefore && !preInput) {
            auto before = std::make_shared<Render::RenderVideoWorker::RenderingBuffer>();
            fill(*before, beforeImage);
            preInput = before;
        }
        Media::RenderBuffer target;
        // The target starts as the after-picture, so an effect that draws nothing leaves the
        // after-picture, which the failure test expects.
        fill(target, afterImage);
        Render::RenderContext context =
            EffectTest::makeContext(EffectTest::makeObject(changeStart, changeEnd), frame, 2);
        context.view.target = &target;
        context.preInput = std::move(preInput);
        effect.controlVideo(context);
        // Reads back the same target that controlVideo drew into.
        return {changeWidth, changeHeight, readHalfPixels(service(), target.createShaderResourceView())};
    }

    // The 3D draws resample the picture: they may stray by half a step of its colour ramps.
    static void expectFrame(const Image& got, const Reference& reference, const std::string& what,
                            float tolerance = 0.02f)
    {
        // Pixels for which the reference returns nullopt are skipped and not counted; at least 26
        // of the 128 pixels must be compared.
        int compared = 0;
        for (int y = 0; y < changeHeight; ++y) {
            for (int x = 0; x < changeWidth; ++x) {
                const std::optional<Pixel> want = reference(x, y);
                if (!want) {
                    continue;
                }
                ++compared;
                const Pixel& have = got.at(x, y);
                for (int c = 0; c < 4; ++c) {
                    ASSERT_NEAR(have[c], (*want)[c], tolerance) << what << " at " << x << "," << y << " channel " << c;
                }
            }
        }
        // The edges of the 3D draws are left out; the rest must be compared.
        EXPECT_GT(compared, changeWidth * changeHeight / 5) << what;
    }

    // These are shared by every test of the suite and live from SetUpTestSuite to
    // TearDownTestSuite.
    static inline std::unique_ptr<System::IniFile> mainStore;
    static inline std::unique_ptr<System::IniFile> effectConf;
    static inline std::unique_ptr<Effect::EffectService> registry;
    static inline std::optional<System::Singleton<Effect::EffectService>::Scoped> installedRegistry;
    std::optional<System::SeamInstall<const Render::SceneRenders*>> sceneRenders_;
    std::optional<System::SeamInstall<const Resource::TransitionEffects*>> transitionEffects_;
};

float progressOf(int frame)
{
    // Frame 1 gives 1/8, so no frame of the span sits at 0. Frame 0 gives 0, and frames past the
    // span are clamped to 1.
    return std::clamp(float(frame - changeStart + 1) / float(changeEnd - changeStart + 1), 0.0f, 1.0f);
}

TEST_F(SceneChangeTest, EveryTransitionMatchesItsReferenceAtTheStartMiddleAndEnd)
{
    std::vector<Setting> settings;
    for (int kind = 0; kind < 13; ++kind) {
        // A vertical variant is tested only when bit 32 of the kind's flags is set, and an
        // inverted one only when bit 1 is set.
        const int flags = Effect::BuiltinTables::getSceneChangeFlags(kind);
        for (const bool vertical : {false, true}) {
            for (const bool invert : {false, true}) {
                if ((vertical && !(flags & 32)) || (invert && !(flags & 1))) {
                    continue;
                }
                settings.push_back({kind, vertical, invert});
            }
        }
    }
    // 分割数 above half the height, and the vertical cap at half the width.
    settings.push_back({3, false, false, 7});
    // The first setting caps 7 at half the height, which is 4; this one caps 12 at half the width,
    // which is 8.
    settings.push_back({3, true, false, 12});
    // 1000 horizontal divisions cap at 4, while 6 vertical ones stay 6 because 6 is under 8.
    settings.push_back({4, false, false, 1000});
    settings.push_back({4, true, false, 6});
    // スライド at 90°, and at angles between the axes.
    settings.push_back({5, false, false, 5, 90});
    settings.push_back({5, false, true, 5, 90});
    // At 200°, 8 × 0.94 = 7.5 exceeds 16 × 0.34 = 5.5, so the slide runs dx = -16 with dy ≈ -5.8.
    settings.push_back({5, false, false, 5, 200});
    settings.push_back({5, false, false, 5, 315});
    for (const Setting& setting : settings) {
        const auto effect = make(setting);
        // Progress 0 (the frame before the span), 1/8 on its first frame, 0.5 and 1.
        for (const int frame : {0, 1, 4, 8}) {
            const float t = progressOf(frame);
            // Kinds 7 to 10 resample the picture through ray-cast placements, so their tolerance
            // widens to 0.035.
            const bool drawnIn3D = setting.kind >= 7 && setting.kind <= 10;
            expectFrame(run(*effect, frame), expected(setting, t), describeChange(setting, t),
                        drawnIn3D ? 0.035f : 0.02f);
        }
    }
}

TEST_F(SceneChangeTest, TheEndsShowTheBeforeFrameAndTheCurrentFrame)
{
    // Every kind is checked with both 反転 values, whatever its flags allow: progress 0 must show
    // the before-picture and progress 1 the after-picture.
    for (int kind = 0; kind < 13; ++kind) {
        for (const bool invert : {false, true}) {
            const Setting setting{kind, false, invert};
            const auto effect = make(setting);
            expectFrame(
                run(*effect, 0), [](int x, int y) { return beforeAt(x, y); }, describeChange(setting, 0));
            expectFrame(
                run(*effect, changeEnd), [](int x, int y) { return afterAt(x, y); }, describeChange(setting, 1));
        }
    }
}

TEST_F(SceneChangeTest, TheFirstFrameOfTheSpanIsOneStepIn)
{
    // Eight frames: the crossfade is 1/8 of the way on the first, never at 0.
    const auto effect = make({0});
    // Frame 1 is progress 0.125, and frame 7 is 0.875.
    expectFrame(
        run(*effect, changeStart), [](int x, int y) { return mixPixels(beforeAt(x, y), afterAt(x, y), 0.125f); },
        "first frame");
    expectFrame(
        run(*effect, changeEnd - 1), [](int x, int y) { return mixPixels(beforeAt(x, y), afterAt(x, y), 0.875f); },
        "last frame but one");
}

// Renders through the whole worker. The before-picture ends at frame 0, the after-picture starts
// at frame 1, and a crossfade covers the span on layer 1, so the mix matches only if the walk
// hands the effect the frame before the span.
TEST_F(SceneChangeTest, TheWalkAsksForTheFrameBeforeTheSpan)
{
    ChangeNoLookup lookup;
    const System::SeamInstall<const Edit::EffectLookup*> installed(Edit::EffectLookup::seam(), &lookup);
    Event::EventService events;
    Edit::EditService edit{events};
    Edit::Scene& scene = *edit.getCurrentScene();
    scene.videoWidth = changeWidth;
    scene.videoHeight = changeHeight;
    const auto place = [&scene](int layer, int start, int end, std::shared_ptr<Effect::EffectBase> first) {
        auto object = scene.addObject(layer, start, end);
        // Input objects get a VideoOutput appended after them; the scene-change object keeps only
        // its own effect.
        const bool input = first->kind == Effect::EffectBase::KindInput;
        object->effects.push_back(std::move(first));
        if (input) {
            object->effects.push_back(std::make_shared<Effect::VideoOutput>());
        }
        scene.updateLayerObjects();
    };
    place(0, 0, changeStart - 1, std::make_shared<PictureInput>(beforeImage));
    place(0, changeStart, 99, std::make_shared<PictureInput>(afterImage));
    place(1, changeStart, changeEnd, make({0}));
    Render::RenderVideoWorker::Options options;
    options.temporaryImageCacheSize = changeWidth * changeHeight * 16;
    Render::RenderVideoWorker worker(edit, options);
    for (const int frame : {changeStart, 4, changeEnd}) {
        std::promise<Image> done;
        // The callback reads the frame under the context lock and passes it back through the
        // promise.
        worker.requestRenderingFrame(Render::RenderTaskType::OneShot, frame,
                                     [this, &done](int, Media::RenderBuffer& buffer, Anchor::AnchorList&) {
                                         const Gpu::ContextLock lock(*service().context);
                                         done.set_value({changeWidth, changeHeight,
                                                         readHalfPixels(service(), buffer.createShaderResourceView())});
                                     });
        auto future = done.get_future();
        // ASSERT ends the test if no frame arrives within 60 seconds, instead of blocking forever
        // in get.
        ASSERT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        const float t = progressOf(frame);
        expectFrame(
            future.get(), [t](int x, int y) { return mixPixels(beforeAt(x, y), afterAt(x, y), t); },
            "rendered frame " + std::to_string(frame));
    }
}

TEST_F(SceneChangeTest, VerticalSlicesHaveLeftTheFrameAtTheEnd)
{
    for (const bool invert : {false, true}) {
        const auto effect = make({3, true, invert, 5});
        // At 7/8 the strips have travelled 7 of the 8 rows: one row of the before-frame is left.
        const Image almost = run(*effect, 7);
        // At frame 7 exactly one row of 16 pixels should still match the before-picture.
        int beforePixels = 0;
        for (int y = 0; y < changeHeight; ++y) {
            for (int x = 0; x < changeWidth; ++x) {
                const Pixel& p = almost.at(x, y);
                // Green alone could match an after-pixel, where before-green equals 0.2 at x = 12,
                // but blue of 0.25 never occurs in the after-picture.
                beforePixels += std::abs(p[1] - beforeAt(x, y)[1]) < 0.01f && std::abs(p[2] - 0.25f) < 0.01f;
            }
        }
        EXPECT_EQ(beforePixels, changeWidth) << "inverted " << invert;
        expectFrame(
            run(*effect, 8), [](int x, int y) { return afterAt(x, y); }, "vertical slices at the end");
    }
}

TEST_F(SceneChangeTest, WipesOfTheListMixByTheirMask)
{
    // Each entry of the transition list is one wipe kind, numbered from firstWipe.
    const int count = static_cast<int>(resources().transitions.size());
    ASSERT_GT(count, 0);
    for (int index = 0; index < count; ++index) {
        for (const bool invert : {false, true}) {
            Setting setting{Effect::SceneChange::firstWipe + index, false, invert};
            const auto effect = make(setting);
            for (const int frame : {0, 4, 8}) {
                const float t = progressOf(frame);
                std::vector<float> mask;
                {
                    const auto lock = service().context->lock();
                    // The mask is built at the progress the effect uses, reversed for 反転, and its
                    // alpha serves as the mix weight.
                    const auto buffer = Resource::createWipeMask(*resources().transitions.find(index), changeWidth,
                                                                 changeHeight, invert ? 1 - t : t, 2, true);
                    ASSERT_NE(buffer, nullptr);
                    for (const Pixel& p : readHalfPixels(service(), buffer->createShaderResourceView())) {
                        mask.push_back(p[3]);
                    }
                }
                expectFrame(
                    run(*effect, frame),
                    [&](int x, int y) {
                        const float m = mask[size_t(y) * changeWidth + x];
                        // An inverted wipe mixes from the after-picture toward the before-picture
                        // by m.
                        return invert ? mixPixels(afterAt(x, y), beforeAt(x, y), m)
                                      : mixPixels(beforeAt(x, y), afterAt(x, y), m);
                    },
                    describeChange(setting, t));
            }
        }
    }
}

TEST_F(SceneChangeTest, AnImageWipeRevealsTheCurrentFrame)
{
    const FakeMediaCaches caches;
    // The list is replaced by one that includes a fake image path; ScopeExit restores it even when
    // an assertion returns early.
    const Resource::TransitionList saved = resources().transitions;
    resources().transitions = Resource::TransitionList(resources().paths, {L"C:\\big.fake"});
    const System::ScopeExit restore([&] { resources().transitions = saved; });
    // The test uses the last entry of the list as the image wipe.
    const int image = static_cast<int>(resources().transitions.size()) - 1;
    for (const bool invert : {false, true}) {
        const auto effect = make({Effect::SceneChange::firstWipe + image, false, invert});
        expectFrame(
            run(*effect, 0), [](int x, int y) { return beforeAt(x, y); }, "image wipe at 0");
        expectFrame(
            run(*effect, 8), [](int x, int y) { return afterAt(x, y); }, "image wipe at 1");
    }
}

TEST_F(SceneChangeTest, FailuresAreLoggedAndLeaveTheFrame)
{
    struct Case {
        const char* what;
        int kind;
        std::shared_ptr<Render::PreInputBuffer> preInput;
        bool withBefore;
        const char* warning;
    };
    // The kind one past the last wipe names a wipe that does not exist.
    const int missingWipe = Effect::SceneChange::firstWipe + static_cast<int>(resources().transitions.size());
    // Each case must leave the frame as the after-picture and log exactly the given warning.
    const Case cases[] = {
        {"no before-frame", 0, nullptr, false, "Effect::SceneChange::controlVideo|no before frame buffer"},
        {"not a rendered frame", 0, std::make_shared<OtherPreInput>(), true,
         "Effect::SceneChange::controlVideo|invalid before frame buffer"},
        {"a wipe that is gone", missingWipe, nullptr, true, "Effect::SceneChange::wipe|no scene change mask"},
        {"a negative kind", -1, nullptr, true, "Effect::SceneChange::controlVideo|no scene change func"},
    };
    for (const Case& c : cases) {
        const auto effect = make({c.kind});
        Support::LogCapture log;
        expectFrame(
            run(*effect, 4, c.preInput, c.withBefore), [](int x, int y) { return afterAt(x, y); }, c.what);
        // ElementsAre requires that WARN entry and no other.
        EXPECT_THAT(log.of("WARN"), ElementsAre(c.warning)) << c.what;
    }
}

TEST_F(SceneChangeTest, TheKindShowsOnlyTheItemsItUses)
{
    struct Case {
        int kind;
        // 角度, 分割数, ぼかし, 縦方向, 反転, 縦横比固定
        std::array<bool, 6> visible;
    };
    // The flags follow the order of the comment above; kinds 13 and 40 expect the same pattern.
    const Case cases[] = {
        {0, {false, false, false, false, false, false}},  {3, {false, true, false, true, true, false}},
        {4, {false, true, false, true, false, false}},    {5, {true, false, false, false, true, false}},
        {8, {false, false, false, false, true, false}},   {10, {false, false, false, true, true, false}},
        {12, {false, false, false, false, false, false}}, {13, {false, false, true, false, true, true}},
        {40, {false, false, true, false, true, true}},
    };
    for (const Case& c : cases) {
        const auto effect = make({c.kind});
        // Visibility is read only after updateItemState has run for the kind that make set.
        effect->updateItemState();
        const std::array<bool, 6> visible{effect->angle.visible,  effect->divisions.visible,
                                          effect->blur.visible,   effect->vertical.visible,
                                          effect->invert.visible, effect->keepAspect.visible};
        EXPECT_EQ(visible, c.visible) << c.kind;
    }
    // A change of 種類 asks the setting window to lay its controls out again.
    const auto effect = make({0});
    EXPECT_TRUE(effect->kind.notifyChange);
    // A change to kind returns true, while a FileGiven event returns false.
    EXPECT_TRUE(effect->procItemEvent({Effect::ItemEvent::ItemChanged, nullptr, nullptr, effect, &effect->kind}));
    EXPECT_FALSE(effect->procItemEvent({Effect::ItemEvent::FileGiven, nullptr, nullptr, effect, std::wstring()}));
}

TEST_F(SceneChangeTest, TheKindListsTheTransitionsThenEveryWipe)
{
    const auto effect = make({0});
    const Effect::EffectItemSelect::SharedList& list = *effect->kind.list;
    // The first 13 entries are the fixed transitions, with names from getDefines and flags
    // matching BuiltinTables.
    for (int value = 0; value < 13; ++value) {
        EXPECT_EQ(list.getName(value), Effect::SceneChange::getDefines()[value].name);
        EXPECT_EQ(Effect::SceneChange::getDefines()[value].flags, Effect::BuiltinTables::sceneChangeTypes[value].flags);
    }
    // Each wipe follows at firstWipe + its index, so the list holds 13 plus one entry per
    // transition.
    for (const auto& [index, name] : resources().transitions.getChoices()) {
        EXPECT_EQ(list.getName(Effect::SceneChange::firstWipe + index), name);
    }
    EXPECT_EQ(list.getNames().size(), 13 + resources().transitions.size());
    // The effect has no target and its category is L"シーンチェンジ".
    EXPECT_EQ(effect->target, Effect::EffectBase::TargetNone);
    EXPECT_EQ(std::wstring(effect->category), L"シーンチェンジ");
}

} // namespace
