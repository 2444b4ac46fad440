/*
 * Tests the project text format. A full sample loads and saves back byte for byte with CRLF line
 * ends. Damaged files load whatever is valid and report how many objects failed. Out-of-range
 * display settings keep their defaults. Groups stay separate per scene through a save and a load.
 * Media paths are rebased onto a new project folder after the user confirms.
 */
#include "edit/EditTestSupport.h"
#include "edit/Group.h"
#include "edit/Object.h"
#include "edit/Project.h"
#include "support/TempInstall.h"

#include <gtest/gtest.h>

#include <string>

using namespace EditTest;
using Edit::Project;

namespace {

// Two scenes, a named and a locked layer, a grouped object with middle points, several effects.
constexpr char sampleProject[] = R"([project]
version=2001600
file=C:\work\sample.svp2
display.scene=1
[scene.0]
scene=0
name=Root
video.width=1920
video.height=1080
video.rate=30
video.scale=1
audio.rate=48000
cursor.frame=30
display.frame=0
display.layer=0
display.zoom=10000
display.order=0
display.camera=10.000000,0.000000,-1024.000000,0.000000,45.000000,0.000000
display.grid.x=16,-16
display.grid.y=8
display.grid.width=200
display.grid.height=200
display.grid.step=200.000000
display.grid.range=10000.000000
display.tempo.bpm=128.000000
display.tempo.beat=3
display.tempo.offset=0.500000
[layer.0]
layer=1
name=背景
[0]
layer=1
focus=1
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
effect.disable=1
display.lock=1
値=5.0,5.0,5.0,5.0,直線移動,0
反転=0
[0.3]
effect.name=フェード
値=1.0,2.0,3.0,4.0,直線移動,0
反転=0
[layer.1]
layer=2
lock=1
[1]
layer=2
frame=10,50
group=1
[1.0]
effect.name=音声ファイル
値=0.0,0.0,直線移動,0
反転=0
file=
[1.1]
effect.name=音声再生
値=0.0,0.0,直線移動,0
反転=0
[scene.1]
scene=1
name=サブ
video.width=1280
video.height=720
video.rate=30000
video.scale=1001
audio.rate=44100
cursor.frame=0
display.frame=0
display.layer=0
display.zoom=10000
display.order=1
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
[2]
layer=0
scene=1
frame=5,9
camera=0
clipping=1
[2.0]
effect.name=グループ制御
値=0.0,0.0,直線移動,0
反転=0
)";

// Turns every LF into CRLF, the line ending that saved files use. Input that already has CR before
// LF would get a second CR.
std::string withCrLf(const std::string& text)
{
    std::string result;
    for (const char c : text) {
        if (c == '\n') {
            result += '\r';
        }
        result += c;
    }
    return result;
}

class ProjectFileTest : public testing::Test {
protected:
    std::wstring write(const std::string& name, const std::string& text)
    {
        const auto path = install.data() / name;
        TempInstall::write(path, text);
        return path.wstring();
    }

    TestLookup lookup;
    TempInstall install;
};

