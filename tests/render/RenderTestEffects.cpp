/*
 * Implements the stub effects for render tests. Each effect logs its call into a shared CallLog,
 * tagged with layer and frame, then does only the minimum. FillInput returns an image of one
 * colour in the target's format, unless a makeImage hook supplies the image instead. PlaceOutput
 * copies the image into the target at its offset, clipped to the target's edges. TestControl can
 * overwrite the context's frame and time before input, and it logs each control call.
 */
#include "render/RenderTestEffects.h"

#include "gpu/Context.h"
#include "media/Direct3DService.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"

#include <algorithm>

namespace RenderTest {

namespace {

// Uses the owning object's layer when the context has an object, else the context's own layer;
// e.g. layer 3 at frame 7 gives "@3:7".
std::string at(const Render::RenderContext& context)
{
    const int layer = context.object ? context.object->layer : context.layer;
    return "@" + std::to_string(layer) + ":" + std::to_string(context.frame);
}

} // namespace

void CallLog::add(const std::string& entry)
{
    // The lock lets effects log from any thread without losing or tearing entries.
    const std::lock_guard lock(mutex_);
    entries_.push_back(entry);
}

std::vector<std::string> CallLog::entries() const
{
    // Returns a copy taken under the lock, so the caller can iterate while rendering still adds
    // entries.
    const std::lock_guard lock(mutex_);
    return entries_;
}

FillInput::FillInput(CallLog& log, Color color, uint32_t width, uint32_t height)
    : EffectBase(L"test-fill", KindInput, MediaVideo), log_(log), color_(color), width_(width), height_(height)
{
}

void FillInput::preInputVideo(Render::RenderContext& context)
{
    log_.add("pre" + at(context));
    if (onPreInput) {
        onPreInput(context);
    }
}

Effect::EffectBase::ImagePtr FillInput::inputVideo(Render::RenderContext& context)
{
    log_.add("input" + at(context));
    // A hook's image replaces the fill entirely, so its size and format are the hook's choice.
    if (makeImage) {
        return makeImage(context);
    }
    // In the target's format, so that a mask takes it as it is.
    auto image = std::make_unique<::Media::ResourceBuffer>(width_, height_, context.view.target->getFormat());
    image->clear(color_.data());
    return image;
}

PlaceOutput::PlaceOutput(CallLog& log, uint32_t x, uint32_t y, float alpha, const wchar_t* name)
    : EffectBase(name, KindOutput, MediaVideo), log_(log), x_(x), y_(y), alpha_(alpha)
{
}

void PlaceOutput::outputVideo(Render::RenderContext& context, ::Media::RenderBuffer* target, ImagePtr image)
{
    log_.add("output" + at(context));
    // An offset at or past the right or bottom edge leaves nothing to copy; the check also keeps
    // the unsigned subtractions below from wrapping.
    if (x_ >= target->width || y_ >= target->height) {
        return;
    }
    // The copied width and height are clipped to what fits after the offset; e.g. a 4-wide image
    // at x 6 in an 8-wide target copies 2 columns.
    const Gpu::Box box{0, 0, std::min(image->width, target->width - x_), std::min(image->height, target->height - y_)};
    System::Singleton<::Media::Direct3DService>::get().context->copyRegion(target->createRenderTargetView(), x_, y_,
                                                                           *image->getTexture(), box);
}

Effect::OutputView PlaceOutput::getOutputView(const Render::RenderContext& context) const
{
    // Keeps everything of the context's view and changes only its alpha.
    Effect::OutputView view = context.view;
    view.alpha = alpha_;
    return view;
}

TestControl::TestControl(CallLog& log, const wchar_t* name, int range)
    : EffectBase(name, KindControl, MediaVideo), log_(log),
      range_(items, L"range", range, 0, 100, Effect::EffectItem::TypeLayerRange)
{
}

void TestControl::preInputVideo(Render::RenderContext& context)
{
    // A negative remapTo leaves the context alone; otherwise frame and time both take the same
    // value.
    if (remapTo >= 0) {
        context.frame = remapTo;
        context.time = remapTo;
    }
}

void TestControl::controlVideo(Render::RenderContext& context)
{
    log_.add("control" + at(context));
}

} // namespace RenderTest
