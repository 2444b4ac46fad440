#pragma once

#include "anchor/AnchorMath.h"

namespace Effect {

// Where the renderer places an object at one frame: the matrices the anchors project with and
// the position they edit. Plain values, so copies made on the render worker stay valid.
struct OutputView {
    // world * viewProjection: projects points given in the object's own space.
    Anchor::Matrix4 getClipMatrix() const { return world * viewProjection; }

    // The object's own space to world space (object and enclosing group matrices).
    Anchor::Matrix4 world = Anchor::Matrix4::identity();
    // Of the camera control, else the group control, else the screen.
    Anchor::Matrix4 viewProjection = Anchor::Matrix4::identity();
    // Projects points given in the space the object's position is measured in.
    Anchor::Matrix4 groupView = Anchor::Matrix4::identity();
    // What the position items' values are added to, and the resulting position (w = 1).
    Anchor::Float4 base{0.0f, 0.0f, 0.0f, 1.0f};
    Anchor::Float4 position{0.0f, 0.0f, 0.0f, 1.0f};
    // A camera control applies to the object.
    bool camera = false;
    // The object lies inside a group control; flat when every enclosing group is unscaled,
    // unrotated and at Z 0.
    bool inGroup = false;
    bool flatGroup = true;
    // The group's centre in clip space.
    Anchor::Float4 groupCentre{0.0f, 0.0f, 0.0f, 1.0f};
};

} // namespace Effect