// Also as an editor on Windows saves it, with a byte-order mark: everything in it is read, and
// the copy is written without the mark.
TEST_F(ProjectFileTest, SampleProjectLoadsAndSavesBackUnchanged)
{
    // The loop runs twice: plain, and after the UTF-8 byte-order mark bytes. Both runs must
    // produce the same model and the same mark-less output.
    for (const std::string mark : {"", "\xEF\xBB\xBF"}) {
        SCOPED_TRACE(mark.empty() ? "as written here" : "after a byte-order mark");
        Project project;
        // loadProjectFile returns the number of objects it could not load, so 0 means everything
        // was read.
        ASSERT_EQ(project.loadProjectFile(write("sample.svp2", mark + sampleProject)), 0);

        EXPECT_EQ(project.path, L"C:\\work\\sample.svp2");
        EXPECT_EQ(project.displaySceneId, 1);
        ASSERT_EQ(project.getSceneList().size(), 2u);
        const auto root = project.findScene(0);
        EXPECT_EQ(root->getLayer(1).layer->name, L"背景");
        EXPECT_TRUE(root->getLayer(2).layer->locked);
        const auto& grouped = root->getLayer(1).objects.at(0);
        // frame=0,30,60,119 is read as start, the middle points, and end.
        EXPECT_EQ(grouped->points, (std::vector<int>{30, 60}));
        EXPECT_EQ(grouped->effects.size(), 4u);
        // The object marked focus=1 becomes the scene's focus object after loading.
        EXPECT_EQ(root->editState.focusObject, grouped);
        EXPECT_EQ(grouped->group, root->getLayer(2).objects.at(0)->group);
        EXPECT_EQ(grouped->group->getMembers().size(), 2u);
        EXPECT_EQ(root->editState.cameraView.values[4], 45.0);
        EXPECT_EQ(root->getLastFrame(), 119);
        const auto sub = project.findScene(1);
        EXPECT_EQ(sub->videoScale, 1001);
        EXPECT_FALSE(sub->getLayer(0).objects.at(0)->camera);

        const auto copy = install.data() / "copy.svp2";
        project.saveProjectFile(copy.wstring());
        // The saved text must equal the sample exactly, so any key order, number format or default
        // that the writer changes shows up here.
        EXPECT_EQ(TempInstall::read(copy), withCrLf(sampleProject));
    }
}

TEST_F(ProjectFileTest, HostileFilesLoadWhatIsSound)
{
    const std::string header = "[project]\n[scene.0]\nscene=0\nvideo.width=640\nvideo.height=480\n"
                               "video.rate=30\nvideo.scale=1\n";
    const std::string effect = "effect.name=ぼかし\n";
    // Builds section [n] with the given keys, followed by its one effect section [n.0].
    const auto object = [&](int n, const std::string& keys) {
        return "[" + std::to_string(n) + "]\n" + keys + "[" + std::to_string(n) + ".0]\n" + effect;
    };
    struct Case {
        const char* what;
        std::string text;
        bool fails;
        int objects;
        int failed;
    };
    // Each row gives how many objects survive and how many are counted as failed. In the overlap
    // row the object at 10–30 is dropped and 0–20 and 21–40 are kept. A gap after [0] ends the
    // object list without a failure. "truncated in the middle of a line" cuts "video.scale=1" to
    // "video.scal", so the scene has no scale and the load throws, as in "scene without scale".
    const Case cases[] = {
        {"sound", header + object(0, "layer=0\nframe=0,9\n"), false, 1, 0},
        {"huge layer", header + object(0, "layer=2000000000\nframe=0,9\n") + object(1, "layer=1\nframe=0,9\n"), false,
         1, 1},
        {"negative layer", header + object(0, "layer=-1\nframe=0,9\n"), false, 0, 1},
        {"negative start", header + object(0, "layer=0\nframe=-5,9\n"), false, 0, 1},
        {"end before start", header + object(0, "layer=0\nframe=10,5\n"), false, 0, 1},
        {"one-frame object", header + object(0, "layer=0\nframe=10,10\n"), false, 1, 0},
        {"point on a point", header + object(0, "layer=0\nframe=10,15,15,20\n"), false, 0, 1},
        {"frame out of range", header + object(0, "layer=0\nframe=0,99999999999\n"), false, 0, 1},
        {"not a number", header + object(0, "layer=0\nframe=0,x\n"), false, 0, 1},
        {"overlapping objects",
         header + object(0, "layer=0\nframe=0,20\n") + object(1, "layer=0\nframe=10,30\n") +
             object(2, "layer=0\nframe=21,40\n"),
         false, 2, 1},
        {"undeclared scene", header + object(0, "layer=0\nscene=77\nframe=0,9\n"), false, 0, 1},
        {"truncated object", header + "[0]\nlayer=0\n", false, 0, 1},
        {"no effect section", header + "[0]\nlayer=0\nframe=0,9\n", false, 0, 1},
        {"effect without name", header + "[0]\nlayer=0\nframe=0,9\n[0.0]\n値=1\n", false, 0, 1},
        {"unknown effect", header + "[0]\nlayer=0\nframe=0,9\n[0.0]\neffect.name=???\n", false, 0, 1},
        {"gap in the numbering", header + object(0, "layer=0\nframe=0,9\n") + object(2, "layer=0\nframe=20,29\n"),
         false, 1, 0},
        {"layer out of range", header + "[layer.0]\nlayer=99999\nname=x\n" + object(0, "layer=0\nframe=0,9\n"), false,
         1, 1},
        {"zero rate", "[project]\n[scene.0]\nscene=0\nvideo.width=640\nvideo.height=480\nvideo.rate=0\nvideo.scale=1\n",
         true, 0, 0},
        {"zero width", "[project]\n[scene.0]\nscene=0\nvideo.width=0\nvideo.height=480\nvideo.rate=30\nvideo.scale=1\n",
         true, 0, 0},
        {"scene without scale", "[project]\n[scene.0]\nscene=0\nvideo.width=640\nvideo.height=480\nvideo.rate=30\n",
         true, 0, 0},
        {"layer without index", header + "[layer.0]\nname=x\n", true, 0, 0},
        {"truncated in the middle of a line", header.substr(0, header.size() - 4), true, 0, 0},
    };
    for (const Case& c : cases) {
        Project project;
        const std::wstring path = write("hostile.svp2", c.text);
        // Scene-level damage makes the whole load throw. Object-level damage is counted and
        // skipped.
        if (c.fails) {
            EXPECT_THROW(project.loadProjectFile(path), std::exception) << c.what;
            continue;
        }
        int failed = -1;
        EXPECT_NO_THROW(failed = project.loadProjectFile(path)) << c.what;
        EXPECT_EQ(failed, c.failed) << c.what;
        int objects = 0;
        for (const auto& scene : project.getSceneList()) {
            for (int layer = 0; layer < scene->getLayerCount(); ++layer) {
                const auto& list = scene->getLayer(layer).objects;
                objects += static_cast<int>(list.size());
                // Within a layer, each kept object must start after the previous one ends,
                // whichever objects the loader dropped.
                for (size_t i = 1; i < list.size(); ++i) {
                    EXPECT_GT(list[i]->start, list[i - 1]->end) << c.what << ": overlap kept";
                }
            }
            // A huge layer number in a file must not grow the layer table past maxLayer.
            EXPECT_LE(scene->getLayerCount(), Edit::LayerObjectManager::maxLayer + 1) << c.what;
        }
        EXPECT_EQ(objects, c.objects) << c.what;
    }
}

