#pragma once

#include "system/Config.h"
#include "system/IniFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Setting {

// The system's configuration, built first at start-up and destroyed last: the main settings
// store "%AppData%\sorvel2.ini" (saved when it goes), the conf files system.conf, style.conf and
// effect.conf (the %AppData% copy over the %AppInstall% copy, read-only once built), the
// defaults of a new scene and values read once from the system. Built and destroyed on the UI
// thread; the conf stores may be read from any thread afterwards since nothing changes them.
class SettingService {
public:
    // A section of a conf file. Look-ups never add entries.
    class SectionHandle {
    public:
        SectionHandle(const System::IniFile& store, std::string name) : store_(&store), name_(std::move(name)) {}

        System::IniFile::SectionRef get() const { return store_->getSection(name_); }
        // The value, or the shared empty value when absent.
        const System::IniFile::VALUE& getValue(const std::string& key) const { return get().findValue(key); }

    private:
        const System::IniFile* store_;
        std::string name_;
    };

    using ReloadCallback = std::function<void(SettingService&)>;

    // The system part: system.conf, the main store and the values of the operating system.
    class SystemPart {
    public:
        SystemPart();
        SystemPart(const SystemPart&) = delete;
        SystemPart& operator=(const SystemPart&) = delete;

        const System::IniFile& getConf() const { return conf_; }
        System::IniFile& getMainStore() { return *mainStore_; }

    private:
        System::IniFile conf_;

    public:
        const SectionHandle config{conf_, "Config"};
        const SectionHandle frameRate{conf_, "FrameRate"};
        const SectionHandle keyCode{conf_, "KeyCode"};

    private:
        // Declared after the conf store: destroyed, and so saved, before it.
        std::unique_ptr<System::IniFile> mainStore_;

    public:
        int64_t counterFrequency = 0;
        int64_t counterStart = 0;
        int keyRepeatDelayMs = 500;
        int keyRepeatIntervalMs = 100;
        int caretBlinkTimeMs = 500;
        int dragWidth = 6;
        int dragHeight = 6;
        int doubleClickTimeMs = 500;
        int screenWidth = 1920;
        int screenHeight = 1080;
        int installedMemoryMb = 0;
        int videoMemoryMb = 65536; // the upper bound offered for the VRAM cache
        float dpiScale = 1.0f;
    };

    // Hands the main store and the thread priorities to the system layer while it lives.
    SettingService();
    ~SettingService();
    SettingService(const SettingService&) = delete;
    SettingService& operator=(const SettingService&) = delete;

    System::IniFile& getMainStore() { return system.getMainStore(); }
    const System::IniFile& getStyleConf() const { return styleConf_; }
    const System::IniFile& getEffectConf() const { return effectConf_; }

    // Scales style.conf [Layout] and [Font] for the system DPI when [Direct3D] "HighDpiMode" is
    // on. Part of construction.
    void updateDpiScale();

    // Appended during static initialisation, run once at the end of construction in that order.
    static void addReloadCallback(ReloadCallback callback);
    // Sets the metric to 0 now and to the callback's result when the reload list runs.
    static void bindMetric(int& metric, std::function<int(SettingService&)> read);

    SystemPart system;

private:
    System::IniFile styleConf_;

public:
    const SectionHandle color{styleConf_, "Color"};
    const SectionHandle layout{styleConf_, "Layout"};
    const SectionHandle font{styleConf_, "Font"};
    const SectionHandle format{styleConf_, "Format"};

private:
    System::IniFile effectConf_;

public:
    // Defaults of a new scene and the dialog option, section "Edit".
    int projectWidth = 1920;
    int projectHeight = 1080;
    int projectVideoRate = 30;
    int projectVideoScale = 1;
    int projectAudioRate = 44100;
    float tempoBeatPerMinute = 120.0f;
    int tempoBeatTime = 4;
    float tempoOffsetTime = 0.0f;
    int gridWidth = 200;
    int gridHeight = 200;
    std::wstring gridX = L"16,-16";
    std::wstring gridY = L"16,-16";
    float gridStep = 200.0f;
    float gridRange = 10000.0f;
    int enableEnterSubmit = 0;

private:
    void loadConf(System::IniFile& store, const wchar_t* name);
    void scaleSection(const char* name,
                      const std::function<std::string(const std::string& key, const std::string& text)>& scale);

    System::Config::Section editSection_{"Edit"};
    System::Config::Int projectWidthParameter_{editSection_, "ProjectWidth", &projectWidth};
    System::Config::Int projectHeightParameter_{editSection_, "ProjectHeight", &projectHeight};
    System::Config::Int projectVideoRateParameter_{editSection_, "ProjectVideoRate", &projectVideoRate};
    System::Config::Int projectVideoScaleParameter_{editSection_, "ProjectVideoScale", &projectVideoScale};
    System::Config::Int projectAudioRateParameter_{editSection_, "ProjectAudioRate", &projectAudioRate};
    System::Config::Float tempoBeatPerMinuteParameter_{editSection_, "TempoBeatPerMinute", &tempoBeatPerMinute};
    System::Config::Int tempoBeatTimeParameter_{editSection_, "TempoBeatTime", &tempoBeatTime};
    System::Config::Float tempoOffsetTimeParameter_{editSection_, "TempoOffsetTime", &tempoOffsetTime};
    System::Config::Int gridWidthParameter_{editSection_, "GridWidth", &gridWidth};
    System::Config::Int gridHeightParameter_{editSection_, "GridHeight", &gridHeight};
    System::Config::String gridXParameter_{editSection_, "GridX", &gridX};
    System::Config::String gridYParameter_{editSection_, "GridY", &gridY};
    System::Config::Float gridStepParameter_{editSection_, "GridStep", &gridStep};
    System::Config::Float gridRangeParameter_{editSection_, "GridRange", &gridRange};
    System::Config::Int enableEnterSubmitParameter_{editSection_, "EnableEnterSubmit", &enableEnterSubmit};
    std::unique_ptr<System::Config::Binding> editBinding_;
};

} // namespace Setting
