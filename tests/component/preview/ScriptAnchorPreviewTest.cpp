/*
 * Runs the whole program with the real Lua libraries and a script filter whose source declares a
 * list of two points and asks for anchors on them. The test waits until the preview publishes that
 * filter's handles and path line, then drags the right handle with real mouse input. It checks
 * that the item's text now holds the moved point and that a single undo restores the original
 * text.
 */
#include "PreviewProgram.h"

#include "anchor/AnchorItem.h"
#include "effect/item/EffectItemText.h"
#include "effect/script/ScriptEffectDropFile.h"
#include "support/LogCapture.h"
#include "support/LuaLibraries.h"
#include "system/FileName.h"
#include "undo/UndoService.h"

namespace ComponentTest {
namespace {

using WindowTest::RealInput;

// The whole program with the real Lua libraries: a script filter publishes handles for the
// points of its list item.
class RealInputScriptAnchorTest : public PreviewProgram {
protected:
    // The libraries are copied before any script filter is built, so the script can load them when
    // it first runs.
    RealInputScriptAnchorTest() { Support::copyLuaLibraries(System::FileName::makeExpandedPath(L"%AppInstall%")); }

    // The source is set on a prototype, and the returned instance shares the prototype's common
    // resource. The prototype is kept in prototypes_ so it lives as long as the test.
    std::shared_ptr<Effect::ScriptFilter> scriptFilter(const std::string& text)
    {
        auto prototype = std::make_shared<Effect::ScriptFilter>(L"handles");
        prototype->createCommonResource();
        prototype->setScriptSource({L"handles", text}, {}, nullptr, nullptr);
        auto instance = std::static_pointer_cast<Effect::ScriptFilter>(prototype->createInstance());
        instance->shareResource(*prototype);
        prototypes_.push_back(prototype);
        return instance;
    }

    // Layers and content are flagged changed inside one update section, and the object is focused
    // only after that section closes.
    std::shared_ptr<Edit::Object> addScriptedObject(const std::shared_ptr<Effect::ScriptFilter>& script)
    {
        std::shared_ptr<Edit::Object> object;
        {
            Edit::UpdateSection scope = edit().createUpdateSection();
            scope.layersChanged = true;
            scope.contentChanged = true;
            object = scope.getScene().addObject(0, 0, 99);
            // Input, output, then the filters.
            object->effects = {std::make_shared<FillInput>(std::array<float, 4>{0.0f, 0.0f, 1.0f, 1.0f}, 800, 400),
                               System::Singleton<Effect::EffectService>::get().createEffect(L"標準描画"), script};
        }
        edit().getFocus().setFocusObject(object);
        return object;
    }

    // RealInput moves the real cursor, so the main window's client coordinates are turned into
    // screen coordinates.
    static POINT screen(POINT client)
    {
        ::ClientToScreen(mainWindow(), &client);
        return client;
    }

    std::vector<std::shared_ptr<Effect::ScriptFilter>> prototypes_;
};

TEST_F(RealInputScriptAnchorTest, ScriptHandlesShowInThePreviewAndADragWritesThePointsBack)
{
    run([&] {
        RealInput::bringToFront(mainWindow());
        Support::LogCapture log;
        FrameCounter counter;
        // The default list -300,0,300,0 gives two points, (-300,0) and (300,0), and setanchor asks
        // for 2 handles joined by a line.
        auto script = scriptFilter("--value@pos:Points,{-300,0,300,0}\nobj.setanchor('pos', 2, 'line')");
        addScriptedObject(script);
        ASSERT_TRUE(waitForFrames(counter, 1));
        Component::PreviewControl& view = preview().picture;
        int handles = 0;
        int lines = 0;
        const auto countAnchors = [&] {
            handles = 0;
            lines = 0;
            for (const Anchor::AnchorItem& anchor : view.video.anchors) {
                // Each comparison adds 0 or 1: handles counts filter-point anchors of this
                // instance, and lines counts colour-path anchors it owns.
                handles += anchor.kind == Anchor::AnchorItem::KindFilterPoint && anchor.effect == script;
                lines += anchor.kind == Anchor::AnchorItem::KindColorPath && anchor.owner == script.get();
            }
            return handles > 0;
        };
        // The frame counted may be one asked for before the object came; a loaded machine
        // renders the object's frame later.
        const ULONGLONG end = ::GetTickCount64() + 20000;
        while (!countAnchors() && ::GetTickCount64() < end) {
            RealInput::pump(20);
        }
        // The captured WARN lines are printed on failure to help explain a missing handle.
        EXPECT_EQ(handles, 2) << ::testing::PrintToString(log.of("WARN"));
        EXPECT_EQ(lines, 1);
        save(picture(), L"script-anchors.png");

        // The right handle lies 300 frame pixels right of the object's centre.
        const Component::PreviewControl::ImageRect image = view.updateImageRect();
        // Frame pixels per client pixel for a 1920-wide frame; an image 960 client pixels wide
        // gives a scale of 2, so the handle sits 150 client pixels right of the centre.
        const double scale = 1920.0 / (image.right - image.left);
        const POINT centre = imageCentre();
        const POINT handle = screen({centre.x + static_cast<LONG>(std::lround(300 / scale)), centre.y});
        RealInput::moveTo(handle);
        // Stepping off by one pixel and back makes the window see a move that ends on the handle
        // before the press.
        RealInput::moveTo({handle.x + 1, handle.y});
        RealInput::moveTo(handle);
        RealInput::button(MOUSEEVENTF_LEFTDOWN);
        // Four 10-pixel steps drag the handle 40 client pixels, which is 40 * scale frame pixels.
        for (int step = 1; step <= 4; ++step) {
            RealInput::moveTo({handle.x + 10 * step, handle.y});
        }
        RealInput::button(MOUSEEVENTF_LEFTUP);
        RealInput::pump(100);

        const std::wstring text = script->getItemMap().at("@local pos")->to<Effect::EffectItemString>().text;
        float values[4] = {};
        ASSERT_EQ(swscanf(text.c_str(), L"%f,%f,%f,%f", &values[0], &values[1], &values[2], &values[3]), 4)
            << System::wideToUtf8(text);
        EXPECT_FLOAT_EQ(values[0], -300.0f);
        EXPECT_FLOAT_EQ(values[1], 0.0f);
        // With scale 2 the new x should be 380, within 4, which is two client pixels' worth.
        EXPECT_NEAR(values[2], 300.0f + 40.0f * scale, 2.0f * scale);
        EXPECT_NEAR(values[3], 0.0f, 1.0f);

        // The drag is one undo step.
        System::Singleton<Undo::UndoService>::get().undo();
        // The exact original text coming back after one undo shows that the whole drag was
        // recorded as one step.
        EXPECT_EQ(script->getItemMap().at("@local pos")->to<Effect::EffectItemString>().text, L"-300,0,300,0");
    });
}

} // namespace
} // namespace ComponentTest
