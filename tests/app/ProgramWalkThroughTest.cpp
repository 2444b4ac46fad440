// A new user's first session, driven through the running program as that user would: a new
// project, a figure and a Japanese text from the timeline's menu, an AVI made by ffmpeg dropped
// in, a value changed in the setting window and a drag in the preview, an export to AVI read back
// by ffmpeg, save, quit with the question answered Cancel then OK, and the project opened again.
// Screenshots are kept in %TEMP%\sorvel-window-shots.

#include "../window/ClientPicture.h"
#include "HostTools.h"
#include "ProgramDriver.h"
#include "component/EditComponent.h"
#include "component/EditLayerObjectControl.h"
#include "component/EffectItemNumberControl.h"
#include "component/EffectSetting.h"
#include "component/PreviewEditComponent.h"
#include "component/SettingComponent.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemNumber.h"
#include "effect/TextInput.h"
#include "plugin/OutputService.h"
#include "support/MessageBoxRecorder.h"
#include "window/BaseMenu.h"
#include "window/DropTarget.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using ProgramTest::mainWindow;
using ProgramTest::UiCalls;
using ProgramTest::waitFor;
using Support::MessageBoxRecorder;
using WindowTest::RealInput;

const std::wstring japanese = L"日本語のテキスト";

Edit::EditService& edit()
{
    return *System::Singleton<Edit::EditService>::instance;
}

Window::WindowService& window()
{
    return *System::Singleton<Window::WindowService>::instance;
}

POINT screen(POINT client)
{
    ::ClientToScreen(mainWindow(), &client);
    return client;
}

void keepShot(const UiCalls& ui, const wchar_t* name)
{
    ui.run([name] {
        RECT client{};
        ::GetClientRect(mainWindow(), &client);
        const WindowTest::ClientPicture shot(mainWindow(), client.right, client.bottom);
        WindowTest::saveShot(shot, name);
    });
}

// The screen point in the middle of the frame's cell on the layer's row of the timeline.
POINT timelineCell(int frame, int layer)
{
    auto& timeline = *System::Singleton<Component::EditComponent>::instance;
    const Component::EditLayerObjectControl& area = *timeline.objectArea;
    const int x = static_cast<int>((timeline.px(frame) + timeline.px(frame + 1)) / 2);
    POINT point{area.rect.x + x,
                area.rect.y + (layer - timeline.view().displayLayer) * timeline.layerHeight + timeline.layerHeight / 2};
    ::ClientToScreen(area.hwnd, &point);
    return point;
}

const Edit::Object* firstObject(int layer)
{
    const auto& objects = edit().getCurrentScene()->getLayer(layer).objects;
    return objects.empty() ? nullptr : objects.front().get();
}

Effect::EffectItemNumber& number(const Edit::Object& object, const wchar_t* name)
{
    for (const auto& effect : object.effects) {
        for (Effect::EffectItem* entry : effect->items) {
            if (entry->name == std::wstring(name)) {
                return dynamic_cast<Effect::EffectItemNumber&>(*entry);
            }
        }
    }
    throw std::runtime_error("no item");
}

Component::EffectItemNumberControl* shownNumber(const wchar_t* name)
{
    for (const auto& panel : System::Singleton<Component::SettingComponent>::instance->getPanels()) {
        for (const auto& control : panel->items) {
            const Effect::EffectItem* item = control->getItem();
            if (item != nullptr && item->name == std::wstring(name)) {
                return dynamic_cast<Component::EffectItemNumberControl*>(control.get());
            }
        }
    }
    return nullptr;
}

