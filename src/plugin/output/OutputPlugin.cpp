/*
 * Base of the export writers: it holds the name, filter and flags, and at registration ties an
 * "Output." section named after the plug-in to the main settings store. bindSettings reads the
 * name, so the name must be final before registration. bindSettings then calls the subclass's
 * loadSetting, which chains OutputPluginSettings keys with addInt or addString and ends with bind.
 */
#include "plugin/output/OutputPlugin.h"

#include "setting/SettingService.h"
#include "system/Exception.h"
#include "system/Singleton.h"
#include "system/Text.h"

namespace Plugin {

OutputPlugin::OutputPlugin(std::wstring name, std::wstring filter, std::wstring information, Flags flags)
    : name_(std::move(name)), filter_(std::move(filter)), information_(std::move(information)), flags_(flags)
{
}

OutputPlugin::~OutputPlugin() = default;

void OutputPlugin::setTexts(std::wstring name, std::wstring filter, std::wstring information)
{
    name_ = std::move(name);
    filter_ = std::move(filter);
    information_ = std::move(information);
}

void OutputPlugin::showSetting(HWND)
{
    // Plug-ins with a setting dialog override this; the base only throws.
    throw System::Exception::fromMessage("Plugin::OutputPlugin::showSetting", "not implement.");
}

std::wstring OutputPlugin::getSettingText()
{
    return name_;
}

void OutputPlugin::loadSetting(const std::string&) {}

void OutputPlugin::bindSettings(OutputService& service, int index)
{
    service_ = &service;
    order_ = index;
    // The name is read here, so setTexts must come before registration for the section to follow
    // it.
    sectionName_ = "Output." + System::wideToUtf8(name_);
    section_ = std::make_unique<System::Config::Section>(sectionName_);
    orderParameter_ = std::make_unique<System::Config::Int>(*section_, "order", &order_);
    // With no settings service there is no binding, so order stays the index and nothing is loaded
    // or written back.
    if (auto* setting = System::Singleton<Setting::SettingService>::find()) {
        binding_ = std::make_unique<System::Config::Binding>(*section_, setting->getMainStore());
    }
    // Subclasses get the same section name for their own keys.
    loadSetting(sectionName_);
}

OutputPluginSettings& OutputPluginSettings::addInt(const char* key, int* field)
{
    // Returns itself so keys chain before bind, as in addInt(...).addInt(...).bind().
    parameters_.push_back(std::make_unique<System::Config::Int>(section_, key, field));
    return *this;
}

OutputPluginSettings& OutputPluginSettings::addString(const char* key, std::wstring* field)
{
    parameters_.push_back(std::make_unique<System::Config::String>(section_, key, field));
    return *this;
}

void OutputPluginSettings::bind()
{
    if (auto* setting = System::Singleton<Setting::SettingService>::find()) {
        binding_ = std::make_unique<System::Config::Binding>(section_, setting->getMainStore());
    }
}

} // namespace Plugin
