/*
 * Alias files are IniFile documents in three forms. One object uses an "Object" section with its
 * effect sections. Several objects use sections "0", "1" and so on, each with layer, frame and
 * group. An effect chain uses effect sections named from "Effect". A frame value lists start,
 * section points and end, separated by commas. Loading into a scene first moves the span into free
 * room with findRoom, then adds the object through addPlaced, so a failing fill leaves no
 * half-built object behind.
 */
#include "edit/AliasFile.h"

#include "edit/EffectLoadBudget.h"
#include "edit/EffectLookup.h"
#include "edit/Group.h"
#include "edit/Object.h"
#include "edit/ObjectList.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/UserFileName.h"
#include "system/Exception.h"
#include "system/Text.h"

#include <algorithm>
#include <climits>
#include <functional>

namespace Edit::AliasFile {

namespace {

bool isEnd(const System::IniFile::SectionRef& section)
{
    // A section that exists but holds no values also ends a numbered sequence.
    return !section.exists() || section.getValues().empty();
}

void writeEffects(System::IniFile::Save& save, const Object& object, const std::string& section)
{
    for (size_t j = 0; j < object.effects.size(); ++j) {
        // Effect j goes into the section named from the base name and j, the same naming the
        // loaders follow until isEnd.
        save.writeSection(Object::getEffectSectionName(section, static_cast<int>(j)));
        object.effects[j]->saveIniSectionParameter(save);
    }
}

void writeFlags(System::IniFile::Save& save, const Object& object)
{
    // Only non-default flags are written; the loaders assume camera 1 and clipping 0 when a line
    // is absent.
    if (!object.camera) {
        save.writeUtf8Value("camera", "0");
    }
    if (object.clipping) {
        save.writeUtf8Value("clipping", "1");
    }
}

// Adds the object on its room and runs fill; a failure takes the object out again.
std::shared_ptr<Object> addPlaced(Scene& scene, int layer, int start, int end, const std::function<void(Object&)>& fill)
{
    const auto object = scene.addObject(layer, start, end);
    try {
        fill(*object);
    } catch (...) {
        // The object is detached before rethrowing, and the caller sees the original exception.
        scene.detachObject(*object);
        throw;
    }
    return object;
}

} // namespace

std::wstring makeAliasPath(const std::wstring& name, const wchar_t* extension)
{
    return Effect::makeUserFilePath(L"%Alias%\\", name, extension);
}

void saveObjectAlias(const std::wstring& path, const std::vector<std::shared_ptr<Object>>& objects, bool withFrame)
{
    System::IniFile::Save save(path);
    // A single object is written without a layer; several objects each carry layer, frame and
    // group number.
    if (objects.size() == 1) {
        const Object& object = *objects.front();
        save.writeSection("Object");
        if (withFrame) {
            save.writeUtf8Value("frame", object.getFrameText());
        }
        writeFlags(save, object);
        writeEffects(save, object, "Object");
    } else {
        GroupNumberMap groups;
        for (size_t i = 0; i < objects.size(); ++i) {
            const Object& object = *objects[i];
            const std::string section = std::to_string(i);
            save.writeSection(section);
            save.writeUtf8Value("layer", std::to_string(object.layer));
            save.writeUtf8Value("frame", object.getFrameText());
            writeFlags(save, object);
            // A zero number means no group, and no group line is written.
            if (const int number = groups.getNumber(object.group.get())) {
                save.writeUtf8Value("group", std::to_string(number));
            }
            writeEffects(save, object, section);
        }
    }
    save.commit();
}

void saveEffectAlias(const std::wstring& path, const Effect::EffectBase& effect)
{
    System::IniFile::Save save(path);
    save.writeSection(Object::getEffectSectionName("Effect", 0));
    effect.saveIniSectionParameter(save);
    save.commit();
}

void findRoom(const Scene& scene, int layer, int& start, int& end, const char* place)
{
    // This shifts the span past the objects that cover its start while keeping its length. It then
    // cuts the span at the next object. Example: start 10, end 19, with objects 5..14 and 20..30.
    // The first step gives 15..24, and the cut gives 15..19. The arithmetic runs in long long so
    // the end cannot overflow.
    long long a = start;
    long long b = end;
    const auto& objects = scene.getLayer(layer).objects;
    auto it = std::find_if(objects.begin(), objects.end(), [&](const auto& object) { return object->end >= a; });
    for (; it != objects.end(); ++it) {
        const Object& object = **it;
        if (object.start > a) {
            b = std::min<long long>(b, object.start - 1);
            break;
        }
        b += object.end - a + 1;
        a = object.end + 1;
    }
    // The span is rejected when it is empty or runs past maxFrame.
    if (b < a || b > LayerObjectManager::maxFrame) {
        throw System::Exception::fromMessage(place, "invalid frame number list.");
    }
    start = static_cast<int>(a);
    end = static_cast<int>(b);
}

std::shared_ptr<Object> loadObjectAliasFile(Scene& scene, const System::IniFile& file, int layer, int frame,
                                            int defaultEnd)
{
    constexpr const char* place = "Edit::LayerObjectManager::loadObjectAliasFile";
    // An alias saved without frames and flags has an empty but present "Object" section.
    const auto section = file.getSection("Object");
    if (!section.exists()) {
        throw System::Exception::fromMessage(place, "no object section.");
    }
    // Fewer than two values count as no frame list. Example: "100,150,300" at frame 50 gives the
    // span 50..250, with a section point at 100. The length is at least 1 and is capped at
    // INT_MAX.
    const auto frames = section.findValue("frame").split(",");
    std::vector<int> values;
    if (frames.size() >= 2) {
        for (const auto& value : frames) {
            values.push_back(value.toInt());
        }
    }
    int a = frame;
    int b = values.empty() ? defaultEnd
                           : static_cast<int>(std::min<long long>(
                                 INT_MAX, a + std::max<long long>(1LL * values.back() - values.front(), 1)));
    if (layer < 0 || layer > LayerObjectManager::maxLayer || a < 0) {
        throw System::Exception::fromMessage(place, "invalid frame number list.");
    }
    // The layer must exist before findRoom reads it through getLayer.
    scene.ensureLayer(layer);
    findRoom(scene, layer, a, b, place);
    return addPlaced(scene, layer, a, b, [&](Object& object) {
        object.camera = section.findValue("camera").toInt(1) != 0;
        object.clipping = section.findValue("clipping").toInt(0) != 0;
        for (size_t i = 1; i + 1 < values.size(); ++i) {
            // Points move by the same offset as the start. When findRoom has shifted or shortened
            // the span, a point that falls outside a section throws.
            const long long point = 1LL * a + values[i] - values.front();
            if (point <= INT_MIN || point >= INT_MAX || !object.isInsideSection(static_cast<int>(point))) {
                throw System::Exception::fromMessage(place, "invalid frame number list.");
            }
            object.addSection(static_cast<int>(point), nullptr);
        }
        object.loadEffectIniFile(file, "Object");
    });
}

std::shared_ptr<Object> loadObjectAliasFileEffect(Scene& scene, const System::IniFile& file, int layer, int frame,
                                                  int end)
{
    constexpr const char* place = "Edit::LayerObjectManager::loadObjectAliasFileEffect";
    // Here the end is the caller's default length, since an effect file carries no frames.
    if (layer < 0 || layer > LayerObjectManager::maxLayer || frame < 0) {
        throw System::Exception::fromMessage(place, "invalid frame number list.");
    }
    int a = frame;
    int b = end;
    scene.ensureLayer(layer);
    findRoom(scene, layer, a, b, place);
    return addPlaced(scene, layer, a, b, [&](Object& object) { loadEffectAliasFile(object, file, nullptr); });
}

void loadEffectAliasFile(Object& object, const System::IniFile& file, const Effect::EffectBase* after)
{
    // A file whose first effect section is missing or empty is refused before the object is
    // touched.
    if (isEnd(file.getSection(Object::getEffectSectionName("Effect", 0)))) {
        throw System::Exception::fromMessage("Edit::Object::loadEffectAliasFile", "no effect defined.");
    }
    EffectLoadBudget budget(object);
    for (int j = 0;; ++j) {
        const auto section = file.getSection(Object::getEffectSectionName("Effect", j));
        if (isEnd(section)) {
            break;
        }
        budget.addSection(section);
        const auto effect = object.setEffectByDefine(EffectLookup::find(section.getValue("effect.name").toString()));
        effect->loadIniSectionParameter(section);
        // The effect gets one value set per section of the object.
        EffectManager::resizeSectionValues(*effect, object.getSectionCount());
        // The first effect is always kept. A later one that breaks the budget is removed and
        // reported, and loading stops there.
        if (j > 0 && !budget.holds(object)) {
            object.removeEffect(effect.get());
            EffectLoadBudget::reportDropped(file, "Effect", j);
            break;
        }
        // Each loaded effect becomes the new `after`, so the file's order is kept behind the
        // original position.
        if (after) {
            object.moveLastEffectAfter(effect.get(), after);
            after = effect.get();
        }
    }
}

bool pushObjectAliasFileToObjectList(ObjectList& list, const System::IniFile& file, const std::string& section,
                                     GroupNumberMap& groups)
{
    constexpr const char* place = "Edit::LayerObjectManager::pushObjectAliasFileToObjectList";
    const auto values = file.getSection(section);
    // A missing or empty section ends the list and returns false; bad layer or frame values throw
    // instead.
    if (isEnd(values)) {
        return false;
    }
    const int layer = values.getValue("layer").toInt();
    if (layer < 0 || layer > LayerObjectManager::maxLayer) {
        throw System::Exception::fromMessage(place, "invalid layer number.",
                                             System::wideToAnsi(values.getPlaceText("layer")));
    }
    const auto frames = values.getValue("frame").split(",");
    const auto invalidFrames = [&] {
        return System::Exception::fromMessage(place, "invalid frame number list.",
                                              System::wideToAnsi(values.getPlaceText("frame")));
    };
    if (frames.size() < 2) {
        throw invalidFrames();
    }
    const auto object = std::make_shared<Object>();
    object->layer = layer;
    object->start = frames.front().toInt();
    object->end = frames.back().toInt();
    // The start and end are the first and last values, and both are inclusive, so end may equal
    // start.
    if (object->start < 0 || object->end < object->start || object->end > LayerObjectManager::maxFrame) {
        throw invalidFrames();
    }
    try {
        object->camera = values.findValue("camera").toInt(1) != 0;
        object->clipping = values.findValue("clipping").toInt(0) != 0;
        for (size_t i = 1; i + 1 < frames.size(); ++i) {
            const int frame = frames[i].toInt();
            if (!object->isInsideSection(frame)) {
                throw invalidFrames();
            }
            object->addSection(frame, nullptr);
        }
        // The same group number in different sections maps to one group through the shared map.
        if (const int number = values.findValue("group").toInt(0)) {
            Group::join(groups.getGroup(number), *object);
        }
        object->loadEffectIniFile(file, section);
    } catch (...) {
        // The object leaves any group it joined, because it is discarded and never reaches the
        // list.
        object->resetGroup();
        throw;
    }
    list.objects.push_back(object);
    return true;
}

} // namespace Edit::AliasFile
