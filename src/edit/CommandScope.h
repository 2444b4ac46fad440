#pragma once

#include "edit/EditService.h"
#include "edit/UpdateSection.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Edit {

class Object;

// What every edit command shares: the services, one edit scope and its undo group, and the
// steps that several commands take alike. UI thread.
class CommandScope {
public:
    // Logs nothing: each command writes its own line before opening the scope.
    CommandScope();
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

    static EditService& getEditService();
    // The edit service's undo connection; throws unless an undo service records the history.
    static UndoConnection& getUndoService();

    Scene& getScene() { return section.getScene(); }

    // Takes the object off its layer; undo puts the same object back.
    void detach(const std::shared_ptr<Object>& object);
    // Moves the object along its layer.
    void shift(const std::shared_ptr<Object>& object, int delta);
    void clearSelection();
    // Clears the frame range selection and tells the timeline.
    void clearFrameRange();

    // Per layer, spans that objects occupied or gaps: every object right of a span moves left
    // by the lengths of the spans that end before it.
    using LayerSpans = std::map<int, std::vector<std::pair<int, int>>>;
    void closeGapSpans(LayerSpans spans);

    EditService& edit;
    UndoConnection& undo;
    UpdateSection section;
};

} // namespace Edit
