#pragma once

#include <memory>
#include <string>

namespace Edit {

class EditService;
class Object;

// Moves the current scene's cursor, focus object and selection, and tells the listeners of each
// change. Owned by the edit service; UI thread, inside an edit scope where the scene changes.
class SceneFocus {
public:
    explicit SceneFocus(EditService& edit) : edit_(edit) {}
    SceneFocus(const SceneFocus&) = delete;
    SceneFocus& operator=(const SceneFocus&) = delete;

    void setFocusObject(const std::shared_ptr<Object>& object);
    // Clamped to [0, last frame]; fires the cursor list, and may move the focus along.
    void setCursorFrame(int frame);
    // "5f" moves frames, "1.5" seconds; other texts do nothing.
    void moveCustomFrame(const std::wstring& text, int direction);
    bool selectObject(const std::shared_ptr<Object>& object, bool notify);
    // A click's selection: adds the object, with its group when asked, and tells the listeners.
    // False when the selection did not grow; an object already selected alone is then marked as
    // clicked again.
    bool addClickedObject(const std::shared_ptr<Object>& object, bool withGroup);
    // Empties the selection and tells the listeners; an empty one stays as it is, unannounced.
    void clearSelection();

private:
    EditService& edit_;
};

} // namespace Edit
