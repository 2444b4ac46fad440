/*
 * OutputDrawTest puts a StubInput and a chosen output effect on one object in a one-layer scene.
 * It builds a render context aimed at a 40 by 32 frame, clears the frame to backdrop, runs input
 * then output under the device lock, and reads the half-float pixels back. number and select find
 * an effect's items by display name. over and blended give the expected pixels for source-over and
 * the blend modes, and StraightCamera supplies a fixed view for camera-driven drawing.
 */
#pragma once

// The stub input, the fixture and the CPU references shared by the object drawing tests.
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/ViewControl.h"
#include "effect/builtin/OutputEffects.h"
#include "media/RenderBuffer.h"
#include "render/context/RenderContext.h"
#include "support/Direct3DFixture.h"
#include "support/PixelTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace OutputDrawSupport {

using Effect::EffectBase;

// An input handing out a fixed picture, as an image file would.
class StubInput : public EffectBase {
public:
    // Keeps its own pixels and builds a new half-float buffer from them on every inputVideo call.
    StubInput(uint32_t width, uint32_t height, std::vector<Pixel> pixels)
        : EffectBase(L"画像ファイル", KindInput, MediaVideo), width(width), height(height), pixels(std::move(pixels))
    {
    }
    std::shared_ptr<EffectBase> createInstance() const override { return nullptr; }
    ImagePtr inputVideo(Render::RenderContext&) override { return makeHalfBuffer(width, height, pixels); }

    uint32_t width;
    uint32_t height;
    std::vector<Pixel> pixels;
};

// Returns the first item with that name. The reference dynamic_cast throws std::bad_cast for
// another item type, and an unknown name throws out_of_range.
inline Effect::EffectItemNumber& number(EffectBase& effect, const std::wstring& name)
{
    for (Effect::EffectItem* item : effect.items) {
        if (item->name == name) {
            return dynamic_cast<Effect::EffectItemNumber&>(*item);
        }
    }
    throw std::out_of_range("no item");
}

inline Effect::EffectItemSelect& select(EffectBase& effect, const std::wstring& name)
{
    for (Effect::EffectItem* item : effect.items) {
        if (item->name == name) {
            return dynamic_cast<Effect::EffectItemSelect&>(*item);
        }
    }
    throw std::out_of_range("no item");
}

// Premultiplied source-over: a source of 0.2 at alpha 0.5 over a frame value of 0.25 gives 0.2 +
// 0.25 * 0.5 = 0.325.
inline Pixel over(const Pixel& source, const Pixel& destination)
{
    Pixel out{};
    for (size_t k = 0; k < 4; ++k) {
        out[k] = source[k] + destination[k] * (1 - source[3]);
    }
    return out;
}

inline std::string describe(const Pixel& p)
{
    return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ", " +
           std::to_string(p[3]) + ")";
}

inline bool closeTo(const Pixel& a, const Pixel& b, float tolerance)
{
    for (size_t k = 0; k < 4; ++k) {
        if (std::fabs(a[k] - b[k]) > tolerance) {
            return false;
        }
    }
    return true;
}

// Opaque, with a different value in each colour channel, so swapped or dropped channels show up.
inline const Pixel backdrop = {0.25f, 0.5f, 0.75f, 1};

class OutputDrawTest : public Direct3DTest {
protected:
    // An object of the stub input and the output on layer 0.
    template <class Output> Output& place(uint32_t width, uint32_t height, std::vector<Pixel> pixels)
    {
        object = scene.addObject(0, 0, 100);
        // The input has to be first, because render calls effects[0]->inputVideo and the cast
        // below expects the output at index 1.
        object->effects.push_back(std::make_shared<StubInput>(width, height, std::move(pixels)));
        object->effects.push_back(std::make_shared<Output>());
        scene.updateLayerObjects();
        return static_cast<Output&>(*object->effects[1]);
    }

    // Call place first: the object is dereferenced when the section is set.
    Render::RenderContext context()
    {
        Render::RenderContext result;
        result.scene = &scene;
        result.object = object;
        result.layer = 0;
        Render::ObjectSection::set(result.section, *object, 0, 0);
        result.view.target = &frame;
        result.createObjectChain(EffectBase::MediaVideo);
        return result;
    }

