/*
 * Keeps a project's scenes in a hash table keyed by id. Scenes are created on demand behind the
 * others in display order, listed in that order, and deleted or cleared only after their layers
 * have been emptied. Two scans walk every object's effect chain on every layer: one looks for
 * script effects that carry code, and the other moves file paths from the folder the project was
 * saved in to the folder it now comes from.
 */
#include "edit/Project.h"

#include "edit/Object.h"
#include "effect/EffectBase.h"
#include "effect/script/ScriptEffect.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Text.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

namespace Edit {

namespace {

// Only the first prefix.size() characters of the text are compared, ordinally and ignoring case.
bool startsWithIgnoreCase(const std::wstring& text, const std::wstring& prefix)
{
    return text.size() >= prefix.size() &&
           ::CompareStringOrdinal(text.data(), static_cast<int>(prefix.size()), prefix.data(),
                                  static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
}

bool fileExists(const std::wstring& path)
{
    // Any readable attributes count, so a directory at the path also counts as existing.
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

size_t Project::IdHash::operator()(int id) const
{
    // Mixes the id's four bytes, lowest first, into a 64-bit value by XOR followed by a multiply
    // for each byte.
    uint64_t hash = 0xcbf29ce484222325ull;
    const auto bits = static_cast<uint32_t>(id);
    for (int i = 0; i < 4; ++i) {
        hash ^= (bits >> (i * 8)) & 0xff;
        hash *= 0x100000001b3ull;
    }
    return static_cast<size_t>(hash);
}

Project::Project() : scenes_(8)
{
    // The table starts with 8 buckets and rehashes once entries outnumber buckets.
    scenes_.max_load_factor(1.0f);
}

const std::shared_ptr<Scene>& Project::getScene(int id)
{
    // operator[] inserts a null entry for a new id. The loop below skips null entries, including
    // this one, so the first scene gets order 0.
    auto& scene = scenes_[id];
    if (!scene) {
        int order = -1;
        for (const auto& [key, other] : scenes_) {
            if (other) {
                order = std::max(order, other->editState.displayOrder);
            }
        }
        scene = std::make_shared<Scene>(id, order + 1);
    }
    // The reference points into the table. unordered_map keeps it valid through later inserts
    // until this entry is erased.
    return scene;
}

std::shared_ptr<Scene> Project::findScene(int id) const
{
    const auto found = scenes_.find(id);
    return found == scenes_.end() ? nullptr : found->second;
}

int Project::getFreeSceneId() const
{
    int id = 1;
    // Linear probe from 1; id 0 is never returned.
    while (scenes_.contains(id)) {
        ++id;
    }
    return id;
}

std::vector<std::shared_ptr<Scene>> Project::getSceneList() const
{
    std::vector<std::shared_ptr<Scene>> list;
    for (const auto& [id, scene] : scenes_) {
        list.push_back(scene);
    }
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        if (a->editState.displayOrder != b->editState.displayOrder) {
            return a->editState.displayOrder < b->editState.displayOrder;
        }
        // Equal display orders fall back to id, so the order does not depend on hash iteration.
        return a->getId() < b->getId();
    });
    return list;
}

void Project::deleteScene(int id)
{
    if (id == 0 || id == displaySceneId) {
        return;
    }
    const auto found = scenes_.find(id);
    if (found == scenes_.end()) {
        return;
    }
    // The layers are emptied before the table entry goes, since other owners may still hold the
    // scene.
    found->second->clearAllLayers();
    scenes_.erase(found);
}

void Project::clear()
{
    for (const auto& [id, scene] : scenes_) {
        scene->clearAllLayers();
    }
    scenes_.clear();
    displaySceneId = 0;
    path.clear();
}

bool Project::carriesScriptCode() const
{
    for (const auto& [id, scene] : scenes_) {
        for (int layer = 0; layer <= scene->getLastLayer(); ++layer) {
            for (const auto& object : scene->getLayer(layer).objects) {
                for (const auto& effect : object->effects) {
                    // Any object on any layer of any scene whose script effect carries code makes
                    // the whole project count.
                    const auto* script = dynamic_cast<const Effect::ScriptEffect*>(effect.get());
                    if (script != nullptr && script->carriesCode()) {
                        return true;
                    }
                }
            }
        }
    }
    return false;
}

void Project::updateEffectItemFilePath(const std::wstring& newProjectPath, const std::function<bool()>& confirm)
{
    // Both folders come from expanded paths and end in a backslash, so a prefix match stops at a
    // folder boundary.
    const std::wstring oldFolder = System::FileName::getDirectory(System::FileName::makeExpandedPath(path)) + L"\\";
    const std::wstring newFolder =
        System::FileName::getDirectory(System::FileName::makeExpandedPath(newProjectPath)) + L"\\";
    bool asked = false;
    for (const auto& scene : getSceneList()) {
        for (int layer = 0; layer <= scene->getLastLayer(); ++layer) {
            for (const auto& object : scene->getLayer(layer).objects) {
                for (const auto& effect : object->effects) {
                    for (Effect::EffectItem* item : effect->items) {
                        const wchar_t* stored = item->getFilePath();
                        if (!stored || !*stored) {
                            continue;
                        }
                        const std::wstring filePath = stored;
                        // Skips paths outside the old folder and files still found where they are.
                        if (!startsWithIgnoreCase(filePath, oldFolder) || fileExists(filePath)) {
                            continue;
                        }
                        if (!asked) {
                            asked = true;
                            // A refusal returns before any path is changed. After consent, every
                            // later match is rewritten without asking again.
                            if (!confirm()) {
                                return;
                            }
                        }
                        // The prefix that matched goes, whatever its case.
                        const std::wstring rebased = newFolder + filePath.substr(oldFolder.size());
                        System::Log::infoW("Edit::Project::updateEffectItemFilePath", L"update file path [%s] -> [%s]",
                                           filePath.c_str(), rebased.c_str());
                        item->setFilePath(rebased.c_str());
                    }
                }
            }
        }
    }
}

std::vector<std::shared_ptr<Scene>> filterSceneList(const std::vector<std::shared_ptr<Scene>>& list,
                                                    const std::function<bool(const std::shared_ptr<Scene>&)>& predicate)
{
    std::vector<std::shared_ptr<Scene>> result;
    // Keeps the list order and takes no ownership beyond copying the shared pointers.
    std::copy_if(list.begin(), list.end(), std::back_inserter(result), predicate);
    return result;
}

} // namespace Edit
