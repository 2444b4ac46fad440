// Objects added as the timeline's menu adds them get what they show from their own rows, driven
// by real input in the running program: a movie and a sound file through the file row's dialog,
// a text's font from its font menu and a figure from its list; exports show the result.

#include "../dialog/RealKeys.h"
#include "../window/MenuItems.h"
#include "../window/RealInput.h"
#include "app/Application.h"

#include "ProgramDriver.h"
#include "ProgramTestSupport.h"
#include "component/item/EffectItemFileControl.h"
#include "component/item/EffectItemMediaControls.h"
#include "component/setting/EffectSetting.h"
#include "component/setting/SettingComponent.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/input/FigureLoad.h"
#include "effect/input/TextInput.h"
#include "effect/item/EffectItemFontSelect.h"
#include "media/Direct2DService.h"
#include "media/FontFallback.h"
#include "media/ImageService.h"
#include "support/AviFileWriter.h"
#include "support/DialogDriver.h"
#include "support/MediaFileWriter.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempInstall.h"
#include "system/ScopeExit.h"
#include "system/Singleton.h"
#include "window/BaseMenu.h"
#include "window/ListBox.h"
#include "window/WindowService.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;

using Support::DialogDriver;
using WindowTest::RealInput;

// The scene size written into the project file; the pixel checks read around its centre at (100,
// 60).
constexpr int sceneWidth = 200;
constexpr int sceneHeight = 120;

using ProgramTest::edit;

HWND registeredMainWindow()
{
    return System::Singleton<Window::WindowService>::get().getMainWindow();
}

// Searches every setting panel for the control bound to this item and returns null if none is
// found or its type differs. Panels can be rebuilt after a change, so the tests look the control
// up again after each one.
template <typename Control> Control* findControl(const Effect::EffectItem& item)
{
    for (const auto& panel : System::Singleton<Component::SettingComponent>::get().getPanels()) {
        if (auto* found = dynamic_cast<Control*>(panel->findItemControl(&item))) {
            return found;
        }
    }
    return nullptr;
}

// The first item of the given type in the object's first effect; the object must have at least one
// effect.
Effect::EffectItem* itemOfType(const Edit::Object& object, uint8_t type)
{
    for (Effect::EffectItem* item : object.effects.front()->items) {
        if (item->type == type) {
            return item;
        }
    }
    return nullptr;
}

// A screen point at 1/xDivisor across the visible part of the control and halfway down it. For
// example, clippedRect x 10, width 90 and divisor 3 give x 40 before conversion.
POINT screenCentre(const Window::WindowControl& control, int xDivisor = 2)
{
    POINT point{control.clippedRect.x + control.clippedRect.width / xDivisor,
                control.clippedRect.y + control.clippedRect.height / 2};
    ::ClientToScreen(registeredMainWindow(), &point);
    return point;
}

// Scrolls the setting window until the control stands whole in it, and gives its place.
const Window::WindowControl& reveal(const Window::WindowControl& control)
{
    auto& setting = System::Singleton<Component::SettingComponent>::get();
    // Scrolls from the top in 10-pixel steps until the visible height equals the full height. If
    // the control never stands whole, the loop ends at the total height and returns regardless.
    for (int position = 0; position < setting.getTotalHeight(); position += 10) {
        if (control.clippedRect.height > 0 && control.clippedRect.height == control.rect.height) {
            break;
        }
        setting.scrollTo(position);
    }
    RealInput::pump(30);
    return control;
}

// The open dialog's file name field, whichever template the system uses.
HWND mediaNameField(HWND dialog)
{
    // Tries the two ids in this order. Under the first, the field is that control's Edit child;
    // the second is the field itself. Failing both, it falls back to the first Edit child, and at
    // throws if there is none.
    for (const int id : {0x47c, 0x480}) {
        if (const HWND found = ::GetDlgItem(dialog, id)) {
            return id == 0x47c ? ::FindWindowExW(found, nullptr, L"Edit", nullptr) : found;
        }
    }
    return DialogDriver::findChildren(dialog, L"Edit").at(0);
}