TEST_F(ProjectFileTest, DisplayKeysOutOfRangeKeepTheirDefaults)
{
    // A default-constructed state gives the expected fallback for every rejected key.
    const Edit::SceneEditState defaults;
    const struct {
        std::string integer;
        std::string number;
        bool kept;
    } cases[] = {
        {"0", "nan", false}, {"-2147483648", "inf", false},   {"0", "-inf", false}, {"-1", "3e38", false},
        {"0", "0", false},   {"-2147483648", "-3e38", false}, {"5", "5", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.integer + " " + c.number);
        std::string text = "[project]\n[scene.0]\nscene=0\nvideo.width=640\nvideo.height=480\nvideo.rate=30\n"
                           "video.scale=1\n";
        // All three integer keys get the same value, and all three float keys get the same number.
        // The range key gets 50 only in the accepted row, so each row tests a single value for
        // each kind.
        for (const char* key : {"display.grid.width", "display.grid.height", "display.tempo.beat"}) {
            text += std::string(key) + "=" + c.integer + "\n";
        }
        for (const char* key : {"display.grid.step", "display.tempo.bpm", "display.tempo.offset"}) {
            text += std::string(key) + "=" + c.number + "\n";
        }
        // NaN, infinities, zero, negatives and 3e38 are all rejected, and only the row with 5 and
        // 50 is taken.
        text += "display.grid.range=" + (c.kept ? std::string("50") : c.number) + "\n";
        Project project;
        ASSERT_EQ(project.loadProjectFile(write("display.svp2", text)), 0);
        const auto& state = project.findScene(0)->editState;
        EXPECT_EQ(state.gridWidth, c.kept ? 5 : defaults.gridWidth);
        EXPECT_EQ(state.gridHeight, c.kept ? 5 : defaults.gridHeight);
        EXPECT_EQ(state.gridStep, c.kept ? 5.0f : defaults.gridStep);
        EXPECT_EQ(state.gridRange, c.kept ? 50.0f : defaults.gridRange);
        EXPECT_EQ(state.tempoBeatPerMinute, c.kept ? 5.0f : defaults.tempoBeatPerMinute);
        // No beats per bar and no offset are settings of their own (the tempo dialog allows them).
        EXPECT_EQ(state.tempoBeatTime, c.kept ? 5 : c.integer == "0" ? 0 : defaults.tempoBeatTime);
        EXPECT_EQ(state.tempoOffsetTime, c.kept ? 5.0f : c.number == "0" ? 0.0f : defaults.tempoOffsetTime);
    }
}

