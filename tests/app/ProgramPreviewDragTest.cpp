// Presses and drags in the running program's preview by real input: a drag started on an
// object's body follows the pointer from the press point, the focused object's handle is taken
// before the body of another object that lies over it, and a right drag moves the focused camera.

#include "ProgramSteps.h"
#include "edit/EditCommand.h"
#include "undo/UndoService.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace ProgramTest;

// The screen point of a point of the frame, in frame pixels from its centre; UI thread.
POINT framePoint(double x, double y)
{
    const RECT image = previewImage();
    const auto& scene = *edit().getCurrentScene();
    const double scale = (image.right - image.left) / static_cast<double>(scene.videoWidth);
    return screen({static_cast<LONG>(std::lround((image.left + image.right) / 2.0 + x * scale)),
                   static_cast<LONG>(std::lround((image.top + image.bottom) / 2.0 + y * scale))});
}

// Frame pixels per screen pixel of the preview; UI thread.
double frameScale()
{
    const RECT image = previewImage();
    return edit().getCurrentScene()->videoWidth / static_cast<double>(image.right - image.left);
}

// Whether the preview has an anchor of the layer's first object under the screen point; UI thread.
bool anchorOfLayerAt(POINT point, int layer)
{
    auto& video = System::Singleton<Component::PreviewEditComponent>::get().picture.video;
    ::ScreenToClient(mainWindow(), &point);
    const Anchor::AnchorItem* anchor =
        video.findAnchorAt(static_cast<float>(point.x - video.rect.x), static_cast<float>(point.y - video.rect.y));
    return anchor != nullptr && anchor->object == firstObject(layer);
}

// A figure on the layer at frame 0, at (x, y) from the frame's centre.
void addFigure(int layer, double x, double y)
{
    Edit::EditCommand::createObject(L"図形", layer, 0);
    auto& figure = *firstObject(layer);
    number(figure, L"X").setValue(x, 0);
    number(figure, L"Y").setValue(y, 0);
}

double valueOf(int layer, const wchar_t* name)
{
    return number(*firstObject(layer), name).getKeyValue(0);
}

TEST(RealInputProgramPreviewDrag, ADragOnTheBodyFollowsThePointerFromThePressPoint)
{
    TempInstall install;
    // Screen pixels the pointer moves, pressed at several places of the figure's body off its centre.
    struct Case {
        double atX;
        double atY;
        int dx;
        int dy;
    };
    const std::vector<Case> cases{{0, 30, 40, 20}, {-30, 0, -24, 36}, {25, -25, 60, -8}};
    std::vector<std::pair<double, double>> moved;
    std::vector<std::pair<double, double>> expected;
    ProgramTest::runDriven(
        install,
        [] {
            addFigure(0, 0, 0);
            edit().getFocus().setFocusObject(firstObject(0));
        },
        [&](const UiCalls& ui) {
            for (const Case& c : cases) {
                const auto start = ui.get<std::pair<double, double>>([] {
                    return std::pair{valueOf(0, L"X"), valueOf(0, L"Y")};
                });
                POINT from{};
                ASSERT_TRUE(waitFor([&] {
                    return ui.get<bool>([&] {
                        from = framePoint(start.first + c.atX, start.second + c.atY);
                        return anchorOfLayerAt(from, 0);
                    });
                })) << "the figure's body in the preview";
                drag(from, c.dx, c.dy);
                // Sent calls overtake the input still queued: the drag has ended once the capture goes.
                ASSERT_TRUE(waitFor([&] {
                    return ui.get<bool>([&] { return ::GetCapture() == nullptr && valueOf(0, L"X") != start.first; });
                }));
                ui.run([&] {
                    moved.emplace_back(valueOf(0, L"X") - start.first, valueOf(0, L"Y") - start.second);
                    expected.emplace_back(c.dx * frameScale(), c.dy * frameScale());
                });
            }
            keepShot(ui, L"preview-body-drag.png");
        });
    ASSERT_EQ(moved.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        // The values keep two decimals; the pointer's pixels are whole.
        EXPECT_NEAR(moved[i].first, expected[i].first, 0.5) << "case " << i;
        EXPECT_NEAR(moved[i].second, expected[i].second, 0.5) << "case " << i;
    }
}

