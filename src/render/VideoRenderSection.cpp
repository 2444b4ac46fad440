/*
 * Walks one scene's layers for one video frame on the calling thread and turns each visible object
 * into a task on the object worker, where the drawing happens. A start task sizes and clears the
 * target buffer. The walk then tracks group ranges and a camera control whose objects are held and
 * drawn in depth order when its range ends. Clipping objects draw into a mask that is composited
 * over a snapshot of the frame when their range closes, and a time control shifts frame and time
 * until its range ends. An end task clears the previous-image slot. Each task copies the
 * RenderContext, while one ControlStates object is shared by all copies.
 */
#include "media/Direct3DService.h"
#include "render/RenderWorkerBase.h"

#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/ControlStates.h"
#include "effect/EffectBase.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "render/RenderVideoWorker.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace Render {

namespace {

using Effect::EffectBase;
using ObjectPtr = std::shared_ptr<Edit::Object>;

constexpr const char* sectionPlace = "Render::RenderWorkerBase::RenderSection::RenderSection";
constexpr int videoMedia = Effect::EffectBase::MediaVideo;
// Depth of items that are not sorted, and the offset that puts see-through items last.
constexpr float unsortedDepth = 1000000000.0f;
// Subtracted from the depth of items with alpha below 1 or a non-zero blend; since larger depths
// are drawn first, these draw after opaque items at a similar depth.
constexpr float translucentDepthOffset = 10000.0f;
constexpr size_t twoSourceBlend = 5;
constexpr size_t premultipliedOverBlend = 0;
// Compared with the first effect's name to find objects that show the image of the object drawn
// before them.
constexpr std::wstring_view previousObjectInput = L"直前オブジェクト";

bool isNamed(const EffectBase& effect, std::wstring_view name)
{
    // Matches on the exact name only.
    return name == effect.name;
}

// An object held back under a camera control: its context as it stood at its layer, and the depth
// it is sorted by.
struct RenderItem {
    RenderContext context;
    ObjectPtr object;
    float depth = unsortedDepth;
};

// The open clipping range: the mask takes what the clipped objects draw, and the snapshot keeps
// the frame from before them. The queued tasks hold their own references, so both stay alive after
// clipping_ is reset.
struct ClippingRecord {
    std::shared_ptr<Media::RenderBuffer> mask;
    std::shared_ptr<Media::ResourceBuffer> snapshot;
    // 0 while not yet known.
    int endLayer = 0;
};

// keepImage: an object later in the frame reuses the final image of the one before it.
void runObjectTask(RenderVideoWorker& worker, RenderContext& context, bool keepImage)
{
    const ObjectPtr object = context.object;
    // A clipping object draws into the mask without the camera's view.
    if (object->clipping) {
        context.view.cameraControl.reset();
    }
    // Any enabled effect of this name anywhere in the chain switches the whole object to extended
    // colour.
    if (context.chain) {
        for (const ObjectPtr& member : *context.chain) {
            for (const auto& effect : member->effects) {
                if (!effect->disabled && isNamed(*effect, L"拡張色設定")) {
                    context.extendedColor = true;
                }
            }
        }
    }
    RenderContext::ImagePtr image = object->effects.front()->inputVideo(context);
    // Nothing was drawn, so previousImage still holds the image of the object before.
    if (!image) {
        return;
    }
    // Cleared before drawing, so an early return below leaves no stale image for the next object.
    worker.previousImage.reset();
    RenderContext::ImageSize size;
    std::unique_ptr<Media::ResourceBuffer> finalImage;
    if (keepImage) {
        // The next object reads the whole final image: no filter may make only a part of it.
        image = context.filterVideoAfter(std::move(image), nullptr);
        if (!image) {
            return;
        }
        size = {static_cast<float>(image->width), static_cast<float>(image->height)};
        // The clone is taken before outputVideo consumes the image, and it becomes previousImage
        // only after the anchors have run.
        finalImage = image->clone();
        context.outputVideo(std::move(image));
    } else {
        // With no later reader, filtering and drawing happen in one call that returns the drawn
        // size, or nothing when nothing was drawn.
        const std::optional<RenderContext::ImageSize> drawn = context.outputFilteredVideo(std::move(image));
        if (!drawn) {
            return;
        }
        size = *drawn;
    }
    // Flat draws skip the anchor filters, but procAnchor always runs with the drawn size.
    if (!context.flatDraw) {
        context.procAnchorFilters(size.width, size.height);
    }
    context.procAnchor(size.width, size.height);
    worker.previousImage = std::move(finalImage);
}

// Takes the frame as it stands before the clipped objects and clears the mask they are cut to.
void runClippingStart(Media::RenderBuffer& frame, Media::RenderBuffer& mask, Media::ResourceBuffer& snapshot)
{
    // Clamped to the resource buffer's limit, and the mask is made at the same clamped size so
    // that the two line up.
    const uint32_t width = std::min(frame.width, Media::ResourceBuffer::maxSize);
    const uint32_t height = std::min(frame.height, Media::ResourceBuffer::maxSize);
    if (snapshot.width != width || snapshot.height != height || !snapshot.hasTexture()) {
        snapshot.width = width;
        snapshot.height = height;
        snapshot.createTexture2D();
    }
    Gpu::Context& gpu = *System::Singleton<Media::Direct3DService>::get().context;
    // The copy is taken before any clipped object draws, because their tasks are queued after this
    // one.
    gpu.copyResource(*snapshot.getTexture(), frame.createShaderResourceView());
    mask.createTexture2D(width, height);
    const float transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    gpu.clearRenderTarget(mask.createRenderTargetView(), transparent);
}

// Inside the mask the frame keeps what was drawn since the snapshot, outside it returns to it.
void drawClippingComposite(RenderVideoWorker& worker, Media::RenderBuffer& frame, Media::RenderBuffer& mask,
                           Media::ResourceBuffer& snapshot, bool showArea)
{
    auto& resources = System::Singleton<Resource::ResourceService>::get();
    resources.shaders.general(Resource::ShaderList::TwoTextureCopy)
        .draw(frame, snapshot, mask.createShaderResourceView(), resources.blendStates.get(twoSourceBlend));
    // The tint is drawn over the finished composite, and only for walks that carry an anchor pass.
    if (showArea) {
        // Set before the tint draw, which reads the mask colour from the shared constants.
        resources.shaders.setSharedConstants(worker.getClippingMaskColor().data());
        resources.shaders.general(Resource::ShaderList::AlphaTint)
            .draw(frame, mask.createShaderResourceView(), resources.blendStates.get(premultipliedOverBlend));
    }
}

// The walk of one video section: decides per layer what work the object needs and queues it.
class VideoWalk {
public:
    VideoWalk(RenderVideoWorker& worker, Edit::Scene& scene, int frame, Media::RenderBuffer& buffer,
              ResourceCache& cache, Effect::AnchorPass* anchors, int frameExtension)
        : worker_(worker), requestedFrame_(frame)
    {
        context_.scene = &scene;
        context_.frame = frame;
        // Time starts equal to the frame. A time control can move both, and resetTime brings them
        // back to requestedFrame_.
        context_.time = frame;
        context_.frameExtension = frameExtension;
        context_.view.target = &buffer;
        context_.anchors = anchors;
        context_.resourceCache = &cache;
        context_.previousImage = &worker.previousImage;
        context_.videoWorker = &worker;
        // Both start pending: the camera flag is cleared once a camera control is queued, and the
        // clipping flag once a clipped object is queued.
        context_.cameraViewPending = true;
        context_.clippingViewPending = true;
        // One set of control results for the frame, shared by every task's copy.
        context_.view.controlStates = std::make_shared<Effect::ControlStates>();
        // Clamped to at least 1 so that an empty scene size still gives a valid texture: 0x720
        // becomes 1x720.
        frameShape_.width = static_cast<uint32_t>(std::max(scene.videoWidth, 1));
        frameShape_.height = static_cast<uint32_t>(std::max(scene.videoHeight, 1));
    }

