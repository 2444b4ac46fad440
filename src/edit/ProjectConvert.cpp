/*
 * Converts a legacy object file into objects of an existing scene. loadSceneFromLro reads the
 * header section into the scene's size and rates, then walks the numbered object sections "0",
 * "1", ... until one is missing or empty. Each object is placed, joined to its numbered group and
 * filled by loadEffects, which maps each old effect name through convertOldScript and
 * findLegacyEffect to a current prototype. A failing object is detached and counted instead of
 * ending the load; only a missing header or a bad header value throws.
 */
#include "edit/ProjectConvert.h"

#include "effect/script/OldScriptTable.h"

#include "edit/EffectLoadBudget.h"
#include "edit/EffectLookup.h"
#include "edit/Group.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/item/EffectItemNumber.h"
#include "system/Exception.h"
#include "system/FileName.h"
#include "system/Text.h"

#include <climits>
#include <cstdlib>
#include <cwctype>

namespace Edit {

namespace {

// Place names given to the exceptions, so a logged failure says which step rejected the file.
constexpr const char* scenePlace = "Edit::ProjectConvert::loadSceneFromLro";
constexpr const char* objectPlace = "Edit::LayerObjectManager::loadObjectLroFile";
constexpr const char* effectPlace = "Edit::Object::loadEffectLroFile";

// A numbered run ends at the first index that is missing or has no keys; with sections "0", "1"
// and an empty "2", objects 0 and 1 load and "3" is never read.
bool isEnd(const System::IniFile::SectionRef& section)
{
    return !section.exists() || section.getValues().empty();
}

// The header is read before any object, so a zero or negative size or rate throws and fails the
// whole load, naming the key's place in the file.
int readPositive(const System::IniFile::SectionRef& section, const char* key)
{
    const int value = section.getValue(key).toInt();
    if (value <= 0) {
        throw System::Exception::fromMessage("Edit::Scene::loadLroHeader", "invalid scene parameter.",
                                             System::wideToAnsi(section.getPlaceText(key)));
    }
    return value;
}

void loadLroHeader(Scene& scene, const System::IniFile::SectionRef& header, const std::wstring& title)
{
    // An empty title falls back to the default name for the scene's id.
    scene.name = title.empty() ? Scene::getDefaultName(scene.getId()) : title;
    scene.videoWidth = readPositive(header, "width");
    scene.videoHeight = readPositive(header, "height");
    scene.videoRate = readPositive(header, "rate");
    scene.videoScale = readPositive(header, "scale");
    // The audio rate is optional: missing or not positive gives 48000.
    scene.audioRate = header.findValue("audio_rate").toInt(48000);
    if (scene.audioRate <= 0) {
        scene.audioRate = 48000;
    }
}

} // namespace

// Only the three generic legacy names are resolved further; any other name is returned unchanged.
// For those three, an explicit "name" key wins, else the section's "type" text is the key into the
// table [OldScript.<old name>].
std::wstring ProjectConvert::convertOldScript(const System::IniFile::SectionRef& section) const
{
    const std::wstring oldName = section.getValue("_name").toString();
    if (oldName != L"アニメーション効果" && oldName != L"カスタムオブジェクト" && oldName != L"カメラ効果") {
        return oldName;
    }
    std::wstring scriptName = section.findValue("name").toString(L"");
    if (!scriptName.empty()) {
        return scriptName;
    }
    // The table's section name is "OldScript." followed by the UTF-8 old name; the "type" text is
    // used as written.
    const auto table = effectConf_.getSection("OldScript." + System::wideToUtf8(oldName));
    return table.getValue(section.getValue("type").text).toString();
}

int ProjectConvert::loadSceneFromLro(Scene& scene, const std::wstring& path) const
{
    System::IniFile file;
    file.loadFile(path, false, legacyCodePage);
    const auto header = file.getSection("layrix");
    if (isEnd(header)) {
        throw System::Exception::fromMessage(scenePlace, "layrix section not found", System::wideToAnsi(path));
    }
    loadLroHeader(scene, header, System::FileName::getTitle(System::FileName::makeExpandedPath(path)));

    // Legacy track texts of the number items convert through effect.conf's track modes.
    Effect::loadOldScriptTables(effectConf_);
    // Maps the file's group numbers to groups for this load only, so objects carrying the same
    // number end up in one group.
    GroupNumberMap groups;
    // The last object kept standalone; a following section marked "chain" tries to join it.
    std::shared_ptr<Object> previous;
    int failed = 0;
    for (int i = 0;; ++i) {
        const std::string name = std::to_string(i);
        const auto section = file.getSection(name);
        if (isEnd(section)) {
            break;
        }
        std::shared_ptr<Object> object;
        try {
            // Counted from 1 in the file; 64 bits, so that INT_MIN cannot wrap past the checks.
            const long long layer = section.getValue("layer").toInt() - 1LL;
            const long long start = section.getValue("start").toInt() - 1LL;
            const long long end = section.getValue("end").toInt() - 1LL;
            // After the shift, layer=0 in the file becomes -1 and throws here.
            if (layer < 0 || layer > LayerObjectManager::maxLayer) {
                throw System::Exception::fromMessage(objectPlace, "invalid layer number.",
                                                     System::wideToAnsi(section.getPlaceText("layer")));
            }
            // A file's start=1, end=1 becomes a one-frame object at frame 0; end before start
            // throws.
            if (start < 0 || end < start || end > LayerObjectManager::maxFrame) {
                throw System::Exception::fromMessage(objectPlace, "invalid frame number list.",
                                                     System::wideToAnsi(section.getPlaceText("end")));
            }
            object = scene.addObject(static_cast<int>(layer), static_cast<int>(start), static_cast<int>(end));
            // Once added, the object must leave the scene again if grouping or its effects fail;
            // this inner catch detaches it and rethrows so the outer catch counts it.
            try {
                if (const int number = section.findValue("group").toInt(0)) {
                    Group::join(groups.getGroup(number), *object);
                }
                loadEffects(*object, file, name);
            } catch (...) {
                object->resetGroup();
                scene.detachObject(*object);
                throw;
            }
        } catch (const std::exception&) {
            ++failed;
            continue;
        }
        // When joinChain reports success the new object is detached and previous is not replaced,
        // so a run of chained sections all join the same earlier object; with no previous or a
        // failed join the object stays and becomes previous.
        if (section.findValue("chain").toInt(0) != 0 && previous && object->joinChain(*previous)) {
            object->resetGroup();
            scene.detachObject(*object);
        } else {
            previous = object;
        }
    }
    scene.updateLayerObjects();
    // Overlaps are removed only after every object is in the lists; each object dropped counts as
    // a failure.
    failed += scene.dropOverlappingObjects();
    return failed;
}

void ProjectConvert::loadEffects(Object& object, const System::IniFile& file, const std::string& objectSection) const
{
    const auto section = file.getSection(objectSection);
    // Camera defaults to on and overlay to off when the keys are missing.
    object.camera = section.findValue("camera").toInt(1) != 0;
    const bool overlay = section.findValue("overlay").toInt(0) != 0;
    EffectLoadBudget budget(object, section);
    int j = 0;
    for (;; ++j) {
        const auto effectSection = file.getSection(Object::getEffectSectionName(objectSection, j));
        if (isEnd(effectSection)) {
            break;
        }
        budget.addSection(effectSection);
        const Effect::EffectBase& prototype = findLegacyEffect(convertOldScript(effectSection));
        // Without overlay the first effect decides the object's kind, and a filter that is not a
        // camera filter cannot be that first effect.
        if (j == 0 && !overlay && prototype.kind == Effect::EffectBase::KindFilter &&
            prototype.media != Effect::EffectBase::MediaCamera) {
            throw System::Exception::fromMessage(effectPlace, "filter object not support",
                                                 System::wideToAnsi(prototype.name));
        }
        const auto effect = object.setEffectByDefine(prototype);
        effect->loadLroSectionParameter(effectSection);
        EffectManager::resizeSectionValues(*effect, object.getSectionCount());
        // The first effect is always kept, whatever the budget; from the second on, an effect that
        // overruns the budget is removed and the remaining sections are not read.
        if (j > 0 && !budget.holds(object)) {
            object.removeEffect(effect.get());
            EffectLoadBudget::reportDropped(file, objectSection, j);
            break;
        }
    }
    // Zero only when the first effect section was missing or empty; an object without effects is
    // rejected.
    if (j == 0) {
        throw System::Exception::fromMessageFormat(effectPlace, "no effect defined.", L"section=%hs",
                                                   objectSection.c_str());
    }
}

const Effect::EffectBase& ProjectConvert::findLegacyEffect(const std::wstring& name) const
{
    // A current name is used directly; only an unknown one goes through [OldScript], and an
    // unmapped name is passed to EffectLookup::find as it stands.
    if (const auto* prototype = EffectLookup::get().findEffect(name)) {
        return *prototype;
    }
    const auto* mapped = effectConf_.getSection("OldScript").getValues().find(System::wideToUtf8(name));
    return EffectLookup::find(mapped ? System::utf8ToWide(mapped->text) : name);
}

} // namespace Edit