// An empty project of a small scene, 30 fps, 48 kHz.
fs::path writeProject(TempInstall& install)
{
    const fs::path project = install.data() / L"small.svp2";
    // A scene of 200 x 120 at 30/1 frames per second with 48000 audio.
    TempInstall::write(project, "[project]\r\nversion=2001600\r\ndisplay.scene=0\r\n"
                                "[scene.0]\r\nscene=0\r\nname=Root\r\nvideo.width=" +
                                    std::to_string(sceneWidth) + "\r\nvideo.height=" + std::to_string(sceneHeight) +
                                    "\r\nvideo.rate=30\r\nvideo.scale=1\r\naudio.rate=48000\r\ncursor.frame=0\r\n");
    return project;
}

// Moves the pointer onto the open list's entry until the list has seen it there (a move selects
// the entry under it): a click before that takes the entry selected when the list opened. False
// when the entry is not in the list's view or is never selected. UI thread.
bool pointAtListEntry(int index)
{
    const HWND list = Window::ListBox::getWindow();
    RECT client{};
    ::GetClientRect(list, &client);
    // Up to 40 moves. The x alternates by one pixel, so each move goes to a position different
    // from the last.
    for (int nudge = 0; nudge < 40; ++nudge) {
        RECT item{};
        // Gives up when the list has no such entry or the entry is not wholly inside the list's
        // client area.
        if (::SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)) ==
                LB_ERR ||
            item.top < client.top || item.bottom > client.bottom) {
            return false;
        }
        POINT entry{(item.left + item.right) / 2 + nudge % 2, (item.top + item.bottom) / 2};
        ::ClientToScreen(list, &entry);
        RealInput::moveTo(entry);
        // Waits up to 500 ms for the list to report the entry as selected.
        if (ProgramTest::pumpUntil([&] { return ::SendMessageW(list, LB_GETCURSEL, 0, 0) == index; }, 500)) {
            return true;
        }
    }
    return false;
}

// Starts the program on the small project with an object of the effect at frame 0 of layer 0,
// focused, and runs `act` on the UI thread with it; the program is closed afterwards.
void runWithObject(TempInstall& install, const wchar_t* effectName,
                   const std::function<void(const std::shared_ptr<Edit::Object>&)>& act)
{
    for (const wchar_t* name : {L"system.conf", L"style.conf", L"effect.conf"}) {
        fs::copy_file(ProgramTest::exeFolder() / name, install.install() / name);
    }
    const fs::path project = writeProject(install);
    App::Lifecycle lifecycle = App::programLifecycle();
    lifecycle.start = [&](App::ServiceList& services) {
        App::startServices(services);
        // Runs on every way out of the start hook, including an ASSERT's early return. It marks
        // the project unmodified before posting the close, so closing meets no unsaved changes.
        const System::ScopeExit close([] {
            edit().getHooks().getUndo().setModified(false);
            ::PostMessageW(registeredMainWindow(), WM_CLOSE, 0, 0);
        });
        // An ASSERT here returns only from the start hook; the close above still runs.
        ASSERT_TRUE(edit().getProjectCommands().loadProject(project.wstring()));
        std::shared_ptr<Edit::Object> object;
        Edit::EditCommand::createObject(
            effectName, 0, 0,
            [&](const std::shared_ptr<Edit::Object>& created, Edit::UpdateSection&) { object = created; });
        ASSERT_TRUE(object);
        // The object is focused; the tests then look for its rows in the setting window's panels.
        edit().getFocus().setFocusObject(object);
        RealInput::bringToFront(registeredMainWindow());
        act(object);
        // Keeps a picture of the screen when the act has failed, so the failure can be seen.
        if (::testing::Test::HasFailure()) {
            ProgramTest::keepScreen(L"media-choice-failed.png");
        }
    };
    EXPECT_EQ(App::runApplication(lifecycle), 0);
    Support::MessageBoxRecorder::instance().takeBoxes();
}

