/*
 * Writes and reads the project file. saveProjectFile drives a Writer through the header and then
 * each scene in getSceneList order, numbering scene sections by position and layer and object
 * sections across all scenes, and commits last. loadProjectFile reads in three passes, scenes then
 * layer attributes then objects, so layers and objects may only name scenes made in the first
 * pass; each object comes from LayerObjectManager::loadObjectIniFile, which fills it through
 * Object::loadEffectIniFile. Layer and object failures are counted and returned; a missing project
 * section or a bad scene size or rate throws. A last pass rebuilds layer lists, drops overlaps and
 * checks each scene's focus.
 */
#include "edit/Project.h"

#include "edit/EffectLoadBudget.h"
#include "edit/EffectLookup.h"
#include "edit/FrameRate.h"
#include "edit/Group.h"
#include "edit/Object.h"
#include "effect/EffectBase.h"
#include "system/Exception.h"
#include "system/FileName.h"
#include "system/IniFile.h"
#include "system/Log.h"
#include "system/Text.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <type_traits>

// The project file: an ini file with the header, the scenes in display order, each followed by
// its named, locked or hidden layers and its objects with their effect sections.
namespace Edit {

namespace {

// Written as "version" in the header; loadProjectFile does not read it back.
constexpr int fileVersion = 2001600;
constexpr const char* projectObjectPlace = "Edit::LayerObjectManager::loadObjectIniFile";

// Six decimals with "%f", so 120.0 is written as "120.000000"; the loader reads it back with
// toFloat.
std::string formatFloat(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%f", value);
    return buffer;
}

// Holds one Save for the whole file plus counters that keep running across scenes, so the numbered
// "layer." and object sections each form one gapless run, which the loader walks until its first
// gap; groups_ gives each group one number for the whole file.
class Writer {
public:
    explicit Writer(const std::wstring& path) : save_(path) {}

    void writeHeader(const Project& project)
    {
        save_.writeSection("project");
        writeInt("version", fileVersion);
        save_.writeValue("file", project.path);
        writeInt("display.scene", project.displaySceneId);
    }

    void writeScene(const Scene& scene, int position)
    {
        const SceneEditState& state = scene.editState;
        save_.writeSection("scene." + std::to_string(position));
        writeInt("scene", scene.getId());
        if (!scene.name.empty()) {
            save_.writeValue("name", scene.name);
        }
        writeInt("video.width", scene.videoWidth);
        writeInt("video.height", scene.videoHeight);
        writeInt("video.rate", scene.videoRate);
        writeInt("video.scale", scene.videoScale);
        writeInt("audio.rate", scene.audioRate);
        writeInt("cursor.frame", state.cursorFrame);
        writeInt("display.frame", state.displayFrame);
        writeInt("display.layer", state.displayLayer);
        writeInt("display.zoom", state.zoom.value);
        writeInt("display.order", state.displayOrder);
        save_.writeUtf8Value("display.camera", state.cameraView.toString());
        save_.writeValue("display.grid.x", intListToString(state.gridX));
        save_.writeValue("display.grid.y", intListToString(state.gridY));
        writeInt("display.grid.width", state.gridWidth);
        writeInt("display.grid.height", state.gridHeight);
        save_.writeUtf8Value("display.grid.step", formatFloat(state.gridStep));
        save_.writeUtf8Value("display.grid.range", formatFloat(state.gridRange));
        save_.writeUtf8Value("display.tempo.bpm", formatFloat(state.tempoBeatPerMinute));
        writeInt("display.tempo.beat", state.tempoBeatTime);
        save_.writeUtf8Value("display.tempo.offset", formatFloat(state.tempoOffsetTime));

        // Layers run from 0 to the last used one; a layer's attribute section is written only when
        // it has attributes, and always before that layer's objects.
        for (int index = 0; index <= scene.getLastLayer(); ++index) {
            const LayerObjectList& list = scene.getLayer(index);
            if (list.layer->hasAttributes()) {
                writeLayer(*list.layer, scene.getId(), index);
            }
            for (const auto& object : list.objects) {
                writeObject(*object, scene);
            }
        }
    }

    void commit() { save_.commit(); }

private:
    void writeInt(const char* key, long long value) { save_.writeUtf8Value(key, std::to_string(value)); }

    void writeLayer(const Layer& layer, int sceneId, int index)
    {
        save_.writeSection("layer." + std::to_string(layerCount_++));
        writeInt("layer", index);
        // Scene 0 leaves out the key; the loader reads a missing "scene" as 0.
        if (sceneId != 0) {
            writeInt("scene", sceneId);
        }
        if (!layer.name.empty()) {
            save_.writeValue("name", layer.name);
        }
        if (layer.locked) {
            writeInt("lock", 1);
        }
        if (layer.hidden) {
            writeInt("hide", 1);
        }
    }