// A right click on the timeline cell choosing the object of the add menu.
void addFromTimelineMenu(const UiCalls& ui, int layer, const wchar_t* kind)
{
    const POINT cell = ui.get<POINT>([layer] { return timelineCell(0, layer); });
    Window::PopupMenu::setChooser([kind](HMENU menu) {
        const HMENU add = ::GetSubMenu(menu, 0);
        return add != nullptr ? WindowTest::findCommand(add, kind) : 0;
    });
    RealInput::clickAt(cell, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
    waitFor([&ui, layer] { return ui.get<bool>([layer] { return firstObject(layer) != nullptr; }); }, 5000);
    Window::PopupMenu::setChooser({});
}

// The file dropped on the timeline cell through the window's drop messages.
bool dropOnTimeline(const UiCalls& ui, int layer, const fs::path& file)
{
    const POINT cell = ui.get<POINT>([layer] { return timelineCell(0, layer); });
    const HWND area =
        ui.get<HWND>([] { return System::Singleton<Component::EditComponent>::instance->objectArea->hwnd; });
    Window::DropInfo info;
    info.files = {file.wstring()};
    info.point = cell;
    ::SendMessageW(area, Window::DropTarget::dragOverMessage, 0, reinterpret_cast<LPARAM>(&info));
    info.accepted = false;
    ::SendMessageW(area, Window::DropTarget::dropMessage, 0, reinterpret_cast<LPARAM>(&info));
    ::SendMessageW(area, Window::DropTarget::dragEndMessage, 0, 0);
    return info.accepted;
}

// Presses on the point, moves by (dx, dy) in four steps and releases.
void drag(POINT from, int dx, int dy)
{
    RealInput::moveTo(from);
    RealInput::moveTo({from.x + 1, from.y});
    RealInput::moveTo(from);
    RealInput::button(MOUSEEVENTF_LEFTDOWN);
    for (int step = 1; step <= 4; ++step) {
        RealInput::moveTo({from.x + dx * step / 4, from.y + dy * step / 4});
    }
    RealInput::button(MOUSEEVENTF_LEFTUP);
}

struct PreviewMapping {
    POINT origin;
    double scale;
};

// Where frame pixels lie in the main window's client area, as the preview fits the frame.
PreviewMapping previewMapping()
{
    auto& preview = *System::Singleton<Component::PreviewEditComponent>::instance;
    const Component::PreviewControl::ImageRect image = preview.picture.updateImageRect();
    const double scale = (image.right - image.left) / edit().getCurrentScene()->videoWidth;
    return {{preview.picture.video.rect.x + static_cast<LONG>(image.left),
             preview.picture.video.rect.y + static_cast<LONG>(image.top)},
            scale};
}

std::array<int, 3> rgbOf(uint32_t pixel)
{
    return {int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF)};
}

bool closeTo(const std::array<int, 3>& a, const std::array<int, 3>& b, int tolerance)
{
    for (int k = 0; k < 3; ++k) {
        if (std::abs(a[k] - b[k]) > tolerance) {
            return false;
        }
    }
    return true;
}

std::string text(const std::array<int, 3>& rgb)
{
    return std::to_string(rgb[0]) + "," + std::to_string(rgb[1]) + "," + std::to_string(rgb[2]);
}

// What the reopened project must show again.
struct Saved {
    size_t objects = 0;
    double figureX = 0;
    double figureY = 0;
    std::wstring text;
    std::wstring movie;
};

Saved readBack()
{
    Saved saved;
    for (int layer = 0; layer < 3; ++layer) {
        saved.objects += edit().getCurrentScene()->getLayer(layer).objects.size();
    }
    if (const Edit::Object* figure = firstObject(0)) {
        saved.figureX = number(*figure, L"X").getKeyValue(0);
        saved.figureY = number(*figure, L"Y").getKeyValue(0);
    }
    if (const Edit::Object* words = firstObject(1)) {
        if (const auto* input = dynamic_cast<const Effect::TextInput*>(words->effects.front().get())) {
            saved.text = input->text.text;
        }
    }
    if (const Edit::Object* movie = firstObject(2)) {
        for (const Effect::EffectItem* item : movie->effects.front()->items) {
            if (item->getFilePath() != nullptr) {
                saved.movie = item->getFilePath();
            }
        }
    }
    return saved;
}

