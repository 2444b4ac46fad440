/*
 * Defines a lookup that finds no name and makes it the starting value of a seam tied to the worker
 * threads; get dereferences whatever lookup the seam holds now.
 */
#include "media/PresetColorLookup.h"

namespace Media {

namespace {

class NoPresetColors final : public PresetColorLookup {
public:
    std::optional<RGBF> find(const std::wstring&) const override { return std::nullopt; }
};

const NoPresetColors noPresetColors;

} // namespace

System::Seam<const PresetColorLookup*>& PresetColorLookup::seam()
{
    static System::Seam<const PresetColorLookup*> seam(System::SeamThread::Workers, &noPresetColors);
    return seam;
}

const PresetColorLookup& PresetColorLookup::get()
{
    return *seam().get();
}

} // namespace Media
