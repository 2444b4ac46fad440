/*
 * Builds a panel and binds its drawing side to getRenderTarget, which works because the
 * WindowClient base is constructed first.
 */
#include "window/WindowClientRenderTarget.h"

namespace Window {

WindowClientRenderTarget::WindowClientRenderTarget(const wchar_t* windowId, const std::string& sectionName,
                                                   const DefaultLayout& defaults, int32_t kind)
    : WindowClient(windowId, sectionName, defaults, kind), WindowDrawTarget(getRenderTarget())
{
}

} // namespace Window
