#pragma once

#include "anchor/AnchorMath.h"
#include "system/Flags.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Edit {
class Object;
}
namespace Effect {
class EffectBase;
}

namespace Anchor {

// One handle an effect publishes for a preview frame: what it is, whom its events go to, its
// points in normalised view coordinates (x and y in -1..1 across the video area, y upwards) and,
// once the preview laid it out, in preview pixels. Filled on the render worker, then owned by the
// preview's UI thread together with its frame.
struct AnchorItem {
    enum Kind : int {
        KindButton = 1,
        KindCenterMark = 2,
        KindColorMark = 3,
        KindAxisHandle = 4,
        KindSquarePoint = 5,
        KindFilterPoint = 6,
        KindSmallPoint = 7,
        KindObjectPoint = 8,
        KindQuad = 9,
        KindColorPath = 10,
        KindPath = 11,
        KindPathDot = 12,
        KindGridLine = 13,
        KindCamera = 14,
    };

    static constexpr int allSectionsId = 100000000;
    static constexpr int clippingButtonId = 200000000;
    static constexpr int cameraButtonId = 200000001;
    static constexpr int maxSectionId = 99999999;

    // Bits the effects set and the preview reads; internal, never stored.
    enum class Flag : uint32_t {
        // A script anchor of the first or second half of an in-and-out list.
        scriptIn = 0x1,
        scriptOut = 0x2,
        axisX = 0x4,
        axisY = 0x8,
        axisZ = 0x10,
        sideH1 = 0x20,
        sideH2 = 0x40,
        sideV1 = 0x80,
        sideV2 = 0x100,
        projected = 0x8000,
        object = 0x10000,
        stacked = 0x20000,
        clickOnly = 0x40000,
        section = 0x80000,
        objectAxis = 0x100000,
        sizeHandle = 0x200000,
        firstEffectUndo = 0x400000,
        script2 = 0x800000,
        script3 = 0x1000000,
        snaps = 0x2000000,
        snapTarget = 0x4000000,
        noDraw = 0x8000000,
        noHit = 0x10000000,
        specialDraw = 0x20000000,
        camera = 0x40000000,
    };
    using Flags = System::Flags<Flag>;

    AnchorItem() = default;
    AnchorItem(int kind, Flags flags, std::shared_ptr<Edit::Object> object, std::shared_ptr<Effect::EffectBase> effect,
               int id);

    int kind = 0;
    std::shared_ptr<Edit::Object> object;
    std::shared_ptr<Effect::EffectBase> effect;
    int id = 0;
    Flags flags;
    // Identity only, never dereferenced.
    const void* owner = nullptr;
    std::array<float, 4> color{};
    int image = 0;
    std::vector<Float2> vertices;
    std::vector<Float2> snapPoints;
    Matrix4 dragMatrix;
    std::array<Float4, 2> dragPoint{};
    std::array<Float4, 2> dragExtra{};
    Float4 dragOrigin;
    std::string label;
    int userValue = 0;
    std::vector<Float2> screenVertices;
    Float2 center;
    float radius = 0.0f;
};

using AnchorList = std::vector<AnchorItem>;
using ObjectPtr = std::shared_ptr<Edit::Object>;
using EffectPtr = std::shared_ptr<Effect::EffectBase>;

// A clip point is in front of the camera when W / Z - 1 > 0.
bool isInFront(const Float4& clip);

// The builders append to the list and return the new item, or null when the anchor cannot be
// shown (behind the camera, degenerate). The pointer is valid until the list grows again.
AnchorItem* addObjectPoint(AnchorList& list, const ObjectPtr& object, const EffectPtr& effect, int id,
                           const Float4& point, const Matrix4& matrix, AnchorItem::Flags flags);
AnchorItem* addFilterPoint(AnchorList& list, const ObjectPtr& object, const EffectPtr& effect, int id,
                           const Float4& point, const Matrix4& matrix, AnchorItem::Flags flags);
AnchorItem* addSmallPoint(AnchorList& list, const ObjectPtr& object, const EffectPtr& effect, int id,
                          const Float4& point, const Matrix4& matrix, AnchorItem::Flags flags);
// The outline of an object image of that size, clipped against the camera plane.
AnchorItem* addQuad(AnchorList& list, const ObjectPtr& object, const EffectPtr& effect, int id, float width,
                    float height, const Matrix4& matrix, AnchorItem::Flags flags);
AnchorItem* addAxisHandle(AnchorList& list, const ObjectPtr& object, const EffectPtr& effect, int id,
                          AnchorItem::Flags flags, const Float4& originClip, const Float4& endClip,
                          const Matrix4& matrix, const Float4& origin);
// references: the drag point and the two drag-extra vectors.
AnchorItem* addSquarePoint(AnchorList& list, const ObjectPtr& object, const EffectPtr& effect, int id,
                           AnchorItem::Flags flags, const Float4& handle, const Float4& neighbour1,
                           const Float4& neighbour2, const Matrix4& matrix, const std::array<Float4, 3>& references,
                           const Float4& origin);
// Four kind-5 size handles on the corners of a width x height image. `placement` maps the image
// into the space the position is measured in, `projection` from there to clip space (the drag
// matrix). Each handle keeps its corner as drag point and, as drag extra, the opposite corner
// and (position - image centre, sizeRatio), which the size drag scales about the fixed corner.
// Returns how many were added.
int addCornerHandles(AnchorList& list, const ObjectPtr& object, const EffectPtr& effect, int id, float width,
                     float height, const Matrix4& placement, const Matrix4& projection, const Float4& position,
                     float sizeRatio, const Float4& origin, AnchorItem::Flags flags);
AnchorItem* addCenterMark(AnchorList& list, const void* owner, const Float4& clip);
AnchorItem* addCenterMark(AnchorList& list, const void* owner, const Float4& clip, const std::array<float, 4>& color);
// Each run of two or more consecutive points in front of the camera becomes one path item.
void addPathLine(AnchorList& list, const void* owner, const std::vector<Float4>& clips);
void addPathLine(AnchorList& list, const void* owner, const std::vector<Float4>& clips,
                 const std::array<float, 4>& color);
AnchorItem* addPathDot(AnchorList& list, const void* owner, const Float4& clip);
AnchorItem& addRect(AnchorList& list, const ObjectPtr& object, const EffectPtr& effect, int id, int image);

} // namespace Anchor
