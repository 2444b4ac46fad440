/*
 * Shared fixture for the undo tests. It installs fresh event, undo and edit service singletons,
 * connects undo to edit, turns any error the edit service posts into a test failure, and loads a
 * sample project written into a temporary install. Tests reach the services through the static
 * accessors, find objects by layer and frame, and set the selection with select.
 */
#pragma once

#include "edit/EditService.h"
#include "edit/EditTestSupport.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "event/EventService.h"
#include "support/EditHookScript.h"
#include "support/TempInstall.h"
#include "system/Singleton.h"
#include "undo/UndoService.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace UndoTest {

// Layer 0 holds a grouped image with two middle points, layer 1 its grouped sound, layer 2 two
// filters, layer 3 a lone image; nothing has the focus.
inline constexpr char sampleProject[] = R"([project]
version=2001600
file=C:\work\sample.svp2
display.scene=0
[scene.0]
scene=0
name=Root
video.width=1920
video.height=1080
video.rate=30
video.scale=1
audio.rate=48000
cursor.frame=0
display.frame=0
display.layer=0
display.zoom=10000
display.order=0
display.camera=
display.grid.x=16,-16
display.grid.y=16,-16
display.grid.width=200
display.grid.height=200
display.grid.step=200.000000
display.grid.range=10000.000000
display.tempo.bpm=120.000000
display.tempo.beat=4
display.tempo.offset=0.000000
[0]
layer=0
frame=0,30,60,119
group=1
[0.0]
effect.name=画像ファイル
値=0.0,12.5,-3.0,100.0,直線移動,0
反転=1
file=C:\work\media\a.png
[0.1]
effect.name=標準描画
値=0.0,0.0,0.0,0.0,直線移動,0
反転=0
[0.2]
effect.name=ぼかし
値=5.0,6.0,7.0,8.0,直線移動,0
反転=0
[1]
layer=1
frame=10,50
group=1
[1.0]
effect.name=音声ファイル
値=0.0,10.0,直線移動,0
反転=0
file=
[1.1]
effect.name=音声再生
値=0.0,0.0,直線移動,0
反転=0
[2]
layer=2
frame=0,99
[2.0]
effect.name=ぼかし
値=1.0,2.0,直線移動,0
反転=0
[3]
layer=2
frame=120,149
[3.0]
effect.name=ぼかし
値=3.0,4.0,直線移動,0
反転=0
[4]
layer=3
frame=200,259
[4.0]
effect.name=画像ファイル
値=0.0,0.0,直線移動,0
反転=0
file=
[4.1]
effect.name=標準描画
値=0.0,0.0,直線移動,0
反転=0
)";

// The process's event, undo and edit services as start-up makes them, a test registry and a
// loaded sample project.
class UndoFixture : public testing::Test {
protected:
    // The member holders are built before this body runs, so the services already exist when they
    // are connected and the project is loaded.
    UndoFixture()
    {
        undo().connect(edit());
        // Any error the edit service would show becomes a test failure carrying its text, so no
        // dialog can block a test.
        Support::scriptHooks(edit()).postError = [](const std::wstring& text) {
            ADD_FAILURE() << System::wideToUtf8(text);
        };
        const auto path = install.data() / "sample.svp2";
        TempInstall::write(path, sampleProject);
        EXPECT_TRUE(edit().getProjectCommands().loadProject(path.wstring()));
    }

    static Edit::EditService& edit() { return System::Singleton<Edit::EditService>::get(); }
    static Undo::UndoService& undo() { return System::Singleton<Undo::UndoService>::get(); }
    static Edit::Scene& scene() { return *edit().getCurrentScene(); }
    static Undo::UndoHistory& history() { return *undo().getHistory(); }

    // The project as its file would hold it; a backup save leaves the modified flag alone.
    std::string saved()
    {
        const auto path = install.data() / "saved.svp2";
        // The true flag requests a backup save, which leaves the undo service's modified flag as
        // it is.
        EXPECT_TRUE(edit().getProjectCommands().saveProject(path.wstring(), true));
        return TempInstall::read(path);
    }

    static std::shared_ptr<Edit::Object> objectAt(int layer, int frame)
    {
        // Returns null when no object on that layer covers the frame; the delete test relies on
        // this.
        return scene().getLayer(layer).getObject(frame);
    }
    static void select(std::initializer_list<std::shared_ptr<Edit::Object>> objects)
    {
        // Clearing first makes the selection exactly the listed objects.
        scene().editState.selection.clear();
        for (const auto& object : objects) {
            scene().editState.selection.addObject(object, scene());
        }
    }

    // Members are built top to bottom and destroyed in reverse, so the edit service goes before
    // the undo and event services, and the temporary install outlives all three.
    EditTest::TestLookup lookup;
    TempInstall install;
    System::SingletonHolder<Event::EventService> events;
    System::SingletonHolder<Undo::UndoService> undoService;
    System::SingletonHolder<Edit::EditService> editService;
};

} // namespace UndoTest
