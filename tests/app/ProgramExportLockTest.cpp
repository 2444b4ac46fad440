// While the running program exports, its windows are locked: real key presses reach only the
// abort question, which is asked once; Cancel goes on, OK stops after the frame being written.

#include "app/Application.h"
#include "media/Direct3DService.h"

#include "../support/TempInstall.h"
#include "ProgramTestSupport.h"
#include "dialog/RealKeys.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "gpu/Context.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "plugin/output/OutputService.h"
#include "render/context/RenderContext.h"
#include "support/MessageBoxRecorder.h"
#include "support/OutputUiScript.h"
#include "system/Singleton.h"
#include "window/WindowService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>

namespace {

namespace fs = std::filesystem;

// Shared by the render thread and the UI thread: the render thread sets gateReached when it
// reaches the gate frame, and it then spins until the test sets gateOpen.
std::atomic<bool> gateReached{false};
std::atomic<bool> gateOpen{false};
// The export is held on frame 3 while the questions are asked, so OK stops it after that frame:
// shot03.png is expected to exist and shot04.png not.
constexpr int gateFrame = 3;

// A full picture that holds the render thread at the gate frame until the test opens it.
class GateFill : public Effect::EffectBase {
public:
    // Draws every frame as a 16×16 picture of one colour, in the target's format. At the gate
    // frame it polls gateOpen every 5 ms, which holds the export there.
    GateFill() : EffectBase(L"test-gate", KindInput, MediaVideo) {}
    std::shared_ptr<EffectBase> createInstance() const override { return nullptr; }
    ImagePtr inputVideo(Render::RenderContext& context) override
    {
        if (context.frame == gateFrame) {
            gateReached = true;
            while (!gateOpen) {
                ::Sleep(5);
            }
        }
        auto image = std::make_unique<::Media::ResourceBuffer>(16u, 16u, context.view.target->getFormat());
        const float color[4] = {0.2f, 0.4f, 0.6f, 1.0f};
        image->clear(color);
        return image;
    }
};

class CopyOutput : public Effect::EffectBase {
public:
    CopyOutput() : EffectBase(L"test-copy", KindOutput, MediaVideo) {}
    std::shared_ptr<EffectBase> createInstance() const override { return nullptr; }
    // Writes the input picture into the target. The copied box is clipped to the smaller width and
    // height of the two, so a 16×16 picture fills a 16×16 target exactly.
    void outputVideo(Render::RenderContext&, ::Media::RenderBuffer* target, ImagePtr image) override
    {
        const Gpu::Box box{0, 0, std::min(image->width, target->width), std::min(image->height, target->height)};
        System::Singleton<::Media::Direct3DService>::get().context->copyRegion(target->createRenderTargetView(), 0, 0,
                                                                               *image->getTexture(), box);
    }
};

using ProgramTest::exeFolder;

using ProgramTest::pumpUntil;

// Keeps handling messages for the given time, with no condition to end sooner. It gives a key
// press time to raise a question if it would.
void pumpFor(int milliseconds)
{
    const ULONGLONG end = ::GetTickCount64() + ULONGLONG(milliseconds);
    pumpUntil([end] { return ::GetTickCount64() >= end; });
}

TEST(RealInputProgramExportLock, EscAsksOnceCancelGoesOnOkStopsAfterTheFrame)
{
    TempInstall install;
    for (const wchar_t* name : {L"system.conf", L"style.conf", L"effect.conf"}) {
        fs::copy_file(exeFolder() / name, install.install() / name);
    }
    // These flags live at namespace scope and keep their values from any earlier run in the
    // process, so they are reset before the program starts.
    gateReached = false;
    gateOpen = false;
    auto& boxes = Support::MessageBoxRecorder::instance();
    boxes.takeBoxes();
    const fs::path target = install.data() / L"shot.png";
    std::vector<Support::RecordedBox> asked;
    // Each flag starts at the value its check rejects, so a run that never reaches its read fails
    // the test.
    bool abortedAfterCancel = true;
    bool abortedAfterOk = false;
    bool runningAtGate = false;

    App::Lifecycle lifecycle = App::programLifecycle();
    lifecycle.start = [&](App::ServiceList& services) {
        App::startServices(services);
        Edit::Scene& scene = *System::Singleton<Edit::EditService>::get().getCurrentScene();
        scene.videoWidth = 16;
        scene.videoHeight = 16;
        auto object = scene.addObject(0, 0, 19);
        // The object's effects are replaced, so each exported frame is drawn by GateFill and
        // written by CopyOutput.
        object->effects = {std::make_shared<GateFill>(), std::make_shared<CopyOutput>()};
        scene.updateLayerObjects();

        auto& output = System::Singleton<Plugin::OutputService>::get();
        // The seam names the target and reports success, so no file dialog shows. The numbered
        // files checked at the end are derived from this name.
        Support::scriptOutputUi(output).showSaveFileDialog =
            [&](std::wstring& chosen, const std::wstring&, const std::wstring&, Plugin::OutputPlugin*, bool, DWORD) {
                chosen = target.wstring();
                return true;
            };
        const HWND main = System::Singleton<Window::WindowService>::get().getMainWindow();
        ::SetForegroundWindow(main);
        ::SetFocus(main);
        output.outputFile(3);
        // The UI thread handles its own messages here until the render thread holds at the gate,
        // so the keys below arrive while the export is running.
        ASSERT_TRUE(pumpUntil([] { return gateReached.load(); }));
        // The windows stay enabled: the lock filters their input (the questions below come from it).
        runningAtGate = ::IsWindowEnabled(main) != FALSE && output.isOutputting();

        // The answer is queued before the key, so the recorder answers the abort question with
        // Cancel. Each pump then collects the questions as they are recorded.
        boxes.queueAnswer(IDCANCEL);
        DialogTest::pressKey(VK_ESCAPE);
        pumpUntil([&] {
            auto taken = boxes.takeBoxes();
            asked.insert(asked.end(), taken.begin(), taken.end());
            return !asked.empty();
        });
        abortedAfterCancel = output.getCurrentOutput()->isAborted();

        // A real box gives the focus back to its owner when it closes; the recorder shows none.
        ::SetFocus(main);
        boxes.queueAnswer(IDOK);
        DialogTest::pressKey(VK_ESCAPE);
        pumpUntil([&] {
            auto taken = boxes.takeBoxes();
            asked.insert(asked.end(), taken.begin(), taken.end());
            return asked.size() >= 2;
        });
        abortedAfterOk = output.getCurrentOutput()->isAborted();

        // Swallowed without a question.
        ::SetFocus(main);
        // The abort has already been asked and answered with OK. A fourth question would make the
        // count below 3.
        DialogTest::pressKey(VK_ESCAPE);
        pumpFor(300);
        auto taken = boxes.takeBoxes();
        asked.insert(asked.end(), taken.begin(), taken.end());

        // Opening the gate lets frame 3 finish and the export stop. Closing the main window then
        // ends the message loop.
        gateOpen = true;
        EXPECT_TRUE(pumpUntil([&] { return !output.isOutputting(); }));
        ::PostMessageW(main, WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(App::runApplication(lifecycle), 0);
    // Opened again in case start returned early, so the render thread is not left spinning at the
    // gate.
    gateOpen = true;
    EXPECT_TRUE(runningAtGate);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].text, L"ファイル出力を中断しますか？");
    EXPECT_EQ(asked[0].type, UINT(MB_ICONWARNING | MB_OKCANCEL));
    EXPECT_FALSE(abortedAfterCancel);
    EXPECT_TRUE(abortedAfterOk);
    EXPECT_TRUE(fs::exists(install.data() / L"shot03.png"));
    EXPECT_FALSE(fs::exists(install.data() / L"shot04.png"));
}

} // namespace
