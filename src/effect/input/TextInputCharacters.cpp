/*
 * Draws the text character by character. All glyphs are drawn into one atlas, and the drawer's
 * splitCharacters hands back each cell with its index, reveal time and offset. Each cell gets its
 * own copy of the context, runs through the object's video filters and is output alone. Without
 * onPath, the cells keep their layout positions around the anchor. With it, each character's place
 * along its line picks a point on the object's own motion, and the character turns to follow the
 * path.
 */
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/input/TextInput.h"
#include "media/ResourceBuffer.h"
#include "media/TextDraw.h"
#include "render/context/RenderContext.h"

#include <algorithm>
#include <cmath>

// The modes that hand every character to the rest of the object's chain as an object of its own.
namespace Effect {

namespace {

constexpr float radiansToDegrees = 57.295776f;
constexpr float quarterTurn = 1.5707964f;
// A line of 1 pixel or less counts as this long, so its characters crowd the path's start.
constexpr float shortLine = 1000000.0f;

// A reveal time in seconds becomes a frame offset, e.g. 0.5 s at rate 30 and scale 1 gives 15. The
// value is clamped to ±1e9 so the int cast cannot overflow. Without a scene or a positive scale
// the offset is 0.
int frameOffsetOf(const Render::RenderContext& context, float revealTime)
{
    const Edit::Scene* scene = context.scene;
    if (!scene || scene->videoScale <= 0) {
        return 0;
    }
    const double frames = std::round(double(revealTime) * scene->videoRate / scene->videoScale);
    return static_cast<int>(std::clamp(frames, -1.0e9, 1.0e9));
}

// The object's output position at a fraction u of its length.
Effect::OutputView viewAlongObject(const Render::RenderContext& context, float u)
{
    // A copy is moved to the frame at u, from the start frame at 0 to the end at 1. For example,
    // start 10, end 70 and u 0.25 give frame 25. Its section is reset to that frame before the
    // view is read.
    Render::RenderContext at = context;
    const Edit::Object& object = *context.object;
    const int frame = object.start + static_cast<int>(std::lround(double(object.end - object.start) * u));
    at.frame = frame;
    at.time = frame;
    Render::ObjectSection::set(at.section, object, frame, frame);
    return at.getOutputView();
}

} // namespace

void TextInput::drawCharacters(Render::RenderContext& context, ::Media::TextDraw& draw)
{
    // Set before the early returns, so the context gets it even when no character is drawn.
    context.num = draw.glyphIndex;
    const int width = draw.imageWidth();
    const int height = draw.imageHeight();
    if (width <= 0 || height <= 0 || !context.object) {
        return;
    }
    // Set before drawing into the atlas that splitCharacters then cuts apart.
    draw.split = true;
    const auto atlasWidth =
        static_cast<uint32_t>(std::min(draw.atlasPixelWidth(), int(::Media::ResourceBuffer::maxSize)));
    const auto atlasHeight =
        static_cast<uint32_t>(std::min(draw.atlasPixelHeight(), int(::Media::ResourceBuffer::maxSize)));
    if (atlasWidth == 0 || atlasHeight == 0) {
        return;
    }
    ::Media::ResourceBuffer atlas(atlasWidth, atlasHeight);
    const float transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    atlas.clear(transparent);
    draw.drawToBuffer(atlas);

    const Alignment& align = alignmentRow();
    const auto W = static_cast<float>(width);
    const auto H = static_cast<float>(height);
    const bool vertical = align.vertical;
    const auto drawOne = [&](Render::RenderContext& piece, std::unique_ptr<::Media::ResourceBuffer> cell) {
        cell = piece.applyFilterVideo(std::move(cell), this, &context);
        if (cell) {
            piece.outputVideo(std::move(cell));
        }
    };

    if (!onPath.value) {
        // Offsets from the anchor to the text's top-left corner, e.g. W 200 with anchorX -0.5
        // gives 0 and with 0.5 gives -200.
        const float ox = -(0.5f + align.anchorX) * W;
        const float oy = -(0.5f + align.anchorY) * H;
        draw.splitCharacters(atlas, [&](std::unique_ptr<::Media::ResourceBuffer> cell, int index, float time, float x,
                                        float y, float z) {
            Render::RenderContext piece = context;
            piece.index = index;
            piece.frameOffset = frameOffsetOf(context, time);
            piece.view.x += ox + x;
            piece.view.y += oy + y;
            piece.view.z += z;
            drawOne(piece, std::move(cell));
        });
        // The whole text's anchor is still set, as for a single picture.
        context.view.cx = W * align.anchorX;
        context.view.cy = H * align.anchorY;
        context.individualObject = true;
        context.procAnchor(W, H);
        return;
    }

    // The line's length in pixels maps a character's position to a fraction of the object's
    // length.
    float lineLength = vertical ? H : W;
    if (lineLength <= 1.0f) {
        lineLength = shortLine;
    }
    const float crossOffset = vertical ? -(0.5f + align.anchorX) * W : -(0.5f + align.anchorY) * H;
    draw.splitCharacters(
        atlas, [&](std::unique_ptr<::Media::ResourceBuffer> cell, int index, float time, float x, float y, float z) {
            // The character's centre sits on the path; the direction is taken over its own size.
            const float along = vertical ? y : x;
            const float sizeAlong = static_cast<float>(vertical ? cell->height : cell->width);
            const float cross = (vertical ? x : y) + crossOffset;
            const float u0 = std::clamp(along / lineLength, 0.0f, 1.0f);
            const float u1 = std::clamp((along + sizeAlong) / lineLength, 0.0f, 1.0f);
            const OutputView p0 = viewAlongObject(context, u0);
            const OutputView p1 = viewAlongObject(context, u1);
            float angle = 0.0f;
            float dx = vertical ? cross : 0.0f;
            float dy = vertical ? 0.0f : cross;
            // Where both points coincide, the character keeps no turn and its cross offset stays
            // unrotated.
            if (p1.x != p0.x || p1.y != p0.y) {
                // The cross offset is turned perpendicular to the path's direction, and vertical
                // text is turned back a quarter more so its columns run along the path.
                const float a = std::atan2(p1.y - p0.y, p1.x - p0.x);
                if (vertical) {
                    dx = std::sin(a) * cross;
                    dy = -std::cos(a) * cross;
                    angle = a - quarterTurn;
                } else {
                    dx = -std::sin(a) * cross;
                    dy = std::cos(a) * cross;
                    angle = a;
                }
            }
            Render::RenderContext piece = context;
            piece.index = index;
            piece.frameOffset = frameOffsetOf(context, time);
            // The path position already holds the object's own position.
            piece.positionApplied = true;
            piece.view.x = p0.x + dx;
            piece.view.y = p0.y + dy;
            piece.view.z = p0.z + z;
            piece.view.rz += angle * radiansToDegrees;
            drawOne(piece, std::move(cell));
        });
    // With path placement, the anchor is processed with zero size.
    context.dirty = true;
    context.individualObject = true;
    context.procAnchor(0.0f, 0.0f);
}

} // namespace Effect