    void queueStart()
    {
        Media::RenderBuffer* buffer = context_.view.target;
        // Queued first so that it comes ahead of every object task of this walk; it captures the
        // buffer pointer and the size by value.
        queue([buffer, width = frameShape_.width, height = frameShape_.height](RenderVideoWorker&) {
            buffer->createTexture2D(width, height);
            const float transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            System::Singleton<Media::Direct3DService>::get().context->clearRenderTarget(
                buffer->createRenderTargetView(), transparent);
        });
    }

    void walk(int lastLayer)
    {
        Edit::Scene& scene = *context_.scene;
        // lastLayer may exceed the scene's layers (allLayers, for one), so the walk stops at the
        // lower of the two.
        const int last = std::min(scene.getLastLayer(), lastLayer);
        // Decided once, before any task is queued, because every object task of the walk copies
        // this value.
        keepImages_ = reusesPreviousImage(scene, last);
        for (int layer = 0; layer <= last; ++layer) {
            // The frame is dropped or drawn again: nothing after this point is needed.
            if (worker_.givesWay()) {
                return;
            }
            // Before the look-up: the first layer past a time control's range is seen at the
            // requested frame.
            endTimeControl(layer);
            // Looked up at context_.frame, which a time control may have moved away from the
            // requested frame.
            const ObjectPtr object = scene.findObjectAtFrame(layer, context_.frame, videoMedia);
            if (!object) {
                continue;
            }
            visit(layer, object);
        }
        // Ranges still open after the last layer are closed here: the held camera items are drawn
        // first, then the clipping composite is queued.
        runCameraPass();
        runClippingComposite();
    }

