/*
 * Builds a harness around the object setting window. A generated project with four media objects
 * is written to a temporary install folder and loaded through the edit service, and the window is
 * then placed over the left 60 % of a 640 by 480 client and shown. The effect registry, image,
 * font, undo and edit singletons are held as members for the fixture's lifetime, and the undo
 * service is connected to the edit service before the project loads. Static helpers reach objects,
 * panels and an effect's second item, count undo steps and set the selection, while the point
 * helpers turn client coordinates into screen positions for real input.
 */
#pragma once

#include "../../control/ControlFixture.h"
#include "../../edit/EditTestSupport.h"
#include "../../window/RealInput.h"

#include "component/item/EffectItemChoiceControls.h"
#include "component/setting/EffectSetting.h"
#include "component/setting/SettingComponent.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectService.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemSelect.h"
#include "undo/UndoService.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace ComponentTest {

// Every 値 runs from 1 to 2. Layers 0 to 2 hold the same media object with four filters (ぼかし, フェード, ぼかし,
// 座標); layer 3 has フェード where the others have ぼかし. Layer 0 has the focus; the cursor is at 10.
inline std::string settingProject()
{
    std::string text = R"([project]
version=2001600
file=
display.scene=0
[scene.0]
scene=0
name=Root
video.width=640
video.height=360
video.rate=30
video.scale=1
audio.rate=48000
cursor.frame=10
)";
    // Writes one object section: the layer, the frame range 0 to 99 and an optional focus line,
    // then six effect subsections numbered index.0 to index.5, each with the same 値 line. Only the
    // effect at index 2 varies, and the tests read that slot through flag(object, 2), so layer 3
    // differs from the others there.
    const auto object = [](int index, int layer, bool focus, const char* third) {
        const std::string n = std::to_string(index);
        std::string section = "[" + n + "]\nlayer=" + std::to_string(layer) + "\nframe=0,99\n";
        if (focus) {
            section += "focus=1\n";
        }
        // The first two entries are the media object's input and output; the last four are the
        // filters.
        const char* chain[] = {"画像ファイル", "標準描画", third, "フェード", "ぼかし", "座標"};
        for (int i = 0; i < 6; ++i) {
            section += "[" + n + "." + std::to_string(i) + "]\neffect.name=" + chain[i] + "\n";
            section += "値=1.0,2.0,直線移動,0\n";
        }
        return section;
    };
    return text + object(0, 0, true, "ぼかし") + object(1, 1, false, "ぼかし") + object(2, 2, false, "ぼかし") +
           object(3, 3, false, "フェード");
}

// The main window with the object setting window over its left 60 % and the services it works
// with: a test effect registry, the undo and edit services and a loaded project.
class SettingFixture : public WindowTest::WindowFixture {
protected:
    static constexpr int width = 640;
    static constexpr int height = 480;

    // The item control makers are installed and the project is loaded before the window is
    // emplaced, so the window's first panels are built for the loaded focus object. The layout
    // fractions give the window the whole height and the left 60 % of the width, and updateLayout
    // applies them before the window is shown.
    SettingFixture()
    {
        // The popup builders list the registry's entries; the project's effects come from the lookup.
        fonts_.emplace(L"IPAGothic");
        undo().connect(edit());
        Component::installItemControlMakers();
        resizeClient(width, height);
        const auto path = install_.data() / "setting.svp2";
        TempInstall::write(path, settingProject());
        EXPECT_TRUE(edit().getProjectCommands().loadProject(path.wstring()));
        window_.emplace();
        window().layout.area = 0;
        window().layout.left = 0.0f;
        window().layout.top = 0.0f;
        window().layout.right = 0.6f;
        window().layout.bottom = 1.0f;
        service().updateLayout();
        window().setVisible(true);
    }
    // The optional holders are reset explicitly, window first, then edit, undo and fonts. The
    // remaining members are then destroyed in reverse declaration order.
    ~SettingFixture() override
    {
        window_.reset();
        editService_.reset();
        undoService_.reset();
        fonts_.reset();
    }

    static Edit::EditService& edit() { return System::Singleton<Edit::EditService>::get(); }
    static Undo::UndoService& undo() { return System::Singleton<Undo::UndoService>::get(); }
    // The steps an undo can go back.
    static size_t undoSteps()
    {
        // Recorded steps minus undone ones: for example, three steps with one undone gives 2.
        const auto& history = *undo().getHistory();
        return history.steps.size() - static_cast<size_t>(history.undoneCount);
    }
    static Edit::Scene& scene() { return *edit().getCurrentScene(); }
    static Component::SettingComponent& window() { return System::Singleton<Component::SettingComponent>::get(); }
    static std::shared_ptr<Edit::Object> objectAt(int layer) { return scene().getLayer(layer).getObject(0); }
    static Component::EffectSetting& panel(size_t index) { return *window().getPanels().at(index); }
    static Effect::EffectItemCheck& flag(const Edit::Object& object, size_t effect)
    {
        // Reads the effect's second item as a check item. at() throws std::out_of_range if the
        // effect or the item is missing.
        return object.effects.at(effect)->items.at(1)->to<Effect::EffectItemCheck>();
    }
    static void select(std::initializer_list<int> layers)
    {
        // The selection is cleared first so that it holds exactly the listed layers. Each layer
        // contributes the first object on it.
        scene().editState.selection.clear();
        for (const int layer : layers) {
            scene().editState.selection.addObject(objectAt(layer), scene());
        }
    }

    POINT screenPoint(int x, int y)
    {
        POINT point{x, y};
        ::ClientToScreen(mainWindow(), &point);
        return point;
    }
    // The centre of a control's visible rectangle on the screen.
    POINT centreOf(const Window::WindowControl& control)
    {
        // Integer halves: a rectangle at x 10 with width 15 gives a centre x of 17.
        return screenPoint(control.clippedRect.x + control.clippedRect.width / 2,
                           control.clippedRect.y + control.clippedRect.height / 2);
    }

    WindowTest::ClientPicture picture() { return WindowTest::ClientPicture(mainWindow(), width, height); }
    static void save(const WindowTest::ClientPicture& shot, const wchar_t* name) { WindowTest::saveShot(shot, name); }

    System::IniFile registryStore_;
    System::IniFile effectConf_;
    std::unique_ptr<Effect::EffectService> registry_ =
        std::make_unique<Effect::EffectService>(registryStore_, effectConf_);
    // Makes registry_ the effect service singleton while the fixture lives. It is declared after
    // registry_, so it is destroyed before the service it refers to.
    System::Singleton<Effect::EffectService>::Scoped installedRegistry_{*registry_};
    EditTest::TestLookup lookup_;
    System::SingletonHolder<Media::ImageService> images_;
    std::optional<System::SingletonHolder<Control::ControlFonts>> fonts_;
    // The undo and edit holders are constructed in place. window_ stays empty until the
    // constructor emplaces it after the project has loaded.
    std::optional<System::SingletonHolder<Undo::UndoService>> undoService_{std::in_place};
    std::optional<System::SingletonHolder<Edit::EditService>> editService_{std::in_place};
    std::optional<System::SingletonHolder<Component::SettingComponent>> window_;
};

} // namespace ComponentTest
