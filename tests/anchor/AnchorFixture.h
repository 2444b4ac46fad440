#pragma once

#include "anchor/AnchorTestSupport.h"
#include "edit/EditService.h"
#include "edit/EditTestSupport.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "support/TempInstall.h"

#include <gtest/gtest.h>

namespace AnchorTest {

// A scene with objects, a preview at half size and the anchor pass of one rendered frame.
class AnchorFixture : public testing::Test {
protected:
    AnchorFixture()
    {
        service.getHooks().setUndoConnection(&undo);
        control = std::make_unique<Anchor::AnchorControl>(service.getAnchorDocument(), makeHost());
        control->setVideoRect(halfSizeView(), 960.0f);
        pass.list = &list;
        frameGroup->effects = {std::make_shared<FlatGroup>()};
    }
    ~AnchorFixture() override { service.getHooks().setUndoConnection(nullptr); }

    // A host for a control of the test's own, kept in `host` while the control owns it.
    std::unique_ptr<RecordingHost> makeHost()
    {
        auto made = std::make_unique<RecordingHost>(service.getAnchorDocument(), undoEffects);
        host = made.get();
        return made;
    }

    // An object on a layer whose chain is the given effect, after an input for an output effect.
    std::shared_ptr<Edit::Object> addObject(int layer, int start, int end, std::shared_ptr<Effect::EffectBase> effect,
                                            std::vector<int> points = {})
    {
        auto scope = service.createUpdateSection();
        scope.layersChanged = true;
        auto object = scope.getScene().createObject(EditTest::blurName, layer, start, end);
        object->points = std::move(points);
        if (effect->kind == Effect::EffectBase::KindOutput) {
            object->effects = {std::make_shared<Source>(), std::move(effect)};
        } else {
            object->effects = {std::move(effect)};
        }
        return object;
    }

    void focus(const std::shared_ptr<Edit::Object>& object)
    {
        service.getCurrentScene()->editState.focusObject = object;
        pass.focusObject = object;
        pass.settingObject = object.get();
    }

    // Collects the anchors of the object at a frame.
    void render(const std::shared_ptr<Edit::Object>& object, int frame, float width = 200.0f, float height = 100.0f)
    {
        Render::RenderContext context;
        context.scene = service.getCurrentScene().get();
        context.object = object;
        context.layer = object->layer;
        context.frame = frame;
        context.time = frame;
        context.view.groupControl = frameGroup;
        context.anchors = &pass;
        Render::ObjectSection::set(context.section, *object, frame, frame);
        object->effects.back()->procAnchor(context, width, height);
    }

    // Hands the collected anchors to the preview.
    void show() { control->setAnchors(list); }

    std::vector<const Anchor::AnchorItem*> find(int kind) const
    {
        std::vector<const Anchor::AnchorItem*> found;
        for (const auto& item : control->anchors) {
            if (item.kind == kind) {
                found.push_back(&item);
            }
        }
        return found;
    }

    // Press on the anchor, drag by (dx, dy) preview pixels, release.
    void drag(const Anchor::AnchorItem& anchor, int dx, int dy)
    {
        auto* item = const_cast<Anchor::AnchorItem*>(&anchor);
        control->updateHover(item);
        control->pressLeft(static_cast<int>(item->center.x), static_cast<int>(item->center.y), false);
        control->dragAnchors(dx / 2, dy / 2);
        control->dragAnchors(dx, dy);
        control->endDrag();
    }

    EditTest::TestLookup lookup;
    TempInstall install;
    Event::EventService events;
    Edit::EditService service{events};
    UndoRecorder undo;
    std::vector<const Effect::EffectBase*> undoEffects;
    RecordingHost* host = nullptr;
    std::unique_ptr<Anchor::AnchorControl> control;
    Anchor::AnchorList list;
    Effect::AnchorPass pass;
    std::shared_ptr<Edit::Object> frameGroup = std::make_shared<Edit::Object>();
};

} // namespace AnchorTest