    void queueEnd()
    {
        // Queued last so that the image of this section's last object does not carry into the next
        // render.
        queue([](RenderVideoWorker& worker) { worker.previousImage.reset(); });
    }

private:
    template <typename Work> void queue(Work work)
    {
        worker_.queueObjectTask([work = std::move(work)](RenderVideoWorker& worker) mutable { work(worker); });
    }

    void resetTime()
    {
        context_.frame = requestedFrame_;
        context_.time = requestedFrame_;
    }

    void endTimeControl(int layer)
    {
        // A range ending at layer 4 ends when layer 5 is reached, even when that layer is empty,
        // so layers 0 to 4 keep the shifted time.
        if (timeControlActive_ && timeControlEnd_ < layer) {
            timeControlActive_ = false;
            timeControlEnd_ = 0;
            resetTime();
        }
    }

    void visit(int layer, const ObjectPtr& object)
    {
        context_.layer = layer;
        if (!groups_.empty()) {
            // Group ranges nest: those that ended before this layer are popped from the back, and
            // the innermost range still open becomes the group control.
            while (!groups_.empty() && groups_.back().second < layer) {
                groups_.pop_back();
            }
            context_.view.groupControl = groups_.empty() ? nullptr : groups_.back().first;
        }
        // A camera range that ended before this layer draws its held items now, so objects past
        // the range are queued after them.
        if (context_.view.cameraControl && RenderWorkerBase::getRangeEnd(*context_.view.cameraControl, false) < layer) {
            runCameraPass();
        }
        // endLayer stays 0 while the range is open, so only a closed range that this layer has
        // passed is composited.
        if (clipping_.endLayer != 0 && clipping_.endLayer < layer) {
            runClippingComposite();
        }
        const EffectBase& first = *object->effects.front();
        // Only the first effect decides: either a control, or an input whose second effect outputs
        // video; any other object is skipped.
        if (first.kind == EffectBase::KindControl) {
            visitControl(*object, object, first);
        } else if (first.kind == EffectBase::KindInput && outputsVideo(*object)) {
            if (object->clipping) {
                clippingStep(object);
            } else {
                // The first non-clipping object after the clipping objects fixes where the
                // clipping range ends.
                closeClippingRange(*object);
                if (context_.view.cameraControl) {
                    // Held with a copy of the context as it stands at this layer, to be drawn in
                    // depth order by runCameraPass.
                    cameraItems_.push_back({context_, object, unsortedDepth});
                } else {
                    objectStep(context_, object);
                }
            }
        }
    }

    // Whether an object of the frame shows the image of the object drawn before it.
    bool reusesPreviousImage(Edit::Scene& scene, int last) const
    {
        // Checks the layers at the requested frame, before any time control has shifted it.
        for (int layer = 0; layer <= last; ++layer) {
            const ObjectPtr object = scene.findObjectAtFrame(layer, context_.frame, videoMedia);
            if (object && !object->effects.empty() && isNamed(*object->effects.front(), previousObjectInput)) {
                return true;
            }
        }
        return false;
    }

    static bool outputsVideo(const Edit::Object& object)
    {
        // effects[1] is read as the output, so an object with a single effect never draws.
        if (object.effects.size() < 2) {
            return false;
        }
        const EffectBase& output = *object.effects[1];
        return output.media == EffectBase::MediaVideo || output.media == EffectBase::MediaVideoAudio;
    }