TEST(RealInputProgramPreviewDrag, TheFocusedObjectsHandleWinsOverTheBodyOfAnotherObject)
{
    TempInstall install;
    // The figure on layer 0 has the focus; a second figure on layer 1, drawn over it, has its
    // centre on the first one's lower right corner, where the first one's size handle is.
    constexpr double half = 50;
    double sizeBefore = 0;
    double sizeAfter = 0;
    double otherX = 0;
    double otherY = 0;
    ProgramTest::runDriven(
        install,
        [] {
            addFigure(0, 0, 0);
            addFigure(1, half, half);
            edit().getFocus().setFocusObject(firstObject(0));
        },
        [&](const UiCalls& ui) {
            sizeBefore = ui.get<double>([] { return valueOf(0, L"サイズ"); });
            ASSERT_DOUBLE_EQ(sizeBefore, 2 * half);
            POINT corner{};
            ASSERT_TRUE(waitFor([&] {
                return ui.get<bool>([&] {
                    corner = framePoint(half, half);
                    return anchorOfLayerAt(corner, 1) || anchorOfLayerAt(corner, 0);
                });
            })) << "the figures in the preview";
            drag(corner, 20, 20);
            waitFor([&] {
                return ui.get<bool>([&] {
                    return ::GetCapture() == nullptr &&
                           (valueOf(0, L"サイズ") != sizeBefore || valueOf(1, L"X") != half);
                });
            });
            ui.run([&] {
                sizeAfter = valueOf(0, L"サイズ");
                otherX = valueOf(1, L"X");
                otherY = valueOf(1, L"Y");
            });
            keepShot(ui, L"preview-handle-drag.png");
        });
    EXPECT_GT(sizeAfter, sizeBefore) << "the focused figure grew by its handle";
    EXPECT_EQ(otherX, half) << "the figure over the handle stays";
    EXPECT_EQ(otherY, half);
}

// With the camera control focused, a right drag on the picture moves its camera: the camera's
// position changes and one undo takes it back.
TEST(RealInputProgramPreviewDrag, ARightDragMovesTheCameraOfTheFocusedCameraControl)
{
    TempInstall install;
    using Position = std::array<double, 3>;
    const auto position = [] {
        const auto& camera = *firstObject(0);
        return Position{number(camera, L"X").getKeyValue(0), number(camera, L"Y").getKeyValue(0),
                        number(camera, L"Z").getKeyValue(0)};
    };
    Position before{};
    Position after{};
    Position undone{};
    bool published = false;
    ProgramTest::runDriven(
        install,
        [] {
            Edit::EditCommand::createObject(L"カメラ制御", 0, 0);
            addFigure(1, 0, 0);
            edit().getFocus().setFocusObject(firstObject(0));
        },
        [&](const UiCalls& ui) {
            auto& video = System::Singleton<Component::PreviewEditComponent>::get().picture.video;
            published = waitFor([&] { return ui.get<bool>([&] { return video.findCameraAnchor() != nullptr; }); });
            if (!published) {
                return;
            }
            before = ui.get<Position>(position);
            const POINT from = ui.get<POINT>([] { return framePoint(-40, -40); });
            WindowTest::RealInput::moveTo(from);
            WindowTest::RealInput::moveTo({from.x + 1, from.y});
            WindowTest::RealInput::moveTo(from);
            WindowTest::RealInput::button(MOUSEEVENTF_RIGHTDOWN);
            for (int step = 1; step <= 4; ++step) {
                WindowTest::RealInput::moveTo({from.x + 15 * step, from.y + 8 * step});
            }
            WindowTest::RealInput::button(MOUSEEVENTF_RIGHTUP);
            waitFor([&] { return ui.get<bool>([&] { return ::GetCapture() == nullptr && position() != before; }); });
            after = ui.get<Position>(position);
            keepShot(ui, L"preview-camera-drag.png");
            ui.run([] { System::Singleton<Undo::UndoService>::get().undo(); });
            undone = ui.get<Position>(position);
        });
    ASSERT_TRUE(published) << "the camera control's drag anchor in the preview";
    EXPECT_NE(after, before) << "the camera moved";
    EXPECT_EQ(undone, before);
}

} // namespace