// Gives the object's file row the path through its open dialog, with real clicks and keys.
void chooseFileThroughDialog(const Edit::Object& object, const fs::path& path)
{
    Effect::EffectItem* file = itemOfType(object, Effect::EffectItem::TypeFile);
    ASSERT_NE(file, nullptr);
    Component::EffectItemFileControl* row = nullptr;
    // Waits up to 5 s for the file row's control to appear.
    ASSERT_TRUE(ProgramTest::pumpUntil(
        [&] { return (row = findControl<Component::EffectItemFileControl>(*file)) != nullptr; }, 5000));
    EXPECT_STREQ(file->getFilePath(), L"");
    // A single dialog step: it types the path into the name field and presses Enter.
    DialogDriver driver({[&](HWND dialog) {
        DialogTest::replaceText(mediaNameField(dialog), path.wstring());
        DialogTest::pressKey(VK_RETURN);
    }});
    // Clicks a third of the way across the caption button (divisor 3).
    const POINT caption = screenCentre(reveal(row->captionButton), 3);
    RealInput::moveTo(caption);
    RealInput::clickAt(caption);
    // The wait's result is not asserted; the stored path below shows whether the dialog did its
    // work.
    ProgramTest::pumpUntil([&] { return driver.getStepCount() == 1 && DialogDriver::findDialog() == nullptr; }, 10000);
    EXPECT_EQ(fs::path(file->getFilePath()), path);
    row = findControl<Component::EffectItemFileControl>(*file);
    ASSERT_NE(row, nullptr);
    // The row shows only the file name, not the full path.
    EXPECT_EQ(row->value.text, path.filename().wstring());
}

std::shared_ptr<Media::ImageBuffer> readPng(const fs::path& path)
{
    // This runs after the program has closed; the holder is kept for the duration of the call.
    System::SingletonHolder<Media::ImageService> images;
    return Media::ImageService::get().loadFromFile(path.wstring());
}

// Red, green, blue at (x, y) of a read picture.
std::array<int, 3> colourAt(const Media::ImageBuffer& frame, int x, int y)
{
    // Each pixel is 4 bytes, and the first three are read as red, green, blue.
    const uint8_t* pixel = frame.row(static_cast<uint32_t>(y)) + x * 4;
    return {pixel[0], pixel[1], pixel[2]};
}

TEST(RealInputProgramMediaChoice, AMovieObjectGetsItsFileThroughTheDialogAndShowsItsFrame)
{
    TempInstall install;
    // 40 x 24, ten frames at 10 fps: green above, blue below, rows stored bottom-up.
    constexpr int width = 40;
    constexpr int height = 24;
    TestMedia::Bytes rows;
    for (int y = 0; y < height; ++y) {
        // Rows are written bottom-up, so the first 12 written form the picture's lower half. A
        // 24-bit bitmap stores blue first, so (220, 0, 0) is blue and (0, 200, 0) is green.
        const bool bottomHalf = y < height / 2;
        for (int x = 0; x < width; ++x) {
            rows.insert(rows.end(), {uint8_t(bottomHalf ? 220 : 0), uint8_t(bottomHalf ? 0 : 200), 0});
        }
    }
    std::vector<TestMedia::AviChunk> chunks;
    for (int i = 0; i < 10; ++i) {
        // Ten identical frames.
        chunks.push_back({0, "db", rows, true});
    }
    const fs::path movie = install.data() / L"halves.avi";
    TempInstall::write(movie, TestMedia::toString(TestMedia::makeAvi(
                                  {{"vids", std::string("\0\0\0\0", 4), 1, 10, 10, 0,
                                    TestMedia::makeBitmapInfo(width, height, 24, std::string("\0\0\0\0", 4))}},
                                  chunks, TestMedia::AviIndex::relative)));
    const fs::path still = install.data() / L"frame.png";
    std::vector<std::wstring> failures;
    runWithObject(install, L"動画ファイル", [&](const std::shared_ptr<Edit::Object>& object) {
        chooseFileThroughDialog(*object, movie);
        ProgramTest::exportTo(1, still, failures);
    });
    ASSERT_TRUE(failures.empty());
    const auto frame = readPng(still);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->width, static_cast<uint32_t>(sceneWidth));
    // The movie at its own size in the middle of the frame, upright; black around it.
    const int cx = sceneWidth / 2;
    const int cy = sceneHeight / 2;
    const auto above = colourAt(*frame, cx, cy - height / 4);
    const auto below = colourAt(*frame, cx, cy + height / 4);
    const auto outside = colourAt(*frame, cx - width, cy);
    EXPECT_GT(above[1], 150) << "green above";
    EXPECT_LT(above[0] + above[2], 60);
    EXPECT_GT(below[2], 150) << "blue below";
    EXPECT_LT(below[0] + below[1], 60);
    EXPECT_LT(outside[0] + outside[1] + outside[2], 30);
}