    void writeObject(const Object& object, const Scene& scene)
    {
        // Object sections are bare numbers, "0", "1", ..., counted over all scenes rather than per
        // scene.
        const std::string section = std::to_string(objectCount_++);
        save_.writeSection(section);
        writeInt("layer", object.layer);
        if (scene.getId() != 0) {
            writeInt("scene", scene.getId());
        }
        // Marks the scene's focused object; the loader restores the focus from this key.
        if (scene.editState.focusObject.get() == &object) {
            writeInt("focus", 1);
        }
        // The loader splits this text on ",", taking the first number as start, the last as end
        // and any between as section points.
        save_.writeUtf8Value("frame", object.getFrameText());
        if (!object.camera) {
            writeInt("camera", 0);
        }
        if (object.clipping) {
            writeInt("clipping", 1);
        }
        // A result of 0 writes no key, which the loader reads as no group.
        if (const int number = groups_.getNumber(object.group.get())) {
            writeInt("group", number);
        }
        // Effect sections are named from the object's section and the effect's index, in effect
        // order; the loader reads them back in that order until the first gap.
        for (size_t j = 0; j < object.effects.size(); ++j) {
            save_.writeSection(Object::getEffectSectionName(section, static_cast<int>(j)));
            object.effects[j]->saveIniSectionParameter(save_);
        }
    }

