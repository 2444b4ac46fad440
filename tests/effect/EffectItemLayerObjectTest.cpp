/*
 * Tests how EffectItemLayerObject finds positions from objects on other layers. Item values are
 * 1-based layer numbers, and the item's movement chooses how it moves between them. The fixture
 * fills one scene with objects: one visible video object and some that give no position, because
 * their layer is hidden, their media is audio only, or their input effect is disabled. The
 * target's output effect adds the frame's offset inside that object to its position, so each
 * expected value also shows which frame of the target was used.
 */
#include "EffectTestSupport.h"

#include "edit/Layer.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/item/EffectItemLayerObject.h"

#include <gtest/gtest.h>

using namespace Effect;
using EffectTest::makeContext;
using EffectTest::setTrack;

namespace {

OutputView at(float x, float y, float z)
{
    OutputView view;
    view.x = x;
    view.y = y;
    view.z = z;
    return view;
}

// An effect of any kind whose output view is its position plus the frame's offset into the
// object it is asked for, which shows that the context was switched to the target.
class PlacedEffect : public EffectBase {
public:
    // createInstance builds a new PlacedEffect with the same kind, media and view.
    PlacedEffect(uint8_t kind, uint8_t media, OutputView view) : EffectBase(L"配置", kind, media), view(view) {}

    OutputView getOutputView(const Render::RenderContext& context) const override
    {
        const float offset = static_cast<float>(context.section.offset);
        return at(view.x + offset, view.y + offset, view.z + offset);
    }
    std::shared_ptr<EffectBase> createInstance() const override
    {
        return std::make_shared<PlacedEffect>(kind, media, view);
    }

    OutputView view;
};

class LayerObjectFixture : public testing::Test {
protected:
    // Each object carries an input effect with an empty view, which can be disabled, followed by
    // an output effect that holds the position. The layer lists are rebuilt after every add.
    void place(int layer, int start, int end, uint8_t media, OutputView view, bool disabled = false)
    {
        auto object = scene.addObject(layer, start, end);
        auto input = std::make_shared<PlacedEffect>(EffectBase::KindInput, media, OutputView{});
        input->disabled = disabled;
        object->effects = {input, std::make_shared<PlacedEffect>(EffectBase::KindOutput, media, view)};
        scene.updateLayerObjects();
    }

    // Layer 0 is a video object at (10,20,30), and layer 4 is a video-and-audio object over frames
    // 10 to 60 at (100,200,300). Layer 1 is hidden, layer 2 is audio, and layer 3 has a disabled
    // input. The carrying object is on layer 6.
    void SetUp() override
    {
        place(0, 0, 100, EffectBase::MediaVideo, at(10, 20, 30));
        place(1, 0, 100, EffectBase::MediaVideo, at(1, 1, 1));
        scene.getLayer(1).layer->hidden = true;
        place(2, 0, 100, EffectBase::MediaAudio, at(2, 2, 2));
        place(3, 0, 100, EffectBase::MediaVideo, at(3, 3, 3), true);
        place(4, 10, 60, EffectBase::MediaVideoAudio, at(100, 200, 300));
        // The object that carries the item, on a layer of its own.
        self = scene.addObject(6, 0, 100);
        scene.updateLayerObjects();
    }

    Edit::Scene scene{0, 0};
    std::shared_ptr<Edit::Object> self;
};

// Value 1 means layer 0: at frame 50 its offset is 50, giving (60,70,80). Values 0, 2, 3, 4, 6 and
// 9 give zeros. Value 5 means layer 4: at frame 20 the offset is 10, giving (110,210,310), while
// frame 80 is past its end. In the linear case at frame 50, the result is the midpoint of
// (60,70,80) and layer 4 at offset 40, (140,240,340), which is (100,155,210).
TEST_F(LayerObjectFixture, KeyPointsFollowTheTargetObjects)
{
    const struct {
        const wchar_t* movement;
        std::vector<double> layers;
        int frame;
        EffectItemLayerObject::Position expected;
    } cases[] = {
        {L"移動無し", {1}, 50, {60, 70, 80}},       {L"移動無し", {0}, 50, {0, 0, 0}},
        {L"移動無し", {2}, 50, {0, 0, 0}},          {L"移動無し", {3}, 50, {0, 0, 0}},
        {L"移動無し", {4}, 50, {0, 0, 0}},          {L"移動無し", {6}, 50, {0, 0, 0}},
        {L"移動無し", {9}, 50, {0, 0, 0}},          {L"移動無し", {5}, 20, {110, 210, 310}},
        {L"移動無し", {5}, 80, {0, 0, 0}},          {L"直線移動", {1, 5}, 0, {10, 20, 30}},
        {L"直線移動", {1, 5}, 50, {100, 155, 210}}, {L"直線移動", {1, 5}, 100, {0, 0, 0}},
        {L"瞬間移動", {5, 1}, 40, {130, 230, 330}},
    };
    for (const auto& c : cases) {
        EffectItem::ItemList items;
        EffectItemLayerObject item(items, 0, 0, 100);
        setTrack(item, c.movement, c.layers);
        const std::vector<int> before = item.values;
        auto context = makeContext(self, c.frame, 6);
        context.scene = &scene;
        const auto position = item.getTargetPosition(context);
        SCOPED_TRACE(testing::Message() << "frame " << c.frame << " layer " << c.layers[0]);
        EXPECT_FLOAT_EQ(position.x, c.expected.x);
        EXPECT_FLOAT_EQ(position.y, c.expected.y);
        EXPECT_FLOAT_EQ(position.z, c.expected.z);
        // Reading positions must not change the item's values. It must also leave the context's
        // object back at the carrying object after switching to each target.
        EXPECT_EQ(item.values, before);
        EXPECT_EQ(context.object, self);
    }
}

} // namespace
