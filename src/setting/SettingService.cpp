/*
 * Builds the configuration in a fixed order. SystemPart loads system.conf, reads the system values
 * and loads the main store. The service then loads style.conf and effect.conf, binds [Edit],
 * scales for DPI and runs the reload callbacks. The callbacks are kept in a function-local list,
 * so registrations from any translation unit during static initialisation find it constructed. The
 * destructor takes back what the constructor handed to the system layer.
 */
#include "setting/SettingService.h"

#include "setting/Defaults.h"
#include "setting/DpiScale.h"
#include "setting/StyleColorCheck.h"
#include "system/Exception.h"
#include "system/Logger.h"
#include "system/Process.h"

#include <vector>

namespace Setting {

namespace {

constexpr const char* systemPlace = "Setting::SettingService::System::System";

std::vector<SettingService::ReloadCallback>& reloadList()
{
    static std::vector<SettingService::ReloadCallback> list;
    return list;
}

int readSystemParameter(UINT action)
{
    int value = 0;
    if (!::SystemParametersInfoW(action, 0, &value, 0)) {
        throw System::Exception::fromLastError("SystemParametersInfo", systemPlace);
    }
    return value;
}

int atLeastOne(int value)
{
    // Values below 2 become 1, so a 0 from a failing GetSystemMetrics gives 1.
    return value < 2 ? 1 : value;
}

} // namespace

SettingService::SystemPart::SystemPart()
{
    // The first expansion creates the data folders.
    conf_.loadFile(L"%AppData%\\system.conf");
    conf_.loadFile(L"%AppInstall%\\system.conf", true);

    mainStore_ = std::make_unique<System::IniFile>();

    LARGE_INTEGER counter;
    ::QueryPerformanceFrequency(&counter);
    counterFrequency = counter.QuadPart;
    ::QueryPerformanceCounter(&counter);
    counterStart = counter.QuadPart;

    // The delay setting 0..3 gives 250..1000 ms. The speed setting 0..31 gives 1000/2 = 500 down
    // to 1000/33 ≈ 30 ms.
    keyRepeatDelayMs = (readSystemParameter(SPI_GETKEYBOARDDELAY) + 1) * 250;
    keyRepeatIntervalMs = 1000 / (readSystemParameter(SPI_GETKEYBOARDSPEED) + 2);
    caretBlinkTimeMs = static_cast<int>(::GetCaretBlinkTime());
    // GetCaretBlinkTime returns 0 on failure.
    if (caretBlinkTimeMs == 0) {
        throw System::Exception::fromLastError("GetCaretBlinkTime", systemPlace);
    }
    dragWidth = atLeastOne(::GetSystemMetrics(SM_CXDRAG));
    dragHeight = atLeastOne(::GetSystemMetrics(SM_CYDRAG));
    screenWidth = atLeastOne(::GetSystemMetrics(SM_CXSCREEN));
    screenHeight = atLeastOne(::GetSystemMetrics(SM_CYSCREEN));
    doubleClickTimeMs = static_cast<int>(::GetDoubleClickTime());

    ULONGLONG kilobytes = 0;
    if (::GetPhysicallyInstalledSystemMemory(&kilobytes)) {
        installedMemoryMb = static_cast<int>(kilobytes / 1024);
    } else {
        System::Exception::fromLastError("GetPhysicallyInstalledSystemMemory", systemPlace); // logged
        installedMemoryMb = 16384;
    }

    // Loaded last, after every system value is read, and saved when the store is destroyed.
    mainStore_->loadFile(L"%AppData%\\sorvel2.ini");
    mainStore_->setSaveOnDestroy(true);
}

SettingService::SettingService()
{
    loadConf(styleConf_, L"style.conf");
    mendStyleColors(styleConf_);
    loadConf(effectConf_, L"effect.conf");
    // Binds the Edit parameters to the main store, so the scene defaults are read from it.
    editBinding_ = std::make_unique<System::Config::Binding>(editSection_, getMainStore());
    // Runs before the callbacks, so the metrics read the already scaled [Layout] and [Font]
    // values.
    updateDpiScale();
    for (const ReloadCallback& callback : reloadList()) {
        callback(*this);
    }
    System::Logger::mainStore().install(&getMainStore());
    // Thread priorities come from system.conf [Config]; a missing key gives 0.
    System::Process::priorityLookup().install([this](const char* key) { return system.config.getValue(key).toInt(0); });
}

SettingService::~SettingService()
{
    // Undoes the installations in reverse order, before the members, and with them the main store,
    // are destroyed.
    System::Process::priorityLookup().install({});
    System::Logger::mainStore().install(nullptr);
}

void SettingService::loadConf(System::IniFile& store, const wchar_t* name)
{
    // The user's copy is read whole; the installed copy fills what it lacks.
    store.loadFile(std::wstring(L"%AppData%\\") + name);
    store.loadFile(std::wstring(L"%AppInstall%\\") + name, true);
}

void SettingService::updateDpiScale()
{
    // The graphics service owns "HighDpiMode" and writes it back; looking it up here adds nothing
    // to the store. A value that is not a number counts as the default.
    int highDpiMode = Defaults::highDpiMode;
    try {
        highDpiMode = getMainStore().getSection("Direct3D").findValue("HighDpiMode").toInt(Defaults::highDpiMode);
    } catch (const std::exception&) {
    }
    if (highDpiMode == 0) {
        return;
    }
    const UINT dpi = ::GetDpiForSystem();
    // There is nothing to scale at 96 DPI, and 0 would give a scale of 0. E.g. 144 gives 1.5.
    if (dpi == 96 || dpi == 0) {
        return;
    }
    const float scale = static_cast<float>(dpi) / 96.0f;
    // dpiScale stays 1 when HighDpiMode is 0 or the DPI is 96 or 0.
    system.dpiScale = scale;

    // Only here, while the service is being built, are the style entries changed.
    scaleSection("Layout", [scale](const std::string& key, const std::string& text) {
        // Counts such as ExplorerWindowNum are left as written.
        return DpiScale::isLayoutCount(key) ? text : DpiScale::scaleLayoutEntry(text, scale);
    });
    scaleSection(
        "Font", [scale](const std::string&, const std::string& text) { return DpiScale::scaleFontEntry(text, scale); });
}

void SettingService::scaleSection(const char* name,
                                  const std::function<std::string(const std::string&, const std::string&)>& scale)
{
    if (!styleConf_.hasSection(name)) {
        return;
    }
    System::IniFile::KeyTable& values = styleConf_.getSectionValues(name);
    // All keys are gathered before any value is rewritten. Each is then found again by key and its
    // text replaced in place.
    std::vector<std::string> keys;
    for (const System::IniFile::KeyTable::Entry& entry : values) {
        keys.push_back(entry.key);
    }
    for (const std::string& key : keys) {
        System::IniFile::VALUE* value = values.find(key);
        value->text = scale(key, value->text);
    }
}

void SettingService::addReloadCallback(ReloadCallback callback)
{
    reloadList().push_back(std::move(callback));
}

void SettingService::bindMetric(int& metric, std::function<int(SettingService&)> read)
{
    metric = 0;
    // The metric is captured by reference, so it must outlive the callback list; the globals of
    // Setting::Metric do.
    addReloadCallback([&metric, read = std::move(read)](SettingService& service) { metric = read(service); });
}

} // namespace Setting
