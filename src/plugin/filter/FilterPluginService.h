#pragma once

#include "plugin/filter/FilterPlugin.h"

#include <memory>
#include <string>
#include <vector>

namespace Plugin {

// The loaded filter plug-ins, in registration order. Filled at start-up on the UI thread before
// the effect registry is built; unchanged afterwards.
class FilterPluginService {
public:
    // Installs the loaded plug-ins as the effect registry's filter prototypes while it lives.
    FilterPluginService();
    ~FilterPluginService();
    FilterPluginService(const FilterPluginService&) = delete;
    FilterPluginService& operator=(const FilterPluginService&) = delete;

    // Every "%Plugin%\*.svf2" the trust store admits, in listing order.
    void loadPluginFolder();
    // Loads one plug-in; a failure is shown in an error box and the plug-in left out.
    void registerPlugin(const std::wstring& path);

    const std::vector<std::shared_ptr<FilterPlugin>>& getPluginList() const { return plugins_; }

private:
    std::vector<std::shared_ptr<FilterPlugin>> plugins_;
};

} // namespace Plugin
