/*
 * Builds the render service from the process's singletons: readOptions gathers the cache size and
 * style colours, editService finds the edit service, and either throws when its service is
 * missing. The video worker is made before the audio worker. Teardown stops both workers before
 * destroying either.
 */
#include "render/RenderService.h"

#include "edit/EditService.h"
#include "render/RenderAudioWorker.h"
#include "render/context/DisplaySettings.h"
#include "setting/SettingService.h"
#include "system/Exception.h"
#include "system/Singleton.h"

namespace Render {

namespace {

RenderVideoWorker::Options readOptions()
{
    RenderVideoWorker::Options options;
    auto* setting = System::Singleton<Setting::SettingService>::find();
    // A missing setting service fails construction rather than falling back to defaults.
    if (setting == nullptr) {
        throw System::Exception::fromMessage("Render::RenderService::RenderService", "no setting service.");
    }
    options.temporaryImageCacheSize = setting->system.config.getValue("TemporaryImageCacheSize").toInt();
    System::IniFile::RGBA color;
    const auto& text = setting->getStyleConf().getSection("Color").findValue("ClippingObjectMask").text;
    if (System::IniFile::parseRGBA(text, color)) {
        // Premultiplied by alpha, unlike the anchor colours below, which are kept as given; text
        // that does not parse leaves the default colour.
        options.clippingMaskColor = {color.r * color.a, color.g * color.a, color.b * color.a, color.a};
    }
    // May be null; showsClippingArea then reports false.
    options.display = System::Singleton<DisplaySettings>::find();
    const System::IniFile::SectionRef colors = setting->getStyleConf().getSection("Color");
    const auto readColor = [&colors](const char* key, std::array<float, 4>& target) {
        System::IniFile::RGBA value;
        // A key that is absent or unparsable leaves the option's default.
        if (System::IniFile::parseRGBA(colors.findValue(key).text, value)) {
            target = {value.r, value.g, value.b, value.a};
        }
    };
    readColor("Anchor", options.anchorColor);
    readColor("CenterGroup", options.centerGroupColor);
    readColor("AnchorIn", options.anchorInColor);
    readColor("AnchorOut", options.anchorOutColor);
    return options;
}

Edit::EditService& editService()
{
    auto* edit = System::Singleton<Edit::EditService>::find();
    if (edit == nullptr) {
        throw System::Exception::fromMessage("Render::RenderService::RenderService", "no edit service.");
    }
    return *edit;
}

} // namespace

RenderService::RenderService() : RenderService(editService(), readOptions()) {}

RenderService::RenderService(Edit::EditService& edit, const RenderVideoWorker::Options& options)
    : video_(std::make_unique<RenderVideoWorker>(edit, options)), audio_(std::make_unique<RenderAudioWorker>(edit))
{
}

RenderService::~RenderService()
{
    // Both workers stop before either is destroyed.
    stop();
    audio_.reset();
    video_.reset();
}

void RenderService::stop()
{
    video_->stop();
    audio_->stop();
}

} // namespace Render