    // Clears the frame, runs the object's input and output as the object worker does, reads back.
    std::vector<Pixel> render(Render::RenderContext drawn)
    {
        // Recreates the target on every render, so each draw starts from a fresh frame cleared to
        // backdrop.
        frame.createTexture2D(frameWidth, frameHeight);
        service().context->clearRenderTarget(frame.createRenderTargetView(), backdrop.data());
        {
            const auto lock = service().context->lock();
            // The context is taken by value, so each render works on its own copy.
            drawn.outputVideo(object->effects[0]->inputVideo(drawn));
        }
        return readHalfPixels(service(), frame.createRenderTargetView());
    }
    std::vector<Pixel> render() { return render(context()); }

    static constexpr uint32_t frameWidth = 40;
    static constexpr uint32_t frameHeight = 32;
    Edit::Scene scene{1, 0};
    std::shared_ptr<Edit::Object> object;
    Media::RenderBuffer frame;
};

// The blend-mode formulas on the CPU: c the object (premultiplied), d the frame, opacity the alpha.
inline Pixel blended(int mode, const Pixel& c, const Pixel& d, float opacity)
{
    // s is the object colour and e is the frame scaled by object alpha, so both are premultiplied
    // by ca before the mode formula picks k.
    const float ca = c[3];
    float s[3], e[3], k[3];
    for (size_t i = 0; i < 3; ++i) {
        s[i] = c[i];
        e[i] = d[i] * ca;
    }
    const auto luma = [](const float* v) { return 0.299f * v[0] + 0.587f * v[1] + 0.114f * v[2]; };
    const auto cb = [](const float* v) { return -0.169f * v[0] - 0.331f * v[1] + 0.5f * v[2]; };
    const auto cr = [](const float* v) { return 0.5f * v[0] - 0.419f * v[1] - 0.081f * v[2]; };
    const auto fromYuv = [&](float y, float u, float w) {
        k[0] = y + 1.402f * w;
        k[1] = y - 0.344f * u - 0.714f * w;
        k[2] = y + 1.772f * u;
    };
    // Mode 8 takes luma from the object and chroma from the frame, and mode 9 the reverse; their
    // table entries are only zero fillers.
    if (mode == 8) {
        fromYuv(luma(s), cb(e), cr(e));
    } else if (mode == 9) {
        fromYuv(luma(e), cb(s), cr(s));
    } else {
        for (size_t i = 0; i < 3; ++i) {
            // Entry 1 adds, 2 subtracts the object from the frame, 3 multiplies and 12 takes the
            // absolute difference. For example, mode 3 with object 0.5 at alpha 1 on frame 0.25
            // gives 0.125, which over leaves as 0.125.
            const float table[13] = {
                s[i],
                e[i] + s[i],
                e[i] - s[i],
                d[i] * s[i],
                d[i] * (ca - s[i]) + s[i],
                d[i] < 0.5f ? 2 * d[i] * s[i] : 2 * (d[i] * (ca - s[i]) + s[i]) - ca,
                std::max(s[i], e[i]),
                std::min(s[i], e[i]),
                0,
                0,
                std::min(ca, std::max(0.0f, e[i] + s[i] - ca)),
                std::min(ca, std::max(0.0f, e[i] + 2 * s[i] - ca)),
                std::fabs(e[i] - s[i]),
            };
            k[i] = table[mode];
        }
    }
    // Opacity scales both the mode's colour and its alpha before compositing over the frame.
    return over({k[0] * opacity, k[1] * opacity, k[2] * opacity, ca * opacity}, d);
}

// A camera that looks straight at the frame: pixels as in the flat draw, depth 0.5 at z 0 and
// growing towards the viewer (negative z).
class StraightCamera : public EffectBase, public Effect::ViewControl {
public:
    StraightCamera(float width, float height)
        : EffectBase(L"カメラ制御", KindControl, MediaCamera), width(width), height(height)
    {
    }
    std::shared_ptr<EffectBase> createInstance() const override { return nullptr; }
    Anchor::Matrix4 getWorldMatrix() const override { return Anchor::Matrix4::identity(); }
    Anchor::Float4 getEyePoint() const override { return eye; }
    // With row vectors, x becomes 2x / width and y is flipped. Depth is 0.5 - 0.001z with w 1, so
    // z -100 gives depth 0.6.
    Anchor::Matrix4 getViewProjectionMatrix() const override
    {
        Anchor::Matrix4 m;
        m.m[0] = {2 / width, 0, 0, 0};
        m.m[1] = {0, -2 / height, 0, 0};
        m.m[2] = {0, 0, -0.001f, 0};
        m.m[3] = {0, 0, 0.5f, 1};
        return m;
    }

    float width;
    float height;
    // Only the billboard turn reads it; the projection stays straight.
    Anchor::Float4 eye{0, 0, -1, 1};
};

} // namespace OutputDrawSupport