TEST_F(ProjectFileTest, GroupsAreKeptApartAcrossScenes)
{
    Project project;
    auto& root = *project.getScene(0);
    auto& other = *project.getScene(1);
    auto a = root.createObject(blurName, 0, 0, 9);
    auto b = other.createObject(blurName, 0, 0, 9);
    auto c = other.createObject(blurName, 1, 0, 9);
    // a gets a group of its own in the root scene, while b and c share one group in the other
    // scene. After the round trip a's group must not be merged with theirs.
    Edit::Group::join(std::make_shared<Edit::Group>(), *a);
    const auto shared = std::make_shared<Edit::Group>();
    Edit::Group::join(shared, *b);
    Edit::Group::join(shared, *c);
    root.updateLayerObjects();
    other.updateLayerObjects();
    const auto path = install.data() / "groups.svp2";
    project.saveProjectFile(path.wstring());

    Project loaded;
    ASSERT_EQ(loaded.loadProjectFile(path.wstring()), 0);
    const auto& la = loaded.findScene(0)->getLayer(0).objects.at(0);
    const auto& lb = loaded.findScene(1)->getLayer(0).objects.at(0);
    const auto& lc = loaded.findScene(1)->getLayer(1).objects.at(0);
    EXPECT_NE(la->group, lb->group);
    EXPECT_EQ(lb->group, lc->group);
}

TEST_F(ProjectFileTest, RebasingReplacesTheMatchedFolderWhateverItsCase)
{
    Project project;
    project.path = L"C:\\Old\\Project\\a.svp2";
    auto& scene = *project.getScene(0);
    const auto present = install.data() / L"present.png";
    TempInstall::write(present, "x");
    const std::wstring paths[] = {L"c:\\old\\PROJECT\\media\\b.png", present.wstring(), L"D:\\elsewhere\\c.png"};
    for (int i = 0; i < 3; ++i) {
        auto object = scene.createObject(videoInputName, i, 0, 9);
        static_cast<VideoInput&>(*object->effects[0]).file.path = paths[i];
    }
    scene.updateLayerObjects();
    const auto fileOf = [&](int layer) {
        return static_cast<VideoInput&>(*scene.getLayer(layer).objects.at(0)->effects[0]).file.path;
    };

    int asked = 0;
    // The callback is asked once per call, even though only one stored path matches the old
    // folder. Declining leaves every path as it was.
    project.updateEffectItemFilePath(L"E:\\New\\a.svp2", [&] {
        ++asked;
        return false;
    });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(fileOf(0), paths[0]);

    // Accepting replaces the matched old folder, whatever its letter case, with the new project's
    // folder and keeps the rest of the path: c:\old\PROJECT\media\b.png becomes
    // E:\New\media\b.png. The other two paths are unchanged.
    project.updateEffectItemFilePath(L"E:\\New\\a.svp2", [&] {
        ++asked;
        return true;
    });
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(fileOf(0), L"E:\\New\\media\\b.png");
    EXPECT_EQ(fileOf(1), paths[1]);
    EXPECT_EQ(fileOf(2), paths[2]);
}

} // namespace
