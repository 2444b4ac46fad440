#pragma once

#include "../../support/TempInstall.h"
#include "../../window/ClientPicture.h"
#include "../../window/RealInput.h"

#include "app/Application.h"
#include "component/preview/PreviewEditComponent.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/EffectService.h"
#include "effect/item/EffectItemNumber.h"
#include "event/EventInstance.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "support/MessageBoxRecorder.h"
#include "system/Singleton.h"
#include "system/Text.h"
#include "window/WindowService.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ComponentTest {

// An input of one premultiplied colour over a rectangle of its size.
class FillInput : public Effect::EffectBase {
public:
    FillInput(std::array<float, 4> color, uint32_t width, uint32_t height)
        : EffectBase(L"test-fill", KindInput, MediaVideo), color_(color), width_(width), height_(height)
    {
    }
    std::shared_ptr<EffectBase> createInstance() const override { return nullptr; }
    ImagePtr inputVideo(Render::RenderContext& context) override
    {
        auto image = std::make_unique<::Media::ResourceBuffer>(width_, height_, context.view.target->getFormat());
        image->clear(color_.data());
        return image;
    }

private:
    std::array<float, 4> color_;
    uint32_t width_;
    uint32_t height_;
};

// Counts the frames the preview is told about (list 6), in order.
class FrameCounter : public Event::EventInstance {
public:
    FrameCounter() : EventInstance(System::Singleton<Event::EventService>::get())
    {
        addListener<Event::ListenerType::FrameRendered>(
            [this](Render::RenderTaskType, int frame) { frames.push_back(frame); });
    }
    std::vector<int> frames;
};

// The whole program on a fresh installation: the body runs once start-up is done, with the
// main window shown, then the window is closed.
class PreviewProgram : public ::testing::Test {
protected:
    PreviewProgram()
    {
        wchar_t path[MAX_PATH];
        ::GetModuleFileNameW(nullptr, path, MAX_PATH);
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        for (const wchar_t* name : {L"system.conf", L"effect.conf"}) {
            std::filesystem::copy_file(folder / name, install_.install() / name);
        }
        // Wine has no "Yu Gothic UI": the texts show in a family the prefix has.
        std::string style = TempInstall::read(folder / L"style.conf");
        const std::string family = "DefaultFamily=Yu Gothic UI";
        if (const size_t at = style.find(family); at != std::string::npos) {
            style.replace(at, family.size(), "DefaultFamily=IPAGothic");
        }
        TempInstall::write(install_.install() / L"style.conf", style);
    }

    void run(const std::function<void()>& body)
    {
        App::Lifecycle lifecycle = App::programLifecycle();
        const auto start = lifecycle.start;
        lifecycle.start = [&](App::ServiceList& services) {
            start(services);
            body();
            objects_.clear();
            // Closing asks nothing about the edits.
            edit().getHooks().getUndo().setModified(false);
            ::PostMessageW(mainWindow(), WM_CLOSE, 0, 0);
        };
        EXPECT_EQ(App::runApplication(lifecycle), 0);
        for (const auto& box : Support::MessageBoxRecorder::instance().takeBoxes()) {
            ADD_FAILURE() << "box: " << System::wideToUtf8(box.text);
        }
    }

    static HWND mainWindow() { return System::Singleton<Window::WindowService>::get().getMainWindow(); }
    static Edit::EditService& edit() { return System::Singleton<Edit::EditService>::get(); }
    static Component::PreviewEditComponent& preview()
    {
        return System::Singleton<Component::PreviewEditComponent>::get();
    }

    // A focused 400 x 300 object of the colour in the middle of the frame, drawn by "標準描画",
    // from frame 0 to the last frame.
    std::shared_ptr<Edit::Object> addFocusedObject(std::array<float, 4> color, int lastFrame = 99)
    {
        std::shared_ptr<Edit::Object> object;
        {
            Edit::UpdateSection scope = edit().createUpdateSection();
            scope.layersChanged = true;
            scope.contentChanged = true;
            object = scope.getScene().addObject(0, 0, lastFrame);
            object->effects = {std::make_shared<FillInput>(color, 400, 300),
                               System::Singleton<Effect::EffectService>::get().createEffect(L"標準描画")};
        }
        edit().getFocus().setFocusObject(object);
        objects_.push_back(object);
        return object;
    }

    static Effect::EffectItemNumber& item(const Edit::Object& object, const wchar_t* name)
    {
        for (Effect::EffectItem* entry : object.effects.back()->items) {
            if (entry->name == std::wstring(name)) {
                return dynamic_cast<Effect::EffectItemNumber&>(*entry);
            }
        }
        throw std::runtime_error("no item");
    }

    // Pumps until the preview was told of a frame and then nothing came for a while.
    static bool waitForFrames(FrameCounter& counter, size_t count, DWORD quiet = 400)
    {
        const ULONGLONG end = ::GetTickCount64() + 20000;
        while (::GetTickCount64() < end && counter.frames.size() < count) {
            WindowTest::RealInput::pump(20);
        }
        WindowTest::RealInput::pump(quiet);
        return counter.frames.size() >= count;
    }

    WindowTest::ClientPicture picture() const
    {
        RECT client{};
        ::GetClientRect(mainWindow(), &client);
        return WindowTest::ClientPicture(mainWindow(), client.right, client.bottom);
    }

    // Kept after the test, in %TEMP%\sorvel-window-shots.
    static void save(const WindowTest::ClientPicture& shot, const wchar_t* name) { WindowTest::saveShot(shot, name); }

    // The centre of the shown image in main-window client pixels.
    static POINT imageCentre()
    {
        Component::PreviewControl& picture = preview().picture;
        const Component::PreviewControl::ImageRect image = picture.updateImageRect();
        return {picture.video.rect.x + static_cast<LONG>((image.left + image.right) / 2),
                picture.video.rect.y + static_cast<LONG>((image.top + image.bottom) / 2)};
    }

private:
    TempInstall install_;
    std::vector<std::shared_ptr<Edit::Object>> objects_;
};

} // namespace ComponentTest