    void closeClippingRange(const Edit::Object& object)
    {
        // Only the first object after the clipping objects sets the end, from its own layer and
        // range item.
        if (clipping_.mask && clipping_.endLayer == 0) {
            clipping_.endLayer = RenderWorkerBase::getRangeEnd(object, true);
        }
    }

    void visitControl(Edit::Object& control, const ObjectPtr& object, const EffectBase& first)
    {
        closeClippingRange(control);
        // Controls are told apart by their first effect's name. A group control is queued at once,
        // and its range is pushed so that visit can pop it later.
        if (isNamed(first, L"グループ制御")) {
            controlStep(context_, object);
            context_.view.groupControl = object;
            groups_.emplace_back(object, RenderWorkerBase::getRangeEnd(control, false));
        } else if (isNamed(first, L"カメラ制御")) {
            // A new camera control first draws the items held for the previous one.
            runCameraPass();
            controlStep(context_, object);
            context_.view.cameraControl = object;
        } else if (isNamed(first, L"時間制御(オブジェクト)")) {
            // A nested time control starts again from the requested frame, not from the shifted
            // one.
            if (timeControlActive_) {
                resetTime();
            }
            context_.object = object;
            ObjectSection::set(context_.section, control, context_.frame, context_.time);
            // Runs on the walking thread against context_ itself, so what it changes holds for the
            // following layers until resetTime; nothing is queued for it.
            object->effects.front()->preInputVideo(context_);
            timeControlActive_ = true;
            timeControlEnd_ = RenderWorkerBase::getRangeEnd(control, true);
        } else {
            controlStep(context_, object);
        }
    }

    void objectStep(RenderContext& context, const ObjectPtr& object)
    {
        context.object = object;
        ObjectSection::set(context.section, *object, context.frame, context.time);
        // Building the chain and running pre-input happen on the walking thread. The context is
        // then copied into the task, and the chain is cleared in the caller's context so that it
        // does not carry over to the next object.
        context.createObjectChain(videoMedia);
        context.addGroupControls();
        context.preInputVideoChain();
        queue([copy = context, keep = keepImages_](RenderVideoWorker& worker) mutable {
            runObjectTask(worker, copy, keep);
        });
        context.chain.reset();
    }

    void controlStep(RenderContext& context, const ObjectPtr& object)
    {
        context.object = object;
        ObjectSection::set(context.section, *object, context.frame, context.time);
        object->effects.front()->preInputVideo(context);
        queue([copy = context](RenderVideoWorker& worker) mutable {
            // Cleared so that an object after a control never reuses an image from before it.
            worker.previousImage.reset();
            const std::shared_ptr<EffectBase> control = copy.object->effects.front();
            control->controlVideo(copy);
            // With an anchor pass, the control's anchors are drawn with a fixed focus and a zero
            // size.
            if (copy.anchors) {
                copy.fixedFocus = true;
                control->procAnchor(copy, 0.0f, 0.0f);
            }
        });
    }

    void runCameraPass()
    {
        const ObjectPtr camera = context_.view.cameraControl;
        if (!camera) {
            return;
        }
        std::vector<RenderItem*> sorted;
        std::vector<RenderItem*> plain;
        for (RenderItem& item : cameraItems_) {
            const Edit::Object& object = *item.object;
            const bool hasOutput = object.effects.size() > 1;
            // Only objects flagged for the camera, not clipping, and with an output other than the
            // one named here are depth sorted. The rest lose the camera and are drawn after the
            // camera control.
            if (object.camera && !object.clipping && hasOutput && !isNamed(*object.effects[1], L"基本出力")) {
                item.context.object = item.object;
                ObjectSection::set(item.context.section, object, item.context.frame, item.context.time);
                // The view is computed against frameShape_ because the real buffer gets its size
                // only when the start task runs; the target is put back afterwards.
                Media::RenderBuffer* target = item.context.view.target;
                item.context.view.target = &frameShape_;
                Effect::OutputView view = item.context.getOutputView();
                item.context.view.target = target;
                view.target = &frameShape_;
                const Anchor::Matrix4 matrix = view.getWorldViewProjectionMatrix();
                const float z = matrix.m[3][2];
                const float w = matrix.m[3][3];
                // Depth is z divided by w when z is positive, otherwise the raw z: z 2 with w 4
                // gives 0.5.
                item.depth = z > 0.0f ? z / w : z;
                if (view.alpha < 1.0f || view.blend != 0) {
                    item.depth -= translucentDepthOffset;
                }
                sorted.push_back(&item);
            } else {
                item.context.view.cameraControl.reset();
                plain.push_back(&item);
            }
        }
        // Equal depths keep the order of the layers.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const RenderItem* a, const RenderItem* b) { return a->depth > b->depth; });
        // Larger depths are queued first. Between objects the walk checks for a waiting edit, as
        // the layer loop does.
        for (RenderItem* item : sorted) {
            if (worker_.givesWay()) {
                return;
            }
            objectStep(item->context, item->object);
        }
        // The camera control itself is queued between the sorted items and the plain ones.
        controlStep(context_, camera);
        context_.view.cameraControl.reset();
        context_.cameraViewPending = false;
        for (RenderItem* item : plain) {
            if (worker_.givesWay()) {
                return;
            }
            objectStep(item->context, item->object);
        }
        cameraItems_.clear();
    }

