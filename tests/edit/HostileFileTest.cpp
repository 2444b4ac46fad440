/*
 * Each case is written to disk, loaded with the matching loader, and run through runTable, which
 * measures how much private memory the load added. Then expectSound checks every loaded object's
 * frame range and points, and bounds its key values by the file size. Every table also gains
 * truncated prefixes of a well-formed sample, cut every 3 bytes from the empty file upward. A last
 * test saves and reloads a large object, so the load budget does not trim files the program wrote
 * itself.
 */
#include "edit/AliasFile.h"
#include "edit/EditService.h"
#include "edit/EditTestSupport.h"
#include "edit/EffectLoadBudget.h"
#include "edit/Object.h"
#include "edit/Project.h"
#include "support/EditHookScript.h"
#include "support/TempInstall.h"
#include "system/IniFile.h"
#include "system/Text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <psapi.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Project, legacy object and alias files as a hostile user would make them: every one loads or
// is refused without a crash, keeps every object sound, and holds memory in proportion to the
// file (key values counted exactly, process memory with room for the allocator).
using namespace EditTest;
using Edit::EditService;

namespace {

namespace fs = std::filesystem;

// A minimal project with one 640x480 scene at rate 30, scale 1; the cases append their sections to
// it.
constexpr char sceneHeader[] = "[project]\nversion=2001600\n[scene.0]\nscene=0\nvideo.width=640\nvideo.height=480\n"
                               "video.rate=30\nvideo.scale=1\n";

// "0,2,4,...": a start, `points` middle points two frames apart, an end.
std::string evenFrames(int points)
{
    // For points = 2 this gives "0,2,4,6": start 0, middle points 2 and 4, end 6.
    std::string text = "0";
    for (int i = 1; i <= points + 1; ++i) {
        text += "," + std::to_string(i * 2);
    }
    return text;
}

// One object in section `name` with the given frames and effects: an input, then `filters` blurs.
std::string objectSections(const std::string& name, const std::string& keys, int filters, const char* nameKey)
{
    // With name "0" and filters 2 it writes [0] with `keys`, [0.0] naming the video input, then
    // [0.1] and [0.2] naming the blur. `nameKey` differs between the project and alias formats
    // ("effect.name") and the legacy format ("_name").
    std::string text = "[" + name + "]\n" + keys;
    text += "[" + name + ".0]\n" + nameKey + "=" + System::wideToUtf8(videoInputName) + "\n";
    for (int j = 1; j <= filters; ++j) {
        text += "[" + name + "." + std::to_string(j) + "]\n" + nameKey + "=" + System::wideToUtf8(blurName) + "\n";
    }
    return text;
}

size_t privateBytes()
{
    // The EX counters extend the basic struct, hence the cast; PrivateUsage is the process's
    // committed private memory.
    PROCESS_MEMORY_COUNTERS_EX counters{};
    ::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                           sizeof(counters));
    return counters.PrivateUsage;
}

class HostileFileTest : public testing::Test {
protected:
    HostileFileTest()
    {
        auto& hooks = Support::scriptHooks(service);
        hooks.postError = [](const std::wstring&) {};
        fs::create_directories(install.data() / L"Alias");
    }

    std::wstring write(const std::wstring& name, const std::string& bytes)
    {
        const auto path = install.data() / name;
        TempInstall::write(path, bytes);
        return path.wstring();
    }

    // Every object of the scene (of one layer when given) sound, and no more key values than
    // the file could describe.
    void expectSound(const std::string& what, size_t fileSize, const Edit::Scene& scene, int onlyLayer = -1)
    {
        // Points are checked as offsets from the start: strictly increasing, above 0, and below
        // the object's length. For start 10 and end 40, every point lies in 1..30. Key values are
        // capped at 65536 plus 16 per file byte, so a 1000-byte file allows at most 81536.
        size_t values = 0;
        for (int layer = 0; layer < scene.getLayerCount(); ++layer) {
            if (onlyLayer >= 0 && layer != onlyLayer) {
                continue;
            }
            for (const auto& object : scene.getLayer(layer).objects) {
                EXPECT_LE(0, object->start) << what;
                EXPECT_LE(object->start, object->end) << what;
                EXPECT_LE(object->end, Edit::LayerObjectManager::maxFrame) << what;
                int previous = 0;
                for (const int point : object->points) {
                    EXPECT_LT(previous, point) << what;
                    previous = point;
                }
                EXPECT_LT(previous, object->end - object->start + 1) << what;
                values += Edit::EffectLoadBudget::countKeyValues(*object);
            }
        }
        EXPECT_LE(values, 64 * 1024 + 16 * fileSize) << what;
    }

    void expectProjectSound(const std::string& what, size_t fileSize)
    {
        for (const auto& scene : service.getProject().getSceneList()) {
            expectSound(what, fileSize, *scene);
        }
    }

    TestLookup lookup;
    TempInstall install;
    Event::EventService events;
    EditService service{events};
};

