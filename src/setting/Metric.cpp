/*
 * Registers reload callbacks at static initialisation; they fill these globals from style.conf
 * once the setting service is built. The service scales [Layout] before running them, so the
 * metrics hold scaled values.
 */
#include "setting/Metric.h"

#include "setting/Defaults.h"
#include "setting/SettingService.h"

namespace Setting::Metric {

int WindowSeparatorSize = 0;
int FooterHeight = 0;
int ScrollBarSize = 0;
int SettingItemHeight = 0;
int SettingItemRowHeight = 0;
int ExplorerHeaderHeight = 0;
int TitleHeaderHeight = 0;
int ListItemHeight = 0;
std::wstring DefaultFamily;

namespace {

// Entries without a default must be in style.conf: their absence stops start-up.
void bindLayout(int& metric, const char* key, int defaultValue)
{
    SettingService::bindMetric(metric, [key, defaultValue](SettingService& service) {
        return service.layout.getValue(key).toInt(defaultValue);
    });
}

// toInt is called without a default; extra is added after the value is read.
void bindRequiredLayout(int& metric, const char* key, int extra = 0)
{
    SettingService::bindMetric(
        metric, [key, extra](SettingService& service) { return service.layout.getValue(key).toInt() + extra; });
}

// Evaluated once during static initialisation, before the service is built.
const bool bound = [] {
    bindLayout(WindowSeparatorSize, "WindowSeparatorSize", 5);
    bindLayout(FooterHeight, "FooterHeight", 24);
    bindLayout(ScrollBarSize, "ScrollBarSize", 20);
    bindRequiredLayout(SettingItemHeight, "SettingItemHeight");
    // Reads the same key as SettingItemHeight and adds 2, e.g. 24 gives 26.
    bindRequiredLayout(SettingItemRowHeight, "SettingItemHeight", 2);
    bindRequiredLayout(ExplorerHeaderHeight, "ExplorerHeaderHeight");
    bindLayout(TitleHeaderHeight, "TitleHeaderHeight", 22);
    bindRequiredLayout(ListItemHeight, "ListItemHeight");
    SettingService::addReloadCallback([](SettingService& service) {
        // A missing DefaultFamily falls back to Defaults::defaultFamily.
        DefaultFamily = service.font.getValue("DefaultFamily").toString(Defaults::defaultFamily);
    });
    return true;
}();

} // namespace

} // namespace Setting::Metric
