/*
 * Draws the 図形 input. The size and aspect give the pixel box, and the figure item picks either a
 * numbered shape of the figure list or an SVG file, marked by an index below 0. Item events keep
 * that pair consistent: a given file sets the path and index -1, and a change that leaves an
 * unreadable path falls back to a list entry.
 */
#include "effect/input/FigureLoad.h"

#include "media/Color.h"
#include "media/ResourceBuffer.h"
#include "media/SvgDocument.h"
#include "render/context/RenderContext.h"
#include "resource/FigureList.h"
#include "resource/ResourceService.h"
#include "system/FileName.h"
#include "system/Log.h"

#include <cmath>

namespace Effect {

FigureLoad::FigureLoad() : EffectBase(effectName, KindInput, MediaVideo) {}

std::pair<double, double> FigureLoad::figureSize(double size, double aspect)
{
    if (aspect > 0) {
        // Example: size 200 with aspect 25 gives 150 × 200; aspect -25 gives 200 × 150.
        return {size * (100 - aspect) / 100, size};
    }
    if (aspect < 0) {
        return {size, size * (100 + aspect) / 100};
    }
    return {size, size};
}

EffectBase::ImagePtr FigureLoad::inputVideo(Render::RenderContext& context)
{
    const auto [width, height] = figureSize(size.getValue(context), aspect.getValue(context));
    // The test is written negated, so a NaN size also yields no image.
    if (!(width >= 1 && height >= 1)) {
        return nullptr;
    }
    const ::Media::RGBF rgb = color.getColor(context);
    const D2D1_COLOR_F fill{rgb.r, rgb.g, rgb.b, rgb.a};
    // Sizes are rounded up, so a width of 150.2 becomes 151 pixels.
    const auto w = static_cast<uint32_t>(std::ceil(width)), h = static_cast<uint32_t>(std::ceil(height));
    const Resource::FigureList& figures = System::Singleton<Resource::ResourceService>::get().figures;
    if (figure.index < 0) {
        return figures.createFileFigure(figure.path, w, h, fill);
    }
    return figures.createFigure(figure.index, context.scene, w, h, fill,
                                static_cast<float>(lineWidth.getValue(context)), roundCorners.value);
}

bool FigureLoad::isDropFileSupported(const std::wstring& path) const
{
    return System::FileName::getExtension(path) == L"svg";
}

bool FigureLoad::procItemEvent(const ItemEvent& event)
{
    if (event.type == ItemEvent::FileGiven) {
        // An empty or non-string argument leaves the figure unchanged, but the event is still
        // reported as handled.
        if (const auto* path = std::get_if<std::wstring>(&event.argument); path && !path->empty()) {
            figure.path = System::FileName::makeExpandedPath(*path);
            figure.index = -1;
        }
        return true;
    }
    if (event.type != ItemEvent::ItemChanged) {
        return false;
    }
    // A list figure is always accepted; only a file figure is checked as SVG.
    if (figure.index >= 0 || ::Media::SvgDocument::checkFile(figure.path)) {
        return true;
    }
    System::Log::warnW("Effect::FigureLoad::procItemEvent", L"このファイルには対応していません : %s",
                       figure.path.c_str());
    figure.path.clear();
    // Falls back to figure 1 when the list has it, else to the list's first value.
    figure.index = figure.list->hasValue(1) ? 1 : figure.list->getFirstValue();
    return false;
}

std::wstring FigureLoad::getDisplayName() const
{
    // A number no longer in the figure list has no name to show.
    if (figure.index >= 0 && !figure.list->hasValue(figure.index)) {
        return EffectBase::getDisplayName();
    }
    return figure.getValueText();
}

} // namespace Effect
