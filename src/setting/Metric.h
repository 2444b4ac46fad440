#pragma once

#include <string>

// Process-wide style metrics from style.conf, already scaled for the screen. 0 (or empty) until
// the setting service has been built; written once during start-up and only read afterwards.
namespace Setting::Metric {

extern int WindowSeparatorSize;
extern int FooterHeight;
extern int ScrollBarSize;
extern int SettingItemHeight;
extern int SettingItemRowHeight;
extern int ExplorerHeaderHeight;
extern int TitleHeaderHeight;
extern int ListItemHeight;
extern std::wstring DefaultFamily;

} // namespace Setting::Metric
