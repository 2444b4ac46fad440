#include "edit/EditCommand.h"

#include "edit/CommandScope.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "event/EventCommand.h"
#include "gpu/ContextLock.h"
#include "media/ImageBuffer.h"
#include "media/RenderBuffer.h"
#include "render/RenderService.h"
#include "system/Log.h"

// The cursor frame onto the clipboard, for the Edit menu and the preview's menu.
namespace Edit::EditCommand {

void copyFrameImage(bool withAlpha)
{
    EditService& edit = CommandScope::getEditService();
    const auto& scene = edit.getCurrentScene();
    if (!scene) {
        return;
    }
    const int frame = scene->editState.cursorFrame;
    System::Log::info("Edit::EditCommand::copyFrameImage", "copy frame image frame=%d alpha=%d", frame,
                      withAlpha ? 1 : 0);
    // The one-shot render is never cancelled; the worker hands the image to the UI thread,
    // which owns the clipboard.
    Render::RenderService::Get().getVideoWorker().requestRenderingFrame(
        Render::RenderTaskType::OneShot, frame, [withAlpha](int, Media::RenderBuffer& buffer, Anchor::AnchorList&) {
            std::shared_ptr<Media::ImageBuffer> image;
            {
                const Gpu::ContextLock lock(*buffer.Direct3D.context);
                image = buffer.createImageBuffer(withAlpha ? DXGI_FORMAT_B8G8R8A8_UNORM : DXGI_FORMAT_B8G8R8X8_UNORM,
                                                 withAlpha);
            }
            Event::postClipboardImage(std::move(image));
        });
}

} // namespace Edit::EditCommand