// The samples of every audio chunk ("##wb") of an AVI file, read by walking its RIFF lists.
std::vector<int16_t> aviSamples(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples;
    // Reads a little-endian 32-bit value at the offset.
    const auto le32 = [&bytes](size_t at) {
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
               uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    };
    const std::function<void(size_t, size_t)> walk = [&](size_t at, size_t end) {
        // Each chunk has an 8-byte header of id and size. RIFF and LIST skip a 4-byte type and
        // recurse into their children, and ids ending in "wb" hold 16-bit little-endian samples. A
        // chunk that runs past its parent stops the walk. Odd sizes are padded to even, so a
        // "01wb" chunk of size 7 gives 3 samples, and the next chunk starts 8 bytes after its
        // body.
        while (at + 8 <= end) {
            const std::string id = bytes.substr(at, 4);
            const size_t size = le32(at + 4);
            const size_t body = at + 8;
            if (body + size > end) {
                return;
            }
            if (id == "RIFF" || id == "LIST") {
                walk(body + 4, body + size);
            } else if (id.substr(2) == "wb") {
                for (size_t i = body; i + 1 < body + size; i += 2) {
                    samples.push_back(int16_t(uint16_t(uint8_t(bytes[i])) | uint16_t(uint8_t(bytes[i + 1])) << 8));
                }
            }
            at = body + size + (size & 1);
        }
    };
    walk(0, bytes.size());
    return samples;
}

TEST(RealInputProgramMediaChoice, ASoundObjectGetsItsFileThroughTheDialogAndItsSoundIsExported)
{
    TempInstall install;
    // One second of stereo 48 kHz: a square wave of 8000, left and right opposite.
    constexpr int amplitude = 8000;
    TestMedia::Bytes data;
    for (int i = 0; i < 48000; ++i) {
        // The sign flips every 50 samples, a period of 100 samples or 480 Hz at 48 kHz. The right
        // channel is the left one negated.
        const int value = (i / 50) % 2 == 0 ? amplitude : -amplitude;
        TestMedia::putLe16(data, uint32_t(uint16_t(int16_t(value))));
        TestMedia::putLe16(data, uint32_t(uint16_t(int16_t(-value))));
    }
    const fs::path sound = install.data() / L"square.wav";
    TempInstall::write(sound, TestMedia::toString(TestMedia::makeWave({}, data)));
    const fs::path movie = install.data() / L"sound.avi";
    std::vector<std::wstring> failures;
    int objectEnd = 0;
    runWithObject(install, L"音声ファイル", [&](const std::shared_ptr<Edit::Object>& object) {
        chooseFileThroughDialog(*object, sound);
        objectEnd = object->end;
        ProgramTest::exportTo(0, movie, failures);
    });
    ASSERT_TRUE(failures.empty());
    const std::vector<int16_t> samples = aviSamples(movie);
    // The first half second, well inside the object and the file.
    ASSERT_GT(objectEnd, 15);
    // 48000 values are 24000 interleaved left/right pairs, which is half a second at 48 kHz.
    ASSERT_GE(samples.size(), 48000u);
    double left = 0;
    double right = 0;
    int opposite = 0;
    // Even indices are left and odd are right. Each channel's mean magnitude must be within 10% of
    // 8000, and over 90% of the pairs must have opposite signs.
    for (size_t i = 0; i < 48000; i += 2) {
        left += std::abs(samples[i]);
        right += std::abs(samples[i + 1]);
        opposite += (samples[i] > 0) != (samples[i + 1] > 0) ? 1 : 0;
    }
    EXPECT_NEAR(left / 24000, amplitude, amplitude * 0.1) << "the left channel has the sound";
    EXPECT_NEAR(right / 24000, amplitude, amplitude * 0.1) << "and the right";
    EXPECT_GT(opposite, 24000 * 9 / 10) << "each channel its own";
}