struct HostileCase {
    std::string what;
    std::string text;
};

// Loads each case with `load` (which may fail), then checks the project and the memory it took.
void runTable(const std::vector<HostileCase>& cases, const std::function<void(const std::string& text)>& load,
              const std::function<void(const std::string& what, size_t size)>& check)
{
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = privateBytes();
        load(c.text);
        // Taking the min keeps a shrink from wrapping the unsigned difference; it then counts as
        // zero growth.
        const size_t grown = privateBytes() - std::min(privateBytes(), before);
        // Allows 32 bytes per file byte plus 64 MiB of slack for the allocator.
        EXPECT_LE(grown, 32 * c.text.size() + 64u * 1024 * 1024) << c.what;
        check(c.what, c.text.size());
    }
}

} // namespace

TEST_F(HostileFileTest, ProjectFiles)
{
    // The cases cover 20000 points times 2000 blurs, points out of order, frame and layer values
    // at the int limits, non-finite display values, names full of separator characters, 5000
    // scenes, and 20000 object sections outside the numbering.
    std::vector<HostileCase> cases = {
        {"points times effects",
         sceneHeader + objectSections("0", "layer=0\nframe=" + evenFrames(20000) + "\n", 2000, "effect.name")},
        {"points out of order", std::string(sceneHeader) + "[0]\nlayer=0\nframe=0,90,80,70,100\n[0.0]\neffect.name=" +
                                    System::wideToUtf8(videoInputName) + "\n"},
        {"frames at the limits", std::string(sceneHeader) + "[0]\nlayer=2147483647\nframe=-2147483648,2147483647\n"},
        {"display keys", std::string(sceneHeader) + "display.grid.step=nan\ndisplay.tempo.bpm=inf\n"
                                                    "display.tempo.beat=-2147483648\ndisplay.grid.width=0\n"},
        {"names with separators", "[project]\n[scene.0]\nscene=0\nname=a=b;[c]|d\nvideo.width=1\nvideo.height=1\n"
                                  "video.rate=1\nvideo.scale=1\n[layer.0]\nlayer=0\nname=[x]=|;\n"},
        {"thousands of scenes",
         [] {
             std::string text = "[project]\n";
             for (int i = 0; i < 5000; ++i) {
                 text += "[scene." + std::to_string(i) + "]\nscene=" + std::to_string(i) +
                         "\nvideo.width=1\nvideo.height=1\nvideo.rate=1\nvideo.scale=1\n";
             }
             return text;
         }()},
        {"thousands of sections out of the numbering",
         [] {
             std::string text = sceneHeader;
             for (int i = 1; i < 20000; ++i) {
                 text += "[" + std::to_string(i) + "]\nlayer=0\nframe=0,1\n";
             }
             return text;
         }()},
    };
    // A well-formed project with a named layer, a grouped object with two points and two blurs;
    // its prefixes become the "cut at" cases.
    const std::string sample = std::string(sceneHeader) + "[layer.0]\nlayer=1\nname=n\n" +
                               objectSections("0", "layer=1\nframe=0,30,60\ngroup=1\n", 2, "effect.name");
    for (size_t length = 0; length < sample.size(); length += 3) {
        cases.push_back({"cut at " + std::to_string(length), sample.substr(0, length)});
    }
    // One file is rewritten for every case; a failed load is allowed, and only soundness and
    // memory are checked.
    const std::wstring path = write(L"hostile.svp2", "");
    runTable(
        cases,
        [&](const std::string& text) {
            TempInstall::write(path, text);
            service.getProjectCommands().loadProject(path);
        },
        [&](const std::string& what, size_t size) { expectProjectSound(what, size); });

    // The budget only ever drops effects of files nobody wrote: one written with every key value
    // spelled out keeps all of them.
    TempInstall::write(path, cases[0].text);
    ASSERT_TRUE(service.getProjectCommands().loadProject(path));
    const auto& loaded = service.getCurrentScene()->getLayer(0).objects.at(0);
    // evenFrames(20000) yields 20002 numbers: a start, 20000 middle points and an end.
    EXPECT_EQ(loaded->points.size(), 20000u);
    // The input plus 2000 blurs would be 2001 effects. The budget has to drop some of them but not
    // all.
    EXPECT_LT(loaded->effects.size(), 2001u);
    EXPECT_GT(loaded->effects.size(), 1u);
}

TEST_F(HostileFileTest, AWrittenProjectKeepsEveryEffect)
{
    std::shared_ptr<Edit::Object> object;
    {
        auto section = service.createUpdateSection();
        section.layersChanged = true;
        // One object over frames 0 to 4000, split every 2 frames into 1999 points, then given 200
        // blurs.
        object = section.getScene().createObject(videoInputName, 0, 0, 4000);
        for (int frame = 2; frame < 4000; frame += 2) {
            object->addSection(frame, nullptr);
        }
        for (int j = 0; j < 200; ++j) {
            object->addEffectByName(blurName);
        }
    }
    const std::wstring path = (install.data() / L"written.svp2").wstring();
    ASSERT_TRUE(service.getProjectCommands().saveProject(path, false));
    ASSERT_TRUE(service.getProjectCommands().loadProject(path));
    const auto& loaded = service.getCurrentScene()->getLayer(0).objects.at(0);
    // Saving and reloading gives back the same number of points and effects, so the budget trims
    // nothing the program itself wrote.
    EXPECT_EQ(loaded->points.size(), object->points.size());
    EXPECT_EQ(loaded->effects.size(), object->effects.size());
}

