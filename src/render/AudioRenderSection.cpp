/*
 * Builds one scene frame's audio by walking layers from 0 to the last and queuing tasks on the
 * audio worker. First a task sizes and clears the target buffer; each sounding input object then
 * gets a task that pulls its audio, filters it and passes it to outputAudio. Each control gets a
 * task that runs controlAudio. Group controls cover layers up to their range end, and a time
 * control shifts the frame until its range end. The RenderSection constructor enters the scene and
 * erases it again if the walk throws.
 */
#include "render/RenderWorkerBase.h"

#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/ControlStates.h"
#include "effect/EffectBase.h"
#include "media/AudioBuffer.h"
#include "render/RenderAudioWorker.h"
#include "render/context/AudioRenderContext.h"

#include <string_view>
#include <vector>

namespace Render {

namespace {

using Effect::EffectBase;
using ObjectPtr = std::shared_ptr<Edit::Object>;

constexpr const char* sectionPlace = "Render::RenderWorkerBase::RenderSection::RenderSection";
constexpr int audioMedia = Effect::EffectBase::MediaAudio;

bool outputsAudio(const Edit::Object& object)
{
    // Fewer than two effects count as silent; otherwise the second effect's media decides.
    if (object.effects.size() < 2) {
        return false;
    }
    const uint8_t media = object.effects[1]->media;
    return media == EffectBase::MediaAudio || media == EffectBase::MediaVideoAudio;
}

void runObjectTask(AudioRenderContext& context)
{
    AudioRenderContext::AudioPtr buffer = context.object->effects.front()->inputAudio(context);
    // A null or empty buffer skips the filters and the output.
    if (!buffer || buffer->sampleCount == 0) {
        return;
    }
    buffer = context.filterAudioAfter(std::move(buffer));
    context.outputAudio(std::move(buffer));
}

// The walk of one audio section: queues the work of every sounding object and control.
class AudioWalk {
public:
    AudioWalk(RenderAudioWorker& worker, Edit::Scene& scene, int frame, Media::AudioBuffer& target)
        : worker_(worker), requestedFrame_(frame)
    {
        context_.scene = &scene;
        context_.target = &target;
        context_.setFrame(frame);
        // Every task's copy shares it, so the objects find their audio group control's gains.
        context_.view.controlStates = std::make_shared<Effect::ControlStates>();
    }

    void queuePrepare()
    {
        Media::AudioBuffer* target = context_.target;
        // A negative sampleCount becomes 0 samples; the buffer is always two channels.
        const auto samples = static_cast<uint32_t>(std::max(context_.sampleCount, 0));
        worker_.queueObjectTask([target, samples] {
            target->allocate(samples, 2);
            target->clear();
        });
    }

    void walk()
    {
        Edit::Scene& scene = *context_.scene;
        for (int layer = 0; layer <= scene.getLastLayer(); ++layer) {
            // The shifted frame lasts up to the time control's range end. Example: a time control
            // ending at layer 5 shifts layers up to 5, and layer 6 is back at requestedFrame_.
            if (timeControlActive_ && timeControlEnd_ < layer) {
                timeControlActive_ = false;
                context_.setFrame(requestedFrame_);
            }
            // The lookup uses context_.frame, which a time control may have shifted.
            const ObjectPtr object = scene.findObjectAtFrame(layer, context_.frame, audioMedia);
            if (object) {
                visit(layer, object);
            }
        }
    }

private:
    void visit(int layer, const ObjectPtr& object)
    {
        context_.layer = layer;
        // groups_ works as a stack: groups whose range ended before this layer are popped, and the
        // innermost remaining one becomes this object's group control.
        while (!groups_.empty() && groups_.back().second < layer) {
            groups_.pop_back();
        }
        context_.groupAudioControl = groups_.empty() ? nullptr : groups_.back().first;
        const EffectBase& first = *object->effects.front();
        if (first.kind == EffectBase::KindControl) {
            const std::wstring_view name = first.name;
            if (name == L"グループ制御(音声)") {
                controlStep(object);
                context_.groupAudioControl = object;
                groups_.emplace_back(object, RenderWorkerBase::getRangeEnd(*object, false));
            } else if (name == L"時間制御(オブジェクト)") {
                // A second time control first returns to the requested frame, so its section is
                // set from the unshifted frame.
                if (timeControlActive_) {
                    context_.setFrame(requestedFrame_);
                }
                select(object);
                object->effects.front()->preInputAudio(context_);
                timeControlActive_ = true;
                timeControlEnd_ = RenderWorkerBase::getRangeEnd(*object, true);
            } else {
                controlStep(object);
            }
        } else if (first.kind == EffectBase::KindInput && outputsAudio(*object)) {
            objectStep(object);
        }
    }

    void select(const ObjectPtr& object)
    {
        context_.object = object;
        // The section and sample offset follow the current, possibly shifted, frame.
        ObjectSection::set(context_.section, *object, context_.frame, context_.time);
        context_.updateSampleOffset();
    }

    void objectStep(const ObjectPtr& object)
    {
        select(object);
        context_.createObjectChain(audioMedia);
        context_.addAudioGroupControls();
        context_.preInputAudioChain();
        // The task gets a copy of the context, so later walk steps do not change it. The chain is
        // then reset so the next object builds its own.
        worker_.queueObjectTask([copy = context_]() mutable { runObjectTask(copy); });
        context_.chain.reset();
    }

    void controlStep(const ObjectPtr& object)
    {
        select(object);
        object->effects.front()->preInputAudio(context_);
        worker_.queueObjectTask([copy = context_]() mutable { copy.object->effects.front()->controlAudio(copy); });
    }

    RenderAudioWorker& worker_;
    const int requestedFrame_;
    AudioRenderContext context_;
    std::vector<std::pair<ObjectPtr, int>> groups_;
    bool timeControlActive_ = false;
    int timeControlEnd_ = 0;
};

} // namespace

RenderWorkerBase::RenderSection::RenderSection(RenderAudioWorker& worker, Edit::Scene& scene, int frame,
                                               Media::AudioBuffer& target)
    : worker_(worker), key_(scene.getId())
{
    // queuePrepare is queued before enter, so the target is sized and cleared even when enter
    // refuses and nothing else is queued.
    AudioWalk walk(worker, scene, frame, target);
    walk.queuePrepare();
    if (!enter(sectionPlace)) {
        return;
    }
    try {
        walk.walk();
    } catch (...) {
        // Without this erase the scene's key would stay active after a failed walk; the exception
        // is then rethrown.
        worker_.eraseActiveScene(key_);
        throw;
    }
}

} // namespace Render
