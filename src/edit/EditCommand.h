#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Effect {
class EffectBase;
class EffectItemNumber;
class EffectItemNumberGroup;
} // namespace Effect

namespace Edit {

class Object;
class ObjectList;
class Scene;
class UpdateSection;

// The user's edits of the timeline. Each runs on the UI thread as one edit scope with one undo
// group, so that one action is one undo step; a command without target objects does nothing.
// They work on the edit service and the undo service of the process.
namespace EditCommand {

// The selection when it holds objects, else the focus object when it lies on a layer.
std::vector<std::shared_ptr<Object>> getTargetObjects(const Scene& scene);

// Removing, splitting, cutting, trimming and creating objects.
void deleteObject();
void splitObject(int frame);
// With a frame range selection only the range is cut; closeGap pulls later objects left.
void cutObject(bool closeGap);
// Keeps what lies inside the frame range selection.
void trimObject();
bool canSeparateAudioObject();
void separateAudioObject();
using CreateCallback = std::function<void(const std::shared_ptr<Object>& object, UpdateSection& section)>;
void createObject(const std::wstring& effectName, int layer, int frame, const CreateCallback& callback = {});
// A file dropped on the scene list: a new scene sized by the file, holding it at frame 0. False
// when no input takes the file (an error box says so) or the scene dialog was cancelled.
bool createSceneFromFile(const std::wstring& path);
// Files dropped on the timeline or the preview. An alias file has the extension "object" or
// "effect" in any case; a drag led by an alias or by a file an input takes can make objects.
bool isAliasFile(const std::wstring& path);
bool canCreateObjectFromFile(const std::wstring& path);
// The files in order on consecutive layers from `layer`, aliases loaded as aliases, each as one
// undo step. The first file no input takes posts "このファイルには対応していません" and ends the
// drop with false; the objects of the files before it stay. Files past the last layer are left
// out (false).
bool createObjectsFromFiles(const std::vector<std::wstring>& files, int layer, int frame);

// Middle points, gaps and lengths.
void createSection(const std::shared_ptr<Object>& object, int frame);
void createSection(int frame);
void deleteSection(const std::shared_ptr<Object>& object, int k);
void deleteSection(int frame);
bool canAddSectionAt(const Object& object, int frame);
bool canDeleteSectionAt(const Object& object, int frame);
void removeObjectLeftGap();
// The lengths come from the frame-length dialog hook; without it nothing happens.
void insertNullFrame(int frame);
void changeObjectLength();
void changeSectionLength(const std::shared_ptr<Object>& object, int section);
// Middle point k of n goes to k * length / (n + 1) frames from the start.
void changeSectionSpaceEvenly(const std::shared_ptr<Object>& object);

// Groups and effect states.
void setGroup();
void clearGroup();
void setEnableObject(const std::vector<std::shared_ptr<Object>>& objects, bool enable);
void setLockObject(const std::vector<std::shared_ptr<Object>>& objects, bool lock);
// What a click on one object's switch reaches: with `withTargets` (the UI's Ctrl) on a target
// object all targets follow; else the object alone.
enum class ClickReach { object, withTargets };
void setEnableClickedObject(const std::shared_ptr<Object>& object, bool enable, ClickReach reach);
void setLockClickedObject(const std::shared_ptr<Object>& object, bool lock, ClickReach reach);

// The flags of one effect and the object flags, as the setting window's panel buttons set them.
void setEnableEffect(const std::shared_ptr<Object>& object, const std::shared_ptr<Effect::EffectBase>& effect,
                     bool enable);
// An input effect's output effect is locked with it.
void setLockEffect(const std::shared_ptr<Object>& object, const std::shared_ptr<Effect::EffectBase>& effect, bool lock);
// The chain rules decide whether the effect may go (a first effect only as a filter before another).
void removeEffect(const std::shared_ptr<Object>& object, const std::shared_ptr<Effect::EffectBase>& effect);
// Clipping and camera control exclude each other: turning one on turns the other off.
void setEnableClippingObject(const std::shared_ptr<Object>& object, bool enable);
void setEnableCameraObject(const std::shared_ptr<Object>& object, bool enable);

// Movement settings of a number item of the object; a linked group shares them.
void setMovementSettings(const std::shared_ptr<Object>& object, Effect::EffectItemNumber& item,
                         const std::vector<double>& params);
// Asks for the first movement parameter through the input-number dialog hook.
void showMovementSettingDialog(const std::shared_ptr<Object>& object, Effect::EffectItemNumber& item);
// Switching a group to linked hands the item's movement to the other members.
void toggleMovementGroup(const std::shared_ptr<Object>& object, Effect::EffectItemNumberGroup& group,
                         Effect::EffectItemNumber& item);
// The selected layer-range objects reach down to the lowest selected layer.
void adjustLayerRange();

// The preview's display switches; they are no edits, so they leave the undo history alone.
void setGridXY(bool enable);
void setCameraGrid(bool enable);
void setCameraFreeView(bool enable);
void setVisibleClippingObjectView(bool enable);
// The timeline's tempo grid and waveform switches (its own settings; the Display menu shares
// them): logged and stored, the caller repaints.
void setTempoGrid(int& setting, bool enable);
void setWaveform(int& setting, bool enable);

// The cursor.
void jumpToTime();
// The range start when both ends are set, else 0; the end likewise, else the last frame.
void jumpToRangeStart();
void jumpToRangeEnd();

// The frame-range selection. Setting an end keeps the other one when it still lies on its side
// of the cursor; otherwise the other end goes to the scene's edge. A change reaches the
// frame-range listeners.
struct FrameRange {
    int start;
    int end;
    bool operator==(const FrameRange&) const = default;
};
FrameRange rangeForStartAt(int cursor, int currentEnd, int lastFrame);
FrameRange rangeForEndAt(int cursor, int currentStart);
void setRangeStartAtCursor();
void setRangeEndAtCursor();
void clearRange();
bool isRangeSet();

// The focus: the next object stacked at the cursor (layer by layer, wrapping after the last used
// layer; the cursor stays), or the next and previous object on the focus object's layer (the
// cursor follows to its start).
void focusObjectAtCursor();
void focusNextObject();
void focusPreviousObject();
// The first target's state decides: hidden, all targets show; shown, all hide.
void toggleTargetObjectsEnabled();
void jumpToNextSection();
void jumpToPreviousSection();

// The object clipboard.
void copyObject();
void pasteObject(int layer, int frame);
// At the pointer when it lies over the timeline, else from the cursor on free layers.
void pasteObject();
void duplicateObject();
// Moves the list right in time until every layer's span is free, then pastes it.
void placeObjectList(ObjectList& list, int layer, int frame, bool focusFirst);
void pasteObjectList(ObjectList& list, int layerOffset, int frameOffset, bool focusFirst);

// Aliases and effects by name. A failed load posts "エイリアスの読み込みに失敗しました"; whatever
// the scope committed before the failure stays, as one undo step.
// Objects of an alias file: a multi-object alias keeps the objects' relative places with its
// top-left corner at (layer, frame) or right of it; the first placed object gets the focus.
void loadObjectAlias(const std::wstring& path, int layer, int frame);
// The alias's effects join the object's chain after `after` (the end when null); with replace
// `after` goes.
void loadEffectAlias(const std::shared_ptr<Object>& object, const std::wstring& path, const Effect::EffectBase* after,
                     bool replace);
// The registered effect with its defaults; exceptions of the chain rules reach the caller.
void setEffect(const std::shared_ptr<Object>& object, const std::wstring& name, const Effect::EffectBase* after,
               bool replace);
// Ask for a name and label (the alias dialog hook; none counts as cancelled), write
// "%Alias%\<name>.object|.effect" and rebuild the registry's alias entries. They change nothing of
// the project. A name that could leave the alias folder is refused and asked again.
void saveObjectAlias();
// Without frames: the loader gives the object the default length.
void saveObjectAliasSingle(const std::shared_ptr<Object>& object);
void saveEffectAlias(const std::shared_ptr<Effect::EffectBase>& effect);

} // namespace EditCommand

} // namespace Edit