    void clippingStep(const ObjectPtr& object)
    {
        // The first clipping object opens a range with a fresh snapshot and mask, and its start
        // task is queued ahead of the clipped object's task.
        if (!clipping_.mask) {
            const auto& service = System::Singleton<Media::Direct3DService>::get();
            clipping_.snapshot = std::make_shared<Media::ResourceBuffer>(0, 0, service.pixelFormat);
            clipping_.mask = std::make_shared<Media::RenderBuffer>(service.maskFormat, Media::SampleDesc{});
            clipping_.endLayer = 0;
            Media::RenderBuffer* frame = context_.view.target;
            queue([frame, mask = clipping_.mask, snapshot = clipping_.snapshot](RenderVideoWorker&) {
                runClippingStart(*frame, *mask, *snapshot);
            });
        }
        // The copy targets the mask, so the walk's own context keeps drawing into the frame.
        RenderContext masked = context_;
        masked.view.target = clipping_.mask.get();
        objectStep(masked, object);
        context_.clippingViewPending = false;
    }

    void runClippingComposite()
    {
        if (!clipping_.mask) {
            return;
        }
        Media::RenderBuffer* frame = context_.view.target;
        // The clipping area is shown only for walks with an anchor pass, and only when the display
        // settings ask for it.
        const bool showArea = context_.anchors != nullptr && worker_.showsClippingArea();
        queue([frame, mask = clipping_.mask, snapshot = clipping_.snapshot, showArea](RenderVideoWorker& worker) {
            drawClippingComposite(worker, *frame, *mask, *snapshot, showArea);
        });
        // Reset so that the next clipping object opens a new range; the queued tasks keep the
        // buffers alive through their captures.
        clipping_ = {};
    }

    RenderVideoWorker& worker_;
    const int requestedFrame_;
    // The frame's size while the frame buffer is still unsized (its start task sizes it on the
    // object worker): camera depths project with it. Never gets a texture.
    Media::RenderBuffer frameShape_;
    RenderContext context_;
    // Objects held under the current camera control, in layer order.
    std::vector<RenderItem> cameraItems_;
    // Open group ranges, innermost last, each with its end layer.
    std::vector<std::pair<ObjectPtr, int>> groups_;
    ClippingRecord clipping_;
    bool timeControlActive_ = false;
    int timeControlEnd_ = 0;
    bool keepImages_ = false;
};

} // namespace

RenderWorkerBase::RenderSection::RenderSection(RenderVideoWorker& worker, Edit::Scene& scene, int frame,
                                               Media::RenderBuffer& buffer, ResourceCache& cache,
                                               Effect::AnchorPass* anchors, int frameExtension, int lastLayer,
                                               bool nested)
    : worker_(worker), key_(scene.getId() + (nested ? nestedKeyOffset : 0))
{
    // The start task is queued before the recursion check, so a refused scene still gets a cleared
    // buffer and renders empty.
    VideoWalk walk(worker, scene, frame, buffer, cache, anchors, frameExtension);
    walk.queueStart();
    if (!enter(sectionPlace)) {
        return;
    }
    try {
        walk.walk(lastLayer);
    } catch (...) {
        // The destructor of a constructor that throws never runs.
        worker_.eraseActiveScene(key_);
        throw;
    }
    // Also reached when the walk gave way, because walk then returns normally.
    walk.queueEnd();
}

} // namespace Render