// How many pixels of two pictures of one size differ.
int differingPixels(const Media::ImageBuffer& a, const Media::ImageBuffer& b)
{
    int count = 0;
    for (uint32_t y = 0; y < a.height; ++y) {
        for (uint32_t x = 0; x < a.width; ++x) {
            // Compares only the first three bytes of each 4-byte pixel; both pictures must be the
            // same size.
            count += std::memcmp(a.row(y) + x * 4, b.row(y) + x * 4, 3) != 0 ? 1 : 0;
        }
    }
    return count;
}

TEST(RealInputProgramMediaChoice, AFontChosenFromTheFontMenuDrawsTheText)
{
    TempInstall install;
    const fs::path before = install.data() / L"before.png";
    const fs::path after = install.data() / L"after.png";
    std::vector<std::wstring> failures;
    std::wstring chosen;
    std::wstring stored;
    std::wstring shown;
    runWithObject(install, Effect::TextInput::effectName, [&](const std::shared_ptr<Edit::Object>& object) {
        auto& text = dynamic_cast<Effect::TextInput&>(*object->effects.front());
        {
            // The braces end the section before the first export.
            Edit::UpdateSection section = edit().createUpdateSection();
            section.contentChanged = true;
            text.text.text = L"Wgaq";
        }
        ProgramTest::exportTo(1, before, failures);
        // The family the text is drawn with now; the menu's first other entry is chosen.
        const auto& fonts = System::Singleton<Media::Direct2DService>::get().fontManager;
        const std::wstring drawn = Media::findDrawnFamily(fonts, text.font.getFontName());
        Component::EffectItemFontSelectControl* row = nullptr;
        ASSERT_TRUE(ProgramTest::pumpUntil(
            [&] { return (row = findControl<Component::EffectItemFontSelectControl>(text.font)) != nullptr; }, 5000));
        bool menuShown = false;
        // Answers the font menu with the first entry that is not a submenu and whose text differs
        // from the family drawn now. It records that entry and returns 0 if there is none.
        const System::SeamInstall<Window::PopupMenu::Chooser> fontChooser(
            Window::PopupMenu::chooser(), [&](HMENU menu, POINT) {
                menuShown = true;
                for (int k = 0; k < ::GetMenuItemCount(menu); ++k) {
                    const std::wstring entry = WindowTest::itemText(menu, k);
                    if (::GetSubMenu(menu, k) == nullptr && entry != drawn) {
                        chosen = entry;
                        return static_cast<int32_t>(::GetMenuItemID(menu, k));
                    }
                }
                return int32_t{0};
            });
        const POINT caption = screenCentre(reveal(row->captionButton));
        RealInput::moveTo(caption);
        RealInput::clickAt(caption);
        // This waits only for the menu to have been answered; the stored font name and the caption
        // below show the result.
        ASSERT_TRUE(ProgramTest::pumpUntil([&] { return menuShown; }, 5000)) << "the font menu";
        stored = text.font.getFontName();
        row = findControl<Component::EffectItemFontSelectControl>(text.font);
        ASSERT_NE(row, nullptr);
        shown = row->valueButton.caption;
        ProgramTest::exportTo(1, after, failures);
    });
    ASSERT_TRUE(failures.empty());
    EXPECT_EQ(stored, chosen);
    EXPECT_EQ(shown, chosen);
    const auto first = readPng(before);
    const auto second = readPng(after);
    ASSERT_TRUE(first && second);
    // More than 20 differing pixels count as the text drawn in another family.
    EXPECT_GT(differingPixels(*first, *second), 20) << "the text is drawn in the chosen family";
}