    System::IniFile::Save save_;
    GroupNumberMap groups_;
    int layerCount_ = 0;
    int objectCount_ = 0;
};

// A section that ends a numbered run: missing or without keys.
bool isEndSection(const System::IniFile::SectionRef& section)
{
    return !section.exists() || section.getValues().empty();
}

int readPositiveKey(const System::IniFile::SectionRef& section, const char* key)
{
    const System::IniFile::VALUE& read = section.getValue(key);
    const int value = read.toInt();
    if (value <= 0) {
        // The value's place names the file and the line.
        throw System::Exception::fromMessage("Edit::Scene::loadIniFile", "invalid scene parameter.",
                                             System::wideToAnsi(read.getPlaceText()));
    }
    return value;
}

// Keeps the value when the file's lies in [minimum, maximum]: NaN, infinity, a zero grid or the
// most negative beat keep the default, as the rates do, since the guides divide by them.
template <typename Number>
void readInRange(const System::IniFile::VALUE& value, Number& target, Number minimum, Number maximum)
{
    // Starting from target makes a missing key keep the current value; a gridStep of 0.5 lies
    // outside 1 to 10000 and also keeps it.
    Number read = target;
    if constexpr (std::is_same_v<Number, int>) {
        read = value.toInt(target);
    } else {
        read = value.toFloat(target);
    }
    if (read >= minimum && read <= maximum) {
        target = read;
    }
}

void loadScene(Scene& scene, const System::IniFile::SectionRef& section)
{
    SceneEditState& state = scene.editState;
    // An empty or missing name falls back to the default name for the scene's id.
    scene.name = section.findValue("name").toString(L"");
    if (scene.name.empty()) {
        scene.name = Scene::getDefaultName(scene.getId());
    }
    // Zero or negative sizes and rates would divide by zero in every time computation.
    scene.videoWidth = readPositiveKey(section, "video.width");
    scene.videoHeight = readPositiveKey(section, "video.height");
    scene.videoRate = readPositiveKey(section, "video.rate");
    scene.videoScale = readPositiveKey(section, "video.scale");
    scene.audioRate = section.findValue("audio.rate").toInt(48000);
    if (scene.audioRate <= 0) {
        scene.audioRate = 48000;
    }
    // Positions are clamped rather than rejected; cursor.frame=-5 loads as 0, and one past
    // maxFrame as maxFrame.
    state.cursorFrame = std::clamp(section.findValue("cursor.frame").toInt(0), 0, LayerObjectManager::maxFrame);
    state.displayFrame = std::clamp(section.findValue("display.frame").toInt(0), 0, LayerObjectManager::maxFrame);
    state.displayLayer = std::clamp(section.findValue("display.layer").toInt(0), 0, LayerObjectManager::maxLayer);
    int zoom = section.findValue("display.zoom").toInt(SceneEditState::defaultZoom);
    // A zero or negative zoom gives the default zoom.
    state.zoom.value = zoom > 0 ? zoom : SceneEditState::defaultZoom;
    state.zoom.setCheck(Scene::zoomCheck().get());
    // Display order defaults to the scene id when the key is missing.
    state.displayOrder = section.findValue("display.order").toInt(scene.getId());
    state.cameraView.fromString(section.findValue("display.camera").text);
    // The grid lists are replaced only when the key has text, so an empty value keeps the scene's
    // current lists.
    if (const auto& grid = section.findValue("display.grid.x"); !grid.text.empty()) {
        state.gridX = stringToIntList(grid.toString());
    }
    if (const auto& grid = section.findValue("display.grid.y"); !grid.text.empty()) {
        state.gridY = stringToIntList(grid.toString());
    }
    // The ranges of the grid and tempo dialogs; grid sizes only need to be positive.
    readInRange(section.findValue("display.grid.width"), state.gridWidth, 1, INT_MAX);
    readInRange(section.findValue("display.grid.height"), state.gridHeight, 1, INT_MAX);
    readInRange(section.findValue("display.grid.step"), state.gridStep, 1.0f, 10000.0f);
    readInRange(section.findValue("display.grid.range"), state.gridRange, 10.0f, 100000.0f);
    readInRange(section.findValue("display.tempo.bpm"), state.tempoBeatPerMinute, 1.0f, 1000.0f);
    readInRange(section.findValue("display.tempo.beat"), state.tempoBeatTime, 0, 100);
    readInRange(section.findValue("display.tempo.offset"), state.tempoOffsetTime, -3600.0f, 3600.0f);
}

// The scene a layer or object section names. Only scenes the file declares are used, so that a
// crafted file cannot make a scene per object.
Scene& findDeclaredScene(Project& project, const System::IniFile::SectionRef& section)
{
    // A missing "scene" key means scene 0, matching the Writer, which leaves it out for scene 0.
    const int id = section.findValue("scene").toInt(0);
    const auto scene = project.findScene(id);
    if (!scene) {
        throw System::Exception::fromMessageFormat(projectObjectPlace, "scene not defined.", L"scene=%d", id);
    }
    return *scene;
}

void loadLayer(Project& project, const System::IniFile::SectionRef& section)
{
    Scene& scene = findDeclaredScene(project, section);
    const int index = section.getValue("layer").toInt();
    // The layer list is grown to the index first, so the layer is present for its attributes to be
    // set.
    scene.ensureLayer(index);
    Layer& layer = *scene.getLayer(index).layer;
    layer.name = section.findValue("name").toString(L"");
    layer.locked = section.findValue("lock").toInt(0) != 0;
    layer.hidden = section.findValue("hide").toInt(0) != 0;
}

} // namespace

void Project::saveProjectFile(const std::wstring& filePath) const
{
    // Scene sections take their position in this list, so "scene.0" is the first scene listed and
    // the scene's id is a separate key.
    Writer writer(filePath);
    writer.writeHeader(*this);
    const auto scenes = getSceneList();
    for (size_t i = 0; i < scenes.size(); ++i) {
        writer.writeScene(*scenes[i], static_cast<int>(i));
    }
    writer.commit();
}

int Project::loadProjectFile(const std::wstring& filePath)
{
    System::IniFile file;
    // As the UTF-8 text of any program: editors on Windows start the files they save with a
    // byte-order mark.
    file.loadFile(filePath, false, CP_UTF8);

    // Anything else (an empty file, random bytes, UTF-16 or plain text) would read as an empty
    // project and be overwritten by the next save.
    const auto header = file.getSection("project");
    if (!header.exists()) {
        throw System::Exception::fromMessage("Edit::Project::loadProjectFile", "project section not found",
                                             System::wideToAnsi(filePath));
    }
    // The path stored inside the file, expanded; empty when the key is missing, and kept apart
    // from filePath.
    path = System::FileName::makeExpandedPath(header.findValue("file").toString(L""));
    // The scene to show after loading; 0 when the key is missing.
    displaySceneId = header.findValue("display.scene").toInt(0);

    for (int i = 0;; ++i) {
        const auto section = file.getIndexedSection("scene", i);
        if (isEndSection(section)) {
            break;
        }
        // Made here, not through getScene, whose search for the last display order would make
        // the load quadratic: the file gives every scene its order anyway.
        const int id = section.getValue("scene").toInt();
        // The map entry is made on first sight with the id as both constructor arguments; a
        // repeated id loads into the same scene again, the later section winning.
        auto& scene = scenes_[id];
        if (!scene) {
            scene = std::make_shared<Scene>(id, id);
        }
        loadScene(*scene, section);
    }

    int failed = 0;
    for (int i = 0;; ++i) {
        const auto section = file.getIndexedSection("layer", i);
        if (isEndSection(section)) {
            break;
        }
        // A layer section without a readable index is a broken file; an index out of range or an
        // undeclared scene only loses the layer's attributes.
        section.getValue("layer").toInt();
        try {
            loadLayer(*this, section);
        } catch (const std::exception&) {
            ++failed;
        }
    }

    // One map for all scenes, matching the Writer's file-wide group numbers.
    GroupNumberMap groups;
    for (int i = 0;; ++i) {
        const std::string name = std::to_string(i);
        const auto section = file.getSection(name);
        if (isEndSection(section)) {
            break;
        }
        try {
            Scene& scene = findDeclaredScene(*this, section);
            int dropped = 0;
            // dropped counts effects left out of this object for the effect budget.
            const auto object = scene.loadObjectIniFile(file, name, groups, dropped);
            // An object that lost effects counts towards the one message of the load.
            failed += dropped > 0 ? 1 : 0;
            if (section.findValue("focus").toInt(0) != 0) {
                scene.editState.focusObject = object;
            }
        } catch (const std::exception&) {
            // Logged when the exception was made; the user gets one summary message.
            ++failed;
        }
    }

    for (const auto& [id, scene] : scenes_) {
        // Layer lists are rebuilt only after all objects of every scene are in place; each object
        // dropped as an overlap counts as a failure.
        scene->updateLayerObjects();
        failed += scene->dropOverlappingObjects();
        auto& focus = scene->editState.focusObject;
        // A focus pointing at an object whose layer reads -1 after the overlap pass is cleared.
        if (focus && focus->layer == -1) {
            focus.reset();
        }
    }
    return failed;
}

// Checks the layer and the frame list before adding the object; "10,20,30" gives start 10, end 30
// and one section point at 20, and a list with a single number throws.
std::shared_ptr<Object> LayerObjectManager::loadObjectIniFile(const System::IniFile& file, const std::string& name,
                                                              GroupNumberMap& groups, int& droppedEffects)
{
    const auto section = file.getSection(name);
    const int layer = section.getValue("layer").toInt();
    const auto& frameValue = section.getValue("frame");
    if (layer < 0 || layer > maxLayer) {
        throw System::Exception::fromMessage(projectObjectPlace, "invalid layer number.",
                                             System::wideToAnsi(section.getPlaceText("layer")));
    }
    const auto frames = frameValue.split(",");
    if (frames.size() < 2) {
        throw System::Exception::fromMessage(projectObjectPlace, "not enough frame number list.",
                                             System::wideToAnsi(section.getPlaceText("frame")));
    }
    const int start = frames.front().toInt();
    const int end = frames.back().toInt();
    if (start < 0 || end < start || end > maxFrame) {
        throw System::Exception::fromMessage(projectObjectPlace, "invalid frame number list.",
                                             System::wideToAnsi(section.getPlaceText("frame")));
    }

    const auto object = addObject(layer, start, end);
    try {
        object->camera = section.findValue("camera").toInt(1) != 0;
        object->clipping = section.findValue("clipping").toInt(0) != 0;
        // Points must rise strictly and lie inside the object; "0,5,5,9" fails at the second 5.
        int previous = start;
        for (size_t i = 1; i + 1 < frames.size(); ++i) {
            // Written in order; points out of order would each be inserted at the front.
            const int frame = frames[i].toInt();
            if (frame <= previous || !object->isInsideSection(frame)) {
                throw System::Exception::fromMessage(projectObjectPlace, "invalid frame number list.",
                                                     System::wideToAnsi(section.getPlaceText("frame")));
            }
            object->addSection(frame, nullptr);
            previous = frame;
        }
        if (const int number = section.findValue("group").toInt(0)) {
            Group::join(groups.getGroup(number), *object);
        }
        // Adds the number of effects dropped for the budget; the object itself still loads.
        droppedEffects += object->loadEffectIniFile(file, name);
    } catch (...) {
        object->resetGroup();
        detachObject(*object);
        throw;
    }
    return object;
}

int Object::loadEffectIniFile(const System::IniFile& file, const std::string& objectSection)
{
    // Budget for this object's effects, built from its object section and fed each effect section
    // before that effect is made.
    EffectLoadBudget budget(*this, file.getSection(objectSection));
    int j = 0;
    for (;; ++j) {
        const auto section = file.getSection(getEffectSectionName(objectSection, j));
        if (isEndSection(section)) {
            break;
        }
        budget.addSection(section);
        // The effect's current name; EffectLookup::find is used with no legacy mapping.
        const std::wstring name = section.getValue("effect.name").toString();
        const auto effect = setEffectByDefine(EffectLookup::find(name));
        effect->loadIniSectionParameter(section);
        EffectManager::resizeSectionValues(*effect, getSectionCount());
        // The first effect is always kept; a later one that overruns the budget is removed, the
        // rest are skipped, and reportDropped's result is returned to the caller.
        if (j > 0 && !budget.holds(*this)) {
            removeEffect(effect.get());
            return EffectLoadBudget::reportDropped(file, objectSection, j);
        }
    }
    // Zero only when the first effect section is missing or empty; such an object throws and is
    // detached by its caller.
    if (j == 0) {
        throw System::Exception::fromMessageFormat("Edit::Object::loadEffectIniFile", "no effect defined.",
                                                   L"section=%hs", objectSection.c_str());
    }
    return 0;
}

} // namespace Edit
