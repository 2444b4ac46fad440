/*
 * Builds the anchor items that effects publish for a preview frame. Each builder projects its
 * points through a clip matrix, rejects those behind the camera, divides by W into normalised view
 * coordinates and appends one item to the list. Handles also store the drag matrix and the points
 * a later drag starts from. Marks, paths and dots carry only an owner identity and a colour.
 */
#include "anchor/AnchorItem.h"

#include "effect/EffectBase.h"

namespace Anchor {

namespace {

// Perspective divide of x and y by W; z is dropped.
Float2 normalise(const Float4& clip)
{
    return {clip.x / clip.w, clip.y / clip.w};
}

// Positive in front of the camera: W = 2, Z = 1 gives 1; W = 1, Z = 2 gives -0.5.
float clipDistance(const Float4& clip)
{
    return clip.w / clip.z - 1.0f;
}

AnchorItem* addProjectedPoint(AnchorList& list, int kind, const ObjectPtr& object, const EffectPtr& effect, int id,
                              const Float4& point, const Matrix4& matrix, AnchorItem::Flags flags)
{
    const Float4 clip = matrix.transform({point.x, point.y, point.z, 1.0f});
    if (!isInFront(clip)) {
        return nullptr;
    }
    AnchorItem& item = list.emplace_back(kind, flags | AnchorItem::Flag::projected, object, effect, id);
    item.vertices.push_back(normalise(clip));
    return &item;
}

// Compares only x and y, before the divide; the handle builders use it to reject a neighbour that
// matches the handle in both.
bool sameBeforeDivide(const Float4& a, const Float4& b)
{
    return a.x == b.x && a.y == b.y;
}

} // namespace

// owner is set from this->effect, the member already moved in, not from the moved-from parameter;
// this relies on effect being declared before owner.
AnchorItem::AnchorItem(int kind, Flags flags, std::shared_ptr<Edit::Object> object,
                       std::shared_ptr<Effect::EffectBase> effect, int id)
    : kind(kind), object(std::move(object)), effect(std::move(effect)), id(id), flags(flags), owner(this->effect.get())
{
}

bool isInFront(const Float4& clip)
{
    // Written so that a NaN (W = Z = 0) counts as behind.
    return clipDistance(clip) > 0.0f;
}

AnchorItem* addObjectPoint(AnchorList& list, const ObjectPtr& object, const EffectPtr& effect, int id,
                           const Float4& point, const Matrix4& matrix, AnchorItem::Flags flags)
{
    return addProjectedPoint(list, AnchorItem::KindObjectPoint, object, effect, id, point, matrix, flags);
}

AnchorItem* addFilterPoint(AnchorList& list, const ObjectPtr& object, const EffectPtr& effect, int id,
                           const Float4& point, const Matrix4& matrix, AnchorItem::Flags flags)
{
    return addProjectedPoint(list, AnchorItem::KindFilterPoint, object, effect, id, point, matrix, flags);
}

AnchorItem* addSmallPoint(AnchorList& list, const ObjectPtr& object, const EffectPtr& effect, int id,
                          const Float4& point, const Matrix4& matrix, AnchorItem::Flags flags)
{
    return addProjectedPoint(list, AnchorItem::KindSmallPoint, object, effect, id, point, matrix, flags);
}

AnchorItem* addQuad(AnchorList& list, const ObjectPtr& object, const EffectPtr& effect, int id, float width,
                    float height, const Matrix4& matrix, AnchorItem::Flags flags)
{
    const float w = width / 2.0f;
    const float h = height / 2.0f;
    const Float4 corners[4] = {matrix.transform({-w, h, 0.0f, 1.0f}), matrix.transform({-w, -h, 0.0f, 1.0f}),
                               matrix.transform({w, -h, 0.0f, 1.0f}), matrix.transform({w, h, 0.0f, 1.0f})};
    std::vector<Float4> clipped;
    // Clips the outline against the camera plane edge by edge. Each corner in front is kept, and
    // where edge p-q crosses from one side to the other, the crossing point is added after p, so
    // the polygon keeps its winding.
    for (int i = 0; i < 4; ++i) {
        const Float4& p = corners[i];
        const Float4& q = corners[(i + 1) % 4];
        const float dp = clipDistance(p);
        const float dq = clipDistance(q);
        if (dp > 0.0f) {
            clipped.push_back(p);
        }
        if ((dp > 0.0f) != (dq > 0.0f) && dp != dq) {
            // Where straight interpolation of the two distances reaches zero: dp = 0.5, dq = -1.5
            // gives t = 0.25, and all four clip components are interpolated with it.
            const float t = dp / (dp - dq);
            // t is 0 or 1 only when one distance is exactly zero, that is, a corner lying on the
            // plane; no crossing is added then.
            if (t > 0.0f && t < 1.0f) {
                clipped.push_back(
                    {p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t, p.w + (q.w - p.w) * t});
            }
        }
    }
    // Fewer than three kept points means the outline lies wholly behind the camera or is clipped
    // down to an edge, so no item is added.
    if (clipped.size() < 3) {
        return nullptr;
    }
    AnchorItem& item = list.emplace_back(AnchorItem::KindQuad, flags | AnchorItem::Flag::projected, object, effect, id);
    for (const Float4& clip : clipped) {
        item.vertices.push_back(normalise(clip));
    }
    if (flags.testAny({AnchorItem::Flag::snaps, AnchorItem::Flag::snapTarget})) {
        // Only an outline facing the camera squarely offers its corners.
        const float originZ = matrix.m[3][2];
        for (const Float4& corner : corners) {
            // Snap points use the unclipped corners; a W of 0 is skipped to keep the divide
            // finite.
            if (corner.z == originZ && corner.w != 0.0f) {
                item.snapPoints.push_back(normalise(corner));
            }
        }
    }
    return &item;
}

AnchorItem* addAxisHandle(AnchorList& list, const ObjectPtr& object, const EffectPtr& effect, int id,
                          AnchorItem::Flags flags, const Float4& originClip, const Float4& endClip,
                          const Matrix4& matrix, const Float4& origin)
{
    if (!isInFront(originClip) || !isInFront(endClip) || sameBeforeDivide(originClip, endClip)) {
        return nullptr;
    }
    AnchorItem& item = list.emplace_back(AnchorItem::KindAxisHandle, flags, object, effect, id);
    const Float2 o = normalise(originClip);
    // The third vertex lies 1 / W to the right of the origin in normalised units, which is one
    // clip-space x unit at the origin's depth.
    item.vertices = {o, normalise(endClip), {o.x + 1.0f / originClip.w, o.y}};
    item.dragMatrix = matrix;
    const Float4 point{origin.x, origin.y, origin.z, 1.0f};
    item.dragPoint = {point, point};
    return &item;
}

AnchorItem* addSquarePoint(AnchorList& list, const ObjectPtr& object, const EffectPtr& effect, int id,
                           AnchorItem::Flags flags, const Float4& handle, const Float4& neighbour1,
                           const Float4& neighbour2, const Matrix4& matrix, const std::array<Float4, 3>& references,
                           const Float4& origin)
{
    if (!isInFront(handle) || !isInFront(neighbour1) || !isInFront(neighbour2) ||
        sameBeforeDivide(handle, neighbour1) || sameBeforeDivide(handle, neighbour2)) {
        return nullptr;
    }
    AnchorItem& item = list.emplace_back(AnchorItem::KindSquarePoint, flags, object, effect, id);
    item.vertices = {normalise(handle), normalise(neighbour1), normalise(neighbour2)};
    item.dragMatrix = matrix;
    // references[0] starts as both the start and the current point; the effect moves the current
    // one as the drag goes on.
    item.dragPoint = {references[0], references[0]};
    item.dragExtra = {references[1], references[2]};
    item.dragOrigin = origin;
    return &item;
}

int addCornerHandles(AnchorList& list, const ObjectPtr& object, const EffectPtr& effect, int id, float width,
                     float height, const Matrix4& placement, const Matrix4& projection, const Float4& position,
                     float sizeRatio, const Float4& origin, AnchorItem::Flags flags)
{
    const float w = width / 2.0f;
    const float h = height / 2.0f;
    // Around the outline, so that corners i - 1 and i + 1 are the neighbours of corner i.
    const Float4 corners[4] = {{-w, h, 0.0f, 1.0f}, {-w, -h, 0.0f, 1.0f}, {w, -h, 0.0f, 1.0f}, {w, h, 0.0f, 1.0f}};
    using Flag = AnchorItem::Flag;
    const AnchorItem::Flags cornerSides[4] = {{Flag::sideH1, Flag::sideV1},
                                              {Flag::sideH2, Flag::sideV1},
                                              {Flag::sideH2, Flag::sideV2},
                                              {Flag::sideH1, Flag::sideV2}};
    const AnchorItem::Flags cornerFlags = {Flag::sizeHandle, Flag::projected};
    // Row vectors apply placement first and then projection, so this maps image corners straight
    // to clip space, while the drag matrix keeps the projection alone.
    const Matrix4 clipMatrix = placement * projection;
    const Float4 centre = placement.transform({0.0f, 0.0f, 0.0f, 1.0f});
    const Float4 offset{position.x - centre.x, position.y - centre.y, position.z - centre.z, sizeRatio};
    int added = 0;
    for (int i = 0; i < 4; ++i) {
        const Float4& corner = corners[i];
        const Float4 placed = placement.transform(corner);
        const Float4 opposite = placement.transform(corners[(i + 2) % 4]);
        const std::array<Float4, 3> references = {placed, opposite, offset};
        // The neighbours passed are corners i - 1 and i + 1 in clip space. The opposite corner i +
        // 2 goes in placement space, since the drag matrix is the projection.
        if (addSquarePoint(list, object, effect, id, flags | cornerFlags | cornerSides[i], clipMatrix.transform(corner),
                           clipMatrix.transform(corners[(i + 3) % 4]), clipMatrix.transform(corners[(i + 1) % 4]),
                           projection, references, origin)) {
            // Only handles that addSquarePoint accepts count; a corner behind the camera is
            // skipped without stopping the others.
            ++added;
        }
    }
    return added;
}

AnchorItem* addCenterMark(AnchorList& list, const void* owner, const Float4& clip)
{
    if (!isInFront(clip)) {
        return nullptr;
    }
    AnchorItem& item = list.emplace_back(AnchorItem::KindCenterMark, AnchorItem::Flags(), nullptr, nullptr, 0);
    item.owner = owner;
    item.vertices.push_back(normalise(clip));
    return &item;
}

AnchorItem* addCenterMark(AnchorList& list, const void* owner, const Float4& clip, const std::array<float, 4>& color)
{
    AnchorItem* item = addCenterMark(list, owner, clip);
    if (item) {
        // The colour overload reuses the plain mark, and only when it was added does it relabel
        // the kind and set the colour.
        item->kind = AnchorItem::KindColorMark;
        item->color = color;
    }
    return item;
}

namespace {

void addPathRuns(AnchorList& list, const void* owner, const std::vector<Float4>& clips, int kind,
                 const std::array<float, 4>& color)
{
    std::vector<Float2> run;
    // A run shorter than two points draws no line and is dropped. clear follows the move because a
    // moved-from vector's contents are unspecified.
    auto flush = [&] {
        if (run.size() >= 2) {
            AnchorItem& item = list.emplace_back(kind, AnchorItem::Flags(), nullptr, nullptr, 0);
            item.owner = owner;
            item.color = color;
            item.vertices = std::move(run);
        }
        run.clear();
    };
    // Each point behind the camera ends the current run: front, front, behind, front, front, front
    // gives two items, of two and three vertices.
    for (const Float4& clip : clips) {
        if (isInFront(clip)) {
            run.push_back(normalise(clip));
        } else {
            flush();
        }
    }
    flush();
}

} // namespace

void addPathLine(AnchorList& list, const void* owner, const std::vector<Float4>& clips)
{
    addPathRuns(list, owner, clips, AnchorItem::KindPath, {});
}

void addPathLine(AnchorList& list, const void* owner, const std::vector<Float4>& clips,
                 const std::array<float, 4>& color)
{
    addPathRuns(list, owner, clips, AnchorItem::KindColorPath, color);
}

AnchorItem* addPathDot(AnchorList& list, const void* owner, const Float4& clip)
{
    if (!isInFront(clip)) {
        return nullptr;
    }
    AnchorItem& item = list.emplace_back(AnchorItem::KindPathDot, AnchorItem::Flags(), nullptr, nullptr, 0);
    item.owner = owner;
    item.vertices.push_back(normalise(clip));
    return &item;
}

AnchorItem& addRect(AnchorList& list, const ObjectPtr& object, const EffectPtr& effect, int id, int image)
{
    // Buttons take no caller flags: the flags are fixed, and since the item is always added, a
    // reference is returned rather than a pointer.
    AnchorItem& item = list.emplace_back(
        AnchorItem::KindButton,
        AnchorItem::Flags{AnchorItem::Flag::projected, AnchorItem::Flag::stacked, AnchorItem::Flag::clickOnly}, object,
        effect, id);
    item.image = image;
    item.vertices = {{0.0f, 0.0f}, {32.0f, 32.0f}};
    return item;
}

} // namespace Anchor
