#pragma once

#include "system/IniFile.h"

#include <memory>
#include <string>
#include <vector>

namespace Effect {
class EffectBase;
}

namespace Edit {

class GroupNumberMap;
class Object;
class ObjectList;
class Scene;

// Object and effect alias files ("%Alias%\<name>.object|.effect"): their writers and the
// readers that place an alias on a layer in the first room at or after the wanted frame.
// UI thread, inside the caller's edit scope.
namespace AliasFile {

// "%Alias%\<name>.<extension>", expanded; throws for a name that could leave the folder.
std::wstring makeAliasPath(const std::wstring& name, const wchar_t* extension);

// One object: section "Object" with its frames (absolute; withFrame false leaves them out so the
// loader uses its default length); several: sections "0", "1", ... with layers and groups.
void saveObjectAlias(const std::wstring& path, const std::vector<std::shared_ptr<Object>>& objects,
                     bool withFrame = true);
// Section "Effect.0" with the effect's body.
void saveEffectAlias(const std::wstring& path, const Effect::EffectBase& effect);

// The first room on the layer for [start, end]: past every object that covers start, the end
// clamped before the next object. Throws "invalid frame number list." when nothing is left.
void findRoom(const Scene& scene, int layer, int& start, int& end, const char* place);

// A single-object alias placed at (layer, frame); without "frame" it ends at defaultEnd.
std::shared_ptr<Object> loadObjectAliasFile(Scene& scene, const System::IniFile& file, int layer, int frame,
                                            int defaultEnd);
// An effect alias as a new object on [frame, end].
std::shared_ptr<Object> loadObjectAliasFileEffect(Scene& scene, const System::IniFile& file, int layer, int frame,
                                                  int end);
// Appends the alias's effects to the object's chain, after `after` when given, in file order.
void loadEffectAliasFile(Object& object, const System::IniFile& file, const Effect::EffectBase* after);

// Section `section` ("0", "1", ...) of a multi-object alias as a new object of the list, with its
// absolute layer and frames and a group of `groups`, which the sections of one file share. False
// when the file has no such section; a broken section throws and adds nothing.
bool pushObjectAliasFileToObjectList(ObjectList& list, const System::IniFile& file, const std::string& section,
                                     GroupNumberMap& groups);

} // namespace AliasFile

} // namespace Edit
