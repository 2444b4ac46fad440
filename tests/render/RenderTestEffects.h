#pragma once

#include "edit/EffectLookup.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/item/EffectItemInteger.h"
#include "render/context/RenderContext.h"

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Stub effects for render tests: inputs fill a rectangle of one colour, outputs copy it into the
// target at a place (clipped to the target), controls and hooks record what ran, in order.
namespace RenderTest {

using Color = std::array<float, 4>;

constexpr Color red{1.0f, 0.0f, 0.0f, 1.0f};
constexpr Color green{0.0f, 1.0f, 0.0f, 1.0f};
constexpr Color blue{0.0f, 0.0f, 1.0f, 1.0f};
constexpr Color white{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color clear{0.0f, 0.0f, 0.0f, 0.0f};

// What ran, as "<what>@<layer>:<frame>", from any thread.
class CallLog {
public:
    void add(const std::string& entry);
    std::vector<std::string> entries() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
};

class FillInput : public Effect::EffectBase {
public:
    FillInput(CallLog& log, Color color, uint32_t width, uint32_t height);
    std::shared_ptr<EffectBase> createInstance() const override { return nullptr; }
    void preInputVideo(Render::RenderContext& context) override;
    ImagePtr inputVideo(Render::RenderContext& context) override;

    // Runs in preInputVideo, on the walk.
    std::function<void(Render::RenderContext&)> onPreInput;
    // Replaces the filled image when set.
    std::function<ImagePtr(Render::RenderContext&)> makeImage;

private:
    CallLog& log_;
    Color color_;
    uint32_t width_;
    uint32_t height_;
};

class PlaceOutput : public Effect::EffectBase {
public:
    PlaceOutput(CallLog& log, uint32_t x, uint32_t y, float alpha = 1.0f, const wchar_t* name = L"test-output");
    std::shared_ptr<EffectBase> createInstance() const override { return nullptr; }
    void outputVideo(Render::RenderContext& context, ::Media::RenderBuffer* target, ImagePtr image) override;
    Effect::OutputView getOutputView(const Render::RenderContext& context) const override;

private:
    CallLog& log_;
    uint32_t x_;
    uint32_t y_;
    float alpha_;
};

// A control of the given name with a layer range; preInputVideo may change the frame.
class TestControl : public Effect::EffectBase {
public:
    TestControl(CallLog& log, const wchar_t* name, int range);
    std::shared_ptr<EffectBase> createInstance() const override { return nullptr; }
    void preInputVideo(Render::RenderContext& context) override;
    void controlVideo(Render::RenderContext& context) override;

    // The frame a time control moves its range to; negative leaves it.
    int remapTo = -1;

private:
    CallLog& log_;
    Effect::EffectItemInteger range_;
};

// Looks nothing up; the layer range comes from the first effect's range item.
class NoEffectLookup : public Edit::EffectLookup {
public:
    const Effect::EffectBase* findEffect(std::wstring_view) const override { return nullptr; }
    const Effect::EffectBase* getOutputEffect(const Effect::EffectBase&) const override { return nullptr; }
};

} // namespace RenderTest
