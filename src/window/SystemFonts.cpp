/*
 * Creates two fonts once and keeps them in a function-local static, whose handles delete the fonts
 * at the end. Both fonts come from the system's message font or, when that lookup fails, from the
 * stock GUI font.
 */
#include "window/SystemFonts.h"

#include "system/UniqueHandle.h"

namespace Window {

namespace {

using GdiFont = System::UniqueHandle<HFONT, &::DeleteObject>;

struct SystemFonts {
    GdiFont normal;
    GdiFont bold;
};

const SystemFonts& systemFonts()
{
    static const SystemFonts fonts = [] {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof(metrics);
        LOGFONTW font{};
        if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
            font = metrics.lfMessageFont;
        } else {
            ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
        }
        SystemFonts made;
        made.normal.reset(::CreateFontIndirectW(&font));
        // The bold font uses the same description with only the weight changed, so its face and
        // size match the normal font.
        font.lfWeight = FW_BOLD;
        made.bold.reset(::CreateFontIndirectW(&font));
        return made;
    }();
    return fonts;
}

} // namespace

HFONT getSystemFont()
{
    return systemFonts().normal.get();
}

HFONT getSystemBoldFont()
{
    return systemFonts().bold.get();
}

} // namespace Window