TEST_F(HostileFileTest, LegacyObjectFiles)
{
    // Legacy files use a different header and the "_name" key; the cases push start, end and layer
    // to the int extremes and add 3000 effects.
    const std::string header = "[layrix]\nwidth=640\nheight=480\nrate=30\nscale=1\n";
    std::vector<HostileCase> cases = {
        {"most negative start", header + objectSections("0", "layer=1\nstart=-2147483648\nend=10\n", 0, "_name")},
        {"most negative end", header + objectSections("0", "layer=1\nstart=1\nend=-2147483648\n", 0, "_name")},
        {"most negative layer", header + objectSections("0", "layer=-2147483648\nstart=1\nend=10\n", 0, "_name")},
        {"largest values",
         header + objectSections("0", "layer=2147483647\nstart=2147483647\nend=2147483647\n", 0, "_name")},
        {"effects", header + objectSections("0", "layer=1\nstart=1\nend=40000\n", 3000, "_name")},
    };
    const std::string sample = header + objectSections("0", "layer=1\nstart=1\nend=10\n", 1, "_name") +
                               objectSections("1", "layer=1\nstart=11\nend=20\nchain=1\n", 0, "_name");
    for (size_t length = 0; length < sample.size(); length += 3) {
        cases.push_back({"cut at " + std::to_string(length), sample.substr(0, length)});
    }
    // Each case gets its own file name through this counter.
    int file = 0;
    bool loaded = false;
    runTable(
        cases,
        [&](const std::string& text) {
            // Legacy files are read in their own code page; these bytes are ASCII but the names.
            const std::wstring wide = System::utf8ToWide(text);
            // The first call, with -1 as the length, returns the needed size including the
            // terminator. The second call fills the buffer, and pop_back drops that terminator.
            std::string bytes(::WideCharToMultiByte(932, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr), '\0');
            ::WideCharToMultiByte(932, 0, wide.c_str(), -1, bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                  nullptr);
            bytes.pop_back();
            // Records whether the loader accepted the file, which the check below needs.
            loaded = service.getSceneCommands().loadSceneFromLroFile(
                write(L"legacy" + std::to_wstring(file++) + L".lro", bytes));
        },
        // A loaded file becomes the current scene; a refused one leaves the previous one.
        [&](const std::string& what, size_t size) {
            if (loaded) {
                expectSound(what, size, *service.getCurrentScene());
            }
        });
}

TEST_F(HostileFileTest, AliasFiles)
{
    std::vector<HostileCase> cases = {
        {"points times effects", objectSections("Object", "frame=" + evenFrames(20000) + "\n", 2000, "effect.name")},
        {"frames at the limits", objectSections("Object", "frame=-2147483648,5,2147483647\n", 0, "effect.name")},
        {"effect alias with thousands of effects",
         [] {
             std::string text;
             for (int j = 0; j < 3000; ++j) {
                 text += "[Effect." + std::to_string(j) + "]\neffect.name=" + System::wideToUtf8(blurName) + "\n";
             }
             return text;
         }()},
    };
    const std::string sample = objectSections("Object", "frame=0,5,10\n", 1, "effect.name");
    for (size_t length = 0; length < sample.size(); length += 3) {
        cases.push_back({"cut at " + std::to_string(length), sample.substr(0, length)});
    }
    int layer = 0;
    runTable(
        cases,
        [&](const std::string& text) {
            // All cases overwrite the same alias file and read it back through IniFile, as a drop
            // would.
            const std::wstring path = write(L"Alias\\hostile.object", text);
            System::IniFile file;
            file.loadFile(path);
            auto section = service.createUpdateSection();
            section.layersChanged = true;
            auto& scene = section.getScene();
            // Each case on a layer of its own, over an object with many points, as an alias may
            // be dropped on one.
            const int target = layer++;
            try {
                // Loads the object alias over frames 0 to 100, then the same file as an effect
                // alias over frames 200000 to 210000. A refusal may surface as an exception, which
                // is ignored, since only the resulting layer is checked.
                Edit::AliasFile::loadObjectAliasFile(scene, file, target, 0, 100);
            } catch (const std::exception&) {
            }
            try {
                Edit::AliasFile::loadObjectAliasFileEffect(scene, file, target, 200000, 210000);
            } catch (const std::exception&) {
            }
        },
        [&](const std::string& what, size_t size) { expectSound(what, size, *service.getCurrentScene(), layer - 1); });
}
