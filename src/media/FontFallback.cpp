#include "media/FontFallback.h"

#include "media/FontManager.h"
#include "system/Log.h"

#include <map>
#include <mutex>
#include <set>

namespace Media {

namespace {

// Per default family, the registered name DirectWrite draws it with (asked once: it lays out a
// text), and the missing names already logged.
struct Substitutes {
    std::mutex mutex;
    std::map<std::wstring, std::wstring> drawing;
    std::set<std::wstring> logged;
};

Substitutes& substitutes()
{
    static Substitutes instance;
    return instance;
}

} // namespace

std::wstring systemUiFamily()
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
        return {};
    }
    return metrics.lfMessageFont.lfFaceName;
}

std::wstring findDrawnFamily(const FontManager& fonts, const std::wstring& name)
{
    // An empty register has no face to stand in: the default family is the register's answer.
    if (fonts.isRegistered(name) || fonts.size() == 0) {
        return name;
    }
    Substitutes& chosen = substitutes();
    const std::lock_guard lock(chosen.mutex);
    auto drawing = chosen.drawing.find(fonts.defaultFamily);
    if (drawing == chosen.drawing.end()) {
        drawing = chosen.drawing.emplace(fonts.defaultFamily, fonts.drawingName(fonts.defaultFamily)).first;
    }
    const std::wstring& drawn = drawing->second;
    if (!fonts.isRegistered(drawn)) {
        return name;
    }
    if (chosen.logged.insert(name).second) {
        System::Log::infoW("Media::findDrawnFamily", L"font [%s] not found, drawing with [%s]", name.c_str(),
                           drawn.c_str());
    }
    return drawn;
}

} // namespace Media
