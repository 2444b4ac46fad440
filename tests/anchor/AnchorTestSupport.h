#pragma once

#include "anchor/AnchorControl.h"
#include "edit/EditHooks.h"
#include "effect/MoveEffect.h"
#include "effect/MoveXYAnchorEffect.h"
#include "effect/ViewControl.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemNumberGroup.h"
#include "effect/movement/MovementCatalog.h"
#include "render/context/RenderContext.h"

#include <memory>
#include <string>
#include <vector>

namespace AnchorTest {

// A 1920 x 1080 scene seen straight on: scene pixels (y down) to clip space, every point in
// front of the camera and at the same depth.
inline Anchor::Matrix4 sceneProjection()
{
    Anchor::Matrix4 m = Anchor::Matrix4::identity();
    m.m[0][0] = 1.0f / 960.0f;
    m.m[1][1] = -1.0f / 540.0f;
    m.m[2][2] = 0.001f;
    m.m[3][2] = 0.5f;
    return m;
}

// The preview shows the scene at half size.
inline Anchor::VideoRect halfSizeView()
{
    return {0.0f, 0.0f, 960.0f, 540.0f};
}

inline void setTrack(Effect::EffectItemNumber& item, const wchar_t* movement, const std::vector<double>& values)
{
    item.movement = &Effect::findMovement(movement);
    item.values.assign(values.size(), 0);
    for (size_t i = 0; i < values.size(); ++i) {
        item.setValue(values[i], static_cast<int>(i));
    }
}

// A filter with an X, Y position in the object's space.
class PointFilter : public Effect::MoveXYAnchorEffect {
public:
    PointFilter() : MoveXYAnchorEffect(L"マスク", KindFilter, MediaVideo)
    {
        positionGroup = &position;
        setTrack(x, L"移動無し", {0.0});
        setTrack(y, L"移動無し", {0.0});
    }
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<PointFilter>(); }

    Effect::EffectItemNumber x{items, L"X", 0, -100000, 100000, 0.1};
    Effect::EffectItemNumber y{items, L"Y", 0, -100000, 100000, 0.1};
    Effect::EffectItemNumberGroup position{items, L"位置", {&x, &y}, true};
};

// An output effect with X, Y, Z and a size.
class Output : public Effect::MoveEffect {
public:
    Output() : MoveEffect(L"標準描画", KindOutput, MediaVideo)
    {
        positionGroup = &position;
        sizeItem = &size;
        setTrack(x, L"移動無し", {0.0});
        setTrack(y, L"移動無し", {0.0});
        setTrack(z, L"移動無し", {0.0});
        setTrack(size, L"移動無し", {100.0});
    }
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<Output>(); }

    Effect::EffectItemNumber x{items, L"X", 0, -100000, 100000, 0.1};
    Effect::EffectItemNumber y{items, L"Y", 0, -100000, 100000, 0.1};
    Effect::EffectItemNumber z{items, L"Z", 0, -100000, 100000, 0.1};
    Effect::EffectItemNumberGroup position{items, L"位置", {&x, &y, &z}, true};
    Effect::EffectItemNumber size{items, L"拡大率", 100, 0, 500000, 0.01};
};

// A flat group around the frame that projects like sceneProjection, so that anchors land where the
// tests expect them without a GPU frame buffer.
class FlatGroup : public Effect::EffectBase, public Effect::ViewControl {
public:
    FlatGroup() : EffectBase(L"グループ制御", KindControl, MediaVideo) {}
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<FlatGroup>(); }
    Anchor::Matrix4 getWorldMatrix() const override { return Anchor::Matrix4::identity(); }
    Anchor::Matrix4 getViewProjectionMatrix() const override { return sceneProjection(); }
    bool isFlat() const override { return true; }
};

// The input effect in front of an output effect.
class Source : public Effect::EffectBase {
public:
    Source() : EffectBase(L"図形", KindInput, MediaVideo) {}
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<Source>(); }
};

// Counts what the edit service asks of the undo service.
class UndoRecorder : public Edit::UndoConnection {
public:
    void beginGroup() override { ++begun; }
    void commitGroup() noexcept override { ++committed; }
    void setHistory(Edit::Scene&) override {}
    bool isModified() const override { return false; }
    void setModified(bool) override {}

    int begun = 0;
    int committed = 0;
};

// The preview's part as the anchor tests play it: the keys as the test sets them, undo pushes
// into the test's list, the capture calls counted, the click selection through the document, no
// setting window.
class RecordingHost : public Anchor::AnchorHost {
public:
    RecordingHost(Anchor::AnchorDocument& document, std::vector<const Effect::EffectBase*>& undoEffects)
        : document_(document), undoEffects_(undoEffects)
    {
    }
    bool isCtrlDown() override { return ctrl; }
    bool isShiftDown() override { return shift; }
    void beginCapture(int, int, bool) override { ++captures; }
    void releaseCapture() override { released = true; }
    void pushEffectUndo(const Anchor::ObjectPtr&, const Anchor::EffectPtr& effect) override
    {
        undoEffects_.push_back(effect.get());
    }
    void clickSelectObject(const Anchor::ObjectPtr& object, bool) override { document_.selectAnchorObject(object); }
    void toggleClippingView() override { ++clippingToggles; }
    void showSettingSection(const Anchor::ObjectPtr&, int frame) override { shownSections.push_back(frame); }
    int currentSection() override { return -1; }
    bool nextSectionShown() override { return false; }

    bool ctrl = false;
    bool shift = false;
    int captures = 0;
    bool released = false;
    int clippingToggles = 0;
    std::vector<int> shownSections;

private:
    Anchor::AnchorDocument& document_;
    std::vector<const Effect::EffectBase*>& undoEffects_;
};

// Draw calls as text, one per call: "<call> <paint> <width>".
class CanvasRecorder : public Anchor::AnchorCanvas {
public:
    void drawLine(Anchor::Float2, Anchor::Float2, const Anchor::AnchorPaint& paint, float width) override
    {
        add("line", paint, width);
    }
    void drawCircle(Anchor::Float2, float radius, const Anchor::AnchorPaint& paint, float width, bool) override
    {
        add("circle" + std::to_string(static_cast<int>(radius)), paint, width);
    }
    void fillCircle(Anchor::Float2, float radius, const Anchor::AnchorPaint& paint) override
    {
        add("disc" + std::to_string(static_cast<int>(radius)), paint, 0.0f);
    }
    void drawPolygon(const std::vector<Anchor::Float2>& points, const Anchor::AnchorPaint& paint, float width,
                     bool) override
    {
        add("polygon" + std::to_string(points.size()), paint, width);
    }
    void fillPolygon(const std::vector<Anchor::Float2>& points, const Anchor::AnchorPaint& paint) override
    {
        add("fill" + std::to_string(points.size()), paint, 0.0f);
    }
    void drawBitmap(int index, Anchor::Float2, Anchor::Float2) override
    {
        calls.push_back("bitmap" + std::to_string(index));
    }

    std::vector<std::string> calls;

private:
    void add(const std::string& call, const Anchor::AnchorPaint& paint, float width)
    {
        char text[64];
        snprintf(text, sizeof(text), " %s %.1f", paint.key ? paint.key : "own", width);
        calls.push_back(call + text);
    }
};

} // namespace AnchorTest
