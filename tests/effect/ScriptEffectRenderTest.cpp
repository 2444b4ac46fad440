#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/OutputEffects.h"
#include "effect/ScriptEdit.h"
#include "effect/ScriptEffectDropFile.h"
#include "effect/ScriptMovement.h"
#include "media/RenderBuffer.h"
#include "plugin/ScriptService.h"
#include "render/RenderContext.h"
#include "support/Direct3DFixture.h"
#include "support/LogCapture.h"
#include "support/PixelTable.h"
#include "support/TempInstall.h"
#include "system/Singleton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using Effect::EffectBase;

namespace {

// A 4 x 4 opaque red picture, as an image file would give it.
class RedInput : public EffectBase {
public:
    RedInput() : EffectBase(L"画像ファイル", KindInput, MediaVideo) {}
    std::shared_ptr<EffectBase> createInstance() const override { return nullptr; }
    ImagePtr inputVideo(Render::RenderContext&) override
    {
        return makeHalfBuffer(side, side, std::vector<Pixel>(side * side, red));
    }
    static constexpr uint32_t side = 4;
    static constexpr Pixel red = {1, 0, 0, 1};
};

const Pixel backdrop = {0.25f, 0.5f, 0.75f, 1};

std::filesystem::path testFolder()
{
    wchar_t path[MAX_PATH];
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).parent_path();
}

// Frames drawn through the standard output with script filters in the object's chain, on the
// real Lua libraries, checked against where the placement the script set puts the picture.
class ScriptEffectRenderTest : public Direct3DTest {
protected:
    ScriptEffectRenderTest()
    {
        std::filesystem::copy_file(testFolder() / L"lua.dll", install_.install() / L"lua.dll");
        std::filesystem::copy_file(testFolder() / L"luaJIT.dll", install_.install() / L"luaJIT.dll");
        Effect::ScriptEffect::setRunner(&Plugin::runEffectScript);
        object_ = scene_.addObject(0, 0, 99);
        object_->effects.push_back(std::make_shared<RedInput>());
        object_->effects.push_back(std::make_shared<Effect::VideoOutput>());
        scene_.updateLayerObjects();
    }
    ~ScriptEffectRenderTest() override { Effect::ScriptEffect::setRunner(nullptr); }

    std::shared_ptr<Effect::ScriptFilter> animation(const std::string& text)
    {
        auto prototype = std::make_shared<Effect::ScriptFilter>(L"test");
        prototype->createCommonResource();
        prototype->setScriptSource({L"animation", text}, {}, nullptr, nullptr);
        prototypes_.push_back(prototype);
        auto instance = std::static_pointer_cast<Effect::ScriptFilter>(prototype->createInstance());
        instance->shareResource(*prototype);
        return instance;
    }

    // Runs the object's input, filters and output at the frame as the object worker does.
    std::vector<Pixel> render(int frame)
    {
        Render::RenderContext context;
        context.scene = &scene_;
        context.object = object_;
        context.frame = frame;
        context.time = frame;
        Render::ObjectSection::set(context.section, *object_, frame, frame);
        context.view.target = &target_;
        context.createObjectChain(EffectBase::MediaVideo);
        target_.createTexture2D(width, height);
        service().context->clearRenderTarget(target_.createRenderTargetView(), backdrop.data());
        {
            const auto lock = service().context->lock();
            auto image = context.filterVideoAfter(object_->effects[0]->inputVideo(context), nullptr);
            if (image) {
                context.outputVideo(std::move(image));
            }
        }
        return readHalfPixels(service(), target_.createRenderTargetView());
    }