TEST(RealInputProgramMediaChoice, AFigureChosenFromItsListIsDrawn)
{
    TempInstall install;
    const fs::path circle = install.data() / L"circle.png";
    const fs::path square = install.data() / L"square.png";
    std::vector<std::wstring> failures;
    std::wstring shown;
    runWithObject(install, L"図形", [&](const std::shared_ptr<Edit::Object>& object) {
        auto& figure = dynamic_cast<Effect::FigureLoad&>(*object->effects.front());
        ASSERT_TRUE(ProgramTest::exportTo(1, circle, failures));
        Component::EffectItemComboFileControl* row = nullptr;
        ASSERT_TRUE(ProgramTest::pumpUntil(
            [&] { return (row = findControl<Component::EffectItemComboFileControl>(figure.figure)) != nullptr; },
            5000));
        const POINT value = screenCentre(reveal(row->valueButton));
        RealInput::moveTo(value);
        RealInput::clickAt(value);
        ASSERT_TRUE(ProgramTest::pumpUntil([] { return Window::ListBox::isShown(); }, 5000)) << "the figure list opens";
        // The entry's place in the list is its place in the figure names.
        int index = 0;
        // The index counts the names in getNames order up to the wanted one. If the name is
        // absent, the index equals the count, and pointAtListEntry fails on LB_ERR.
        for (const auto& [entry, name] : figure.figure.list->getNames()) {
            if (*name == L"四角形") {
                break;
            }
            ++index;
        }
        ASSERT_TRUE(pointAtListEntry(index)) << "the list selects the entry under the pointer";
        // Press and release without moving, so the click lands on the entry that the move
        // selected.
        RealInput::button(MOUSEEVENTF_LEFTDOWN);
        RealInput::button(MOUSEEVENTF_LEFTUP);
        ASSERT_TRUE(ProgramTest::pumpUntil([] { return !Window::ListBox::isShown(); }, 5000))
            << "the click closes the list";
        row = findControl<Component::EffectItemComboFileControl>(figure.figure);
        ASSERT_NE(row, nullptr);
        shown = row->valueButton.caption;
        ASSERT_TRUE(ProgramTest::exportTo(1, square, failures));
    });
    ASSERT_TRUE(failures.empty());
    EXPECT_EQ(shown, L"四角形");
    const auto before = readPng(circle);
    const auto after = readPng(square);
    ASSERT_TRUE(before && after);
    // A figure of size 100 in the middle: near the corner of its box only the square has ink,
    // at its middle both.
    const int cx = sceneWidth / 2;
    const int cy = sceneHeight / 2;
    // Both figures must have bright ink at the centre of the scene.
    for (const auto* frame : {before.get(), after.get()}) {
        const auto middle = colourAt(*frame, cx, cy);
        EXPECT_GT(middle[0] + middle[1] + middle[2], 600);
    }
    // The point (145, 15) is 45 right of and 45 above the centre. That is inside a 100-wide box,
    // whose half side is 50, but about 63.6 from the centre, beyond a radius of 50.
    const auto circleCorner = colourAt(*before, cx + 45, cy - 45);
    const auto squareCorner = colourAt(*after, cx + 45, cy - 45);
    EXPECT_LT(circleCorner[0] + circleCorner[1] + circleCorner[2], 60);
    EXPECT_GT(squareCorner[0] + squareCorner[1] + squareCorner[2], 600);
}

} // namespace