TEST(RealInputProgramWalkThrough, ANewUsersFirstSessionEndsWithEverythingBackAfterReopening)
{
    if (!HostTools::hasTool("ffmpeg")) {
        GTEST_SKIP() << "ffmpeg not installed";
    }
    TempInstall install;
    const fs::path movie = install.data() / L"clip.avi";
    ASSERT_EQ(HostTools::run("ffmpeg", "-v error -y -f lavfi -i color=c=red:s=64x48:r=10:d=1,"
                                       "drawbox=x=0:y=0:w=24:h=16:c=blue:t=fill,"
                                       "drawbox=x=40:y=32:w=24:h=16:c=green:t=fill -c:v rawvideo -pix_fmt bgr24 "
                                       "-flipped_raw_rgb 1 " +
                                           HostTools::hostPath(movie)),
              0);
    const fs::path exported = install.data() / L"walk.avi";
    const fs::path project = install.data() / L"walk.svp2";
    MessageBoxRecorder::instance().takeBoxes();

    Saved saved;
    bool newProject = false;
    bool shownFollows = false;
    bool exportEnded = false;
    int frameWidth = 0;
    int frameHeight = 0;
    // Frame points and what the preview showed there.
    std::vector<std::pair<POINT, std::array<int, 3>>> previewed;
    size_t questions = 0;
    bool keptOpenByCancel = false;
    bool closedByOk = false;
    ProgramTest::runDriven(install, {}, [&](const UiCalls& ui) {
        const HWND main = mainWindow();
        // A new project of the scene dialog's size.
        RealInput::pressKeys({VK_CONTROL}, 'N');
        const HWND sceneDialog = ProgramTest::waitForDialog(main);
        ASSERT_NE(sceneDialog, nullptr) << "the new project's scene dialog";
        ProgramTest::pressOk(sceneDialog);
        newProject = waitFor([main] { return ProgramTest::openDialogs(main).empty(); });
        ui.get<bool>([] { return true; });

        // A figure, a text and the movie on layers 1 to 3.
        addFromTimelineMenu(ui, 0, L"図形");
        addFromTimelineMenu(ui, 1, Effect::TextInput::effectName);
        ui.run([] {
            auto& input = dynamic_cast<Effect::TextInput&>(*firstObject(1)->effects.front());
            Edit::UpdateSection section = edit().createUpdateSection();
            section.contentChanged = true;
            input.text.text = japanese;
        });
        ASSERT_TRUE(dropOnTimeline(ui, 2, movie)) << "the AVI dropped on the third layer";
        ASSERT_TRUE(ui.get<bool>([] { return firstObject(0) && firstObject(1) && firstObject(2); }));
        keepShot(ui, L"walk-objects-added.png");

        // The figure's Y slider dragged in the setting window.
        ui.run([] { edit().setFocusObject(edit().getCurrentScene()->getLayer(0).objects.front()); });
        const POINT slider = ui.get<POINT>([] {
            const Window::Rect& rect = shownNumber(L"Y")->startSlider.rect;
            return screen({rect.x + rect.width / 2, rect.y + rect.height / 2});
        });
        drag(slider, 30, 0);
        const double yAfterSlider = ui.get<double>([] { return number(*firstObject(0), L"Y").getKeyValue(0); });
        EXPECT_NE(yAfterSlider, 0.0) << "the slider changed the value";

        // The figure dragged in the preview; the setting window follows.
        const POINT centre = ui.get<POINT>([] {
            const PreviewMapping mapping = previewMapping();
            const Edit::Scene& scene = *edit().getCurrentScene();
            const Edit::Object& figure = *firstObject(0);
            const double x = scene.videoWidth / 2.0 + number(figure, L"X").getKeyValue(0);
            const double y = scene.videoHeight / 2.0 + number(figure, L"Y").getKeyValue(0);
            return screen({mapping.origin.x + static_cast<LONG>(x * mapping.scale),
                           mapping.origin.y + static_cast<LONG>(y * mapping.scale)});
        });
        drag(centre, 60, 20);
        shownFollows = ui.get<bool>([] {
            const Edit::Object& figure = *firstObject(0);
            // The slider shows the value at its own step.
            return std::abs(shownNumber(L"X")->startSlider.getValue() - number(figure, L"X").getKeyValue(0)) < 1.0 &&
                   std::abs(shownNumber(L"Y")->startSlider.getValue() - number(figure, L"Y").getKeyValue(0)) < 1.0 &&
                   std::abs(number(figure, L"X").getKeyValue(0)) >= 2.0;
        });
        ui.run([] { edit().setFocusObject(nullptr); });
        RealInput::moveTo({0, 0});
        RealInput::pump(0);
        // The preview after its render: the movie's blue and green corners and the figure's centre.
        waitFor([&ui] { return ui.get<bool>([] { return true; }); });
        ui.run([&] {
            const Edit::Scene& scene = *edit().getCurrentScene();
            frameWidth = scene.videoWidth;
            frameHeight = scene.videoHeight;
            const Edit::Object& figure = *firstObject(0);
            const POINT points[] = {
                {frameWidth / 2 - 32 + 12, frameHeight / 2 - 24 + 8},
                {frameWidth / 2 + 32 - 12, frameHeight / 2 + 24 - 8},
                {frameWidth / 2 + static_cast<LONG>(number(figure, L"X").getKeyValue(0)),
                 frameHeight / 2 + static_cast<LONG>(number(figure, L"Y").getKeyValue(0))},
            };
            RECT client{};
            ::GetClientRect(mainWindow(), &client);
            const WindowTest::ClientPicture shot(mainWindow(), client.right, client.bottom);
            WindowTest::saveShot(shot, L"walk-after-preview-drag.png");
            const PreviewMapping mapping = previewMapping();
            for (const POINT& point : points) {
                const int x = mapping.origin.x + static_cast<int>((point.x + 0.5) * mapping.scale);
                const int y = mapping.origin.y + static_cast<int>((point.y + 0.5) * mapping.scale);
                previewed.push_back({point, rgbOf(shot.at(x, y))});
            }
        });

        // Export to AVI from the File menu, of the first three frames as a selected range: the
        // first writer's save dialog with a typed name.
        ui.run([] {
            Edit::UpdateSection section = edit().createUpdateSection();
            section.getScene().editState.rangeStart = 0;
            section.getScene().editState.rangeEnd = 2;
            section.timelineChanged = true;
        });
        const HMENU file = window().fileMenu.getHandle();
        const int output = ProgramTest::itemPosition(file, L"ファイル出力");
        RealInput::clickAt(ProgramTest::barItemPoint(main, 0));
        ASSERT_TRUE(WindowTest::MenuPopups::waitForMenu(file));
        RECT item{};
        ::GetMenuItemRect(nullptr, file, static_cast<UINT>(output), &item);
        RealInput::clickAt(WindowTest::centreOf(item));
        const HMENU writers = ::GetSubMenu(file, output);
        ASSERT_TRUE(WindowTest::MenuPopups::waitForMenu(writers));
        ::GetMenuItemRect(nullptr, writers, 0, &item);
        RealInput::clickAt(WindowTest::centreOf(item));
        const HWND saveDialog = ProgramTest::waitForDialog(main);
        ASSERT_NE(saveDialog, nullptr) << "the export's save dialog";
        ASSERT_NE(ProgramTest::fileNameField(saveDialog), nullptr);
        ::SendMessageW(ProgramTest::fileNameField(saveDialog), WM_SETTEXT, 0,
                       reinterpret_cast<LPARAM>(exported.wstring().c_str()));
        ProgramTest::pressOk(saveDialog);
        exportEnded = waitFor(
            [&ui] {
                return ui.get<bool>([] {
                    return !System::Singleton<Plugin::OutputService>::instance->isOutputting();
                }) && ProgramTest::openDialogs(mainWindow()).empty();
            },
            120000);
        keepShot(ui, L"walk-after-export.png");

        // Saved with Ctrl+S, which asks for a name: typed without the extension.
        RealInput::bringToFront(main);
        RealInput::pressKeys({VK_CONTROL}, 'S');
        const HWND projectDialog = ProgramTest::waitForDialog(main);
        ASSERT_NE(projectDialog, nullptr) << "the project's save dialog";
        ::SendMessageW(ProgramTest::fileNameField(projectDialog), WM_SETTEXT, 0,
                       reinterpret_cast<LPARAM>((install.data() / L"walk").wstring().c_str()));
        ProgramTest::pressOk(projectDialog);
        waitFor([main] { return ProgramTest::openDialogs(main).empty(); });
        saved = ui.get<Saved>(readBack);

        // One more change, then the exit item: Cancel keeps the program, OK ends it.
        ui.run([] { edit().setFocusObject(edit().getCurrentScene()->getLayer(0).objects.front()); });
        const POINT moved = ui.get<POINT>([] {
            const PreviewMapping mapping = previewMapping();
            const Edit::Scene& scene = *edit().getCurrentScene();
            const Edit::Object& figure = *firstObject(0);
            const double x = scene.videoWidth / 2.0 + number(figure, L"X").getKeyValue(0);
            const double y = scene.videoHeight / 2.0 + number(figure, L"Y").getKeyValue(0);
            return screen({mapping.origin.x + static_cast<LONG>(x * mapping.scale),
                           mapping.origin.y + static_cast<LONG>(y * mapping.scale)});
        });
        drag(moved, -30, 0);
        MessageBoxRecorder::instance().takeBoxes();
        MessageBoxRecorder::instance().queueAnswer(IDCANCEL);
        ASSERT_TRUE(ProgramTest::clickMenuItem(main, 0, file, L"終了"));
        const auto asked = [&questions] {
            for (const auto& box : MessageBoxRecorder::instance().takeBoxes()) {
                questions += box.text == L"現在の編集データは破棄されますがよろしいですか？" ? 1 : 0;
            }
            return questions;
        };
        waitFor([&] { return asked() == 1; });
        ui.run([] {});
        keptOpenByCancel = ::IsWindow(main) != FALSE;
        keepShot(ui, L"walk-quit-cancelled.png");
        MessageBoxRecorder::instance().queueAnswer(IDOK);
        RealInput::bringToFront(main);
        ASSERT_TRUE(ProgramTest::clickMenuItem(main, 0, file, L"終了"));
        closedByOk = waitFor([main] { return !::IsWindow(main); });
        asked();
    });
    EXPECT_TRUE(newProject);
    EXPECT_TRUE(shownFollows) << "the setting window shows the dragged values";
    EXPECT_TRUE(exportEnded);
    EXPECT_EQ(questions, 2u);
    EXPECT_TRUE(keptOpenByCancel);
    EXPECT_TRUE(closedByOk);
    EXPECT_TRUE(fs::exists(project)) << "saved with the project extension";

    // ffmpeg reads the export: the frame upright and as the preview showed it at each point.
    const std::vector<uint8_t> frame = HostTools::firstFrameRgb(exported, install.data() / L"frame.rgb");
    ASSERT_EQ(frame.size(), size_t(frameWidth) * frameHeight * 3);
    for (const auto& [point, shown] : previewed) {
        const uint8_t* rgb = frame.data() + (size_t(point.y) * frameWidth + point.x) * 3;
        const std::array<int, 3> decoded{rgb[0], rgb[1], rgb[2]};
        EXPECT_TRUE(closeTo(decoded, shown, 24))
            << point.x << "," << point.y << ": export " << text(decoded) << ", preview " << text(shown);
    }
    ASSERT_EQ(previewed.size(), 3u);
    EXPECT_TRUE(closeTo(previewed[0].second, {0, 0, 255}, 40)) << "blue at the movie's top left";
    EXPECT_TRUE(closeTo(previewed[1].second, {0, 128, 0}, 40)) << "green at its bottom right";

    // Opened again from the recent list: no error, everything back.
    MessageBoxRecorder::instance().takeBoxes();
    Saved reopened;
    ProgramTest::runDriven(install, {}, [&](const UiCalls& ui) {
        const HWND main = mainWindow();
        const HMENU file = window().fileMenu.getHandle();
        const int position = ProgramTest::itemPosition(file, L"最近使ったプロジェクト");
        RealInput::clickAt(ProgramTest::barItemPoint(main, 0));
        ASSERT_TRUE(WindowTest::MenuPopups::waitForMenu(file));
        RECT item{};
        ::GetMenuItemRect(nullptr, file, static_cast<UINT>(position), &item);
        RealInput::clickAt(WindowTest::centreOf(item));
        ASSERT_TRUE(WindowTest::MenuPopups::waitForMenu(::GetSubMenu(file, position)));
        RealInput::pressKeys({}, '1');
        waitFor([&ui] { return ui.get<bool>([] { return firstObject(0) != nullptr; }); });
        reopened = ui.get<Saved>(readBack);
        keepShot(ui, L"walk-reopened.png");
    });
    for (const auto& box : MessageBoxRecorder::instance().takeBoxes()) {
        ADD_FAILURE() << "box on reopening: " << fs::path(box.text).string();
    }
    EXPECT_EQ(reopened.objects, saved.objects);
    EXPECT_EQ(saved.objects, 3u);
    EXPECT_EQ(reopened.figureX, saved.figureX);
    EXPECT_EQ(reopened.figureY, saved.figureY);
    EXPECT_EQ(reopened.text, japanese);
    EXPECT_EQ(reopened.movie, movie.wstring());
}

} // namespace