    // The red square centred at the frame's centre moved by (dx, dy), zoomed and faded, over the
    // backdrop; pixels within a quarter pixel of its edge are skipped.
    void expectSquare(const std::vector<Pixel>& drawn, double dx, double dy, double zoom, float alpha,
                      const std::string& what)
    {
        const double half = RedInput::side * zoom / 2;
        int covered = 0;
        for (uint32_t py = 0; py < height; ++py) {
            for (uint32_t px = 0; px < width; ++px) {
                const double x = px + 0.5 - width / 2.0 - dx;
                const double y = py + 0.5 - height / 2.0 - dy;
                if (std::fabs(std::fabs(x) - half) < 0.75 || std::fabs(std::fabs(y) - half) < 0.75) {
                    continue;
                }
                Pixel expected = backdrop;
                if (std::fabs(x) < half && std::fabs(y) < half) {
                    for (size_t k = 0; k < 4; ++k) {
                        expected[k] = RedInput::red[k] * alpha + backdrop[k] * (1 - alpha);
                    }
                    ++covered;
                }
                const Pixel& got = drawn[py * width + px];
                for (size_t k = 0; k < 4; ++k) {
                    ASSERT_NEAR(got[k], expected[k], 0.004) << what << " at " << px << "," << py << " channel " << k;
                }
            }
        }
        EXPECT_GT(covered, 0) << what;
    }

    static constexpr uint32_t width = 32;
    static constexpr uint32_t height = 24;
    TempInstall install_;
    System::SingletonHolder<Plugin::ScriptService> scripts_;
    Edit::Scene scene_{1, 0};
    std::shared_ptr<Edit::Object> object_;
    std::vector<std::shared_ptr<Effect::ScriptFilter>> prototypes_;
    Media::RenderBuffer target_;
};

TEST_F(ScriptEffectRenderTest, AnAnimationScriptMovesAndFadesItsObject)
{
    object_->effects.push_back(animation("obj.ox = obj.ox + 6 obj.oy = obj.oy - 4 obj.alpha = 1 - obj.frame / 10"));
    expectSquare(render(0), 6, -4, 1, 1.0f, "frame 0");
    expectSquare(render(5), 6, -4, 1, 0.5f, "frame 5");
    expectSquare(render(10), 6, -4, 1, 0.0f, "frame 10");
}

TEST_F(ScriptEffectRenderTest, ScriptControlZoomsTheObjectAndAnErrorSparesLaterFrames)
{
    auto edit = std::make_shared<Effect::ScriptEdit>();
    edit->script.text = L"if obj.frame == 1 then error('not this frame') end obj.zoom = obj.zoom * 2";
    object_->effects.push_back(edit);
    Support::LogCapture log;
    expectSquare(render(0), 0, 0, 2, 1.0f, "frame 0");
    // The failing frame draws nothing of the object.
    expectSquare(render(1), 0, 0, 2, 0.0f, "frame 1");
    expectSquare(render(2), 0, 0, 2, 1.0f, "frame 2");
    EXPECT_EQ(log.of("WARN").size(), 1u);
}

TEST_F(ScriptEffectRenderTest, AMovementScriptMovesAParameter)
{
    Effect::ScriptMovement::setRunner(&Plugin::runMovementScript);
    Effect::ScriptMovement movement(L"steps", "return obj.getpoint(0) + obj.getpoint('time') * 30", L"lua");
    movement.makeScriptParams(nullptr);
    auto& output = static_cast<Effect::VideoOutput&>(*object_->effects[1]);
    Effect::EffectItemNumber* x = nullptr;
    for (Effect::EffectItem* item : output.items) {
        if (item->name == L"X") {
            x = dynamic_cast<Effect::EffectItemNumber*>(item);
        }
    }
    ASSERT_NE(x, nullptr);
    x->values = {-5 * x->scale, 0};
    x->movement = &movement;
    expectSquare(render(0), -5, 0, 1, 1.0f, "frame 0");
    expectSquare(render(8), 3, 0, 1, 1.0f, "frame 8");
    x->movement = nullptr;
    Effect::ScriptMovement::setRunner(nullptr);
}

TEST_F(ScriptEffectRenderTest, AnEmptyScriptControlLeavesTheObjectAsItWas)
{
    object_->effects.push_back(std::make_shared<Effect::ScriptEdit>());
    expectSquare(render(0), 0, 0, 1, 1.0f, "empty script");
}

} // namespace
