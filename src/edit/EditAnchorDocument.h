#pragma once

#include "anchor/AnchorDocument.h"

namespace Edit {

class EditService;
class Object;
class Scene;

// The open project as the preview's anchors edit it: the current scene, the "Edit" switches of
// the anchors, the focus and the selection, and one edit scope a drag step. Owned by the edit
// service; UI thread.
class EditAnchorDocument : public Anchor::AnchorDocument {
public:
    explicit EditAnchorDocument(EditService& edit) : edit_(edit) {}
    EditAnchorDocument(const EditAnchorDocument&) = delete;
    EditAnchorDocument& operator=(const EditAnchorDocument&) = delete;

    std::shared_ptr<Scene> getAnchorScene() const override;
    Anchor::AnchorOptions getAnchorOptions() const override;
    void focusAnchorObject(const std::shared_ptr<Object>& object) override;
    void selectAnchorObject(const std::shared_ptr<Object>& object) override;
    void beginAnchorDrag() override;
    void endAnchorDrag() noexcept override;
    void runAnchorStep(const std::shared_ptr<Object>& target, const std::function<void()>& step) override;
    void jumpToFrame(int frame) override;

private:
    EditService& edit_;
};

} // namespace Edit
