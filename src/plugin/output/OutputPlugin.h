#pragma once

#include "system/Config.h"
#include "system/Flags.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace Plugin {

class OutputFile;
class OutputService;
class OutputUi;

// One writer of the File menu's export list: its name, file-dialog filter and settings, and the
// export objects it makes. The save dialog shows its setting panel (dialog 146) when the
// setting flag is set. UI thread; the export objects then run on the export worker.
class OutputPlugin {
public:
    // Video and audio are an external plug-in's own bits, kept as its table gave them and not read
    // by the host.
    enum class Flag : int { video = 1, audio = 2, hasSetting = 4 };
    using Flags = System::Flags<Flag>;
    static constexpr Flags builtinFlags{Flag::video, Flag::hasSetting};
    // The save dialog's setting panel and its controls.
    static constexpr int settingPanelTemplate = 146;
    static constexpr int settingButtonId = 1002;
    static constexpr int settingTextId = 1003;

    OutputPlugin(std::wstring name, std::wstring filter, std::wstring information, Flags flags);
    virtual ~OutputPlugin();
    OutputPlugin(const OutputPlugin&) = delete;
    OutputPlugin& operator=(const OutputPlugin&) = delete;

    // Shows the save dialog and makes the export; empty when the user cancelled.
    virtual std::shared_ptr<OutputFile> createOutputFile(OutputService& service) = 0;
    // The setting dialog, owned by the save dialog's panel. The base throws "not implement.".
    virtual void showSetting(HWND owner);
    // The panel's text; the base gives the name.
    virtual std::wstring getSettingText();
    // Loads the plug-in's own keys of its section; nothing in the base.
    virtual void loadSetting(const std::string& sectionName);

    // Registration: "order" starts as the index and is then read from the settings store, which
    // the section is written back to when the plug-in goes.
    void bindSettings(OutputService& service, int index);

    const std::wstring& getName() const { return name_; }
    const std::wstring& getFilter() const { return filter_; }
    const std::wstring& getInformation() const { return information_; }
    Flags getFlags() const { return flags_; }
    int getOrder() const { return order_; }
    const std::string& getSectionName() const { return sectionName_; }

protected:
    // The service that registered the plug-in (its dialogs); null before registration.
    OutputService* getService() const { return service_; }
    void setFlags(Flags flags) { flags_ = flags; }
    void setTexts(std::wstring name, std::wstring filter, std::wstring information);

private:
    std::wstring name_;
    std::wstring filter_;
    std::wstring information_;
    Flags flags_;
    std::string sectionName_;
    OutputService* service_ = nullptr;
    int order_ = 0;
    // Made at registration, when the name is final; the binding goes first and writes back.
    std::unique_ptr<System::Config::Section> section_;
    std::unique_ptr<System::Config::Int> orderParameter_;
    std::unique_ptr<System::Config::Binding> binding_;
};

// A plug-in's own settings section, bound to the main settings store when there is one.
class OutputPluginSettings {
public:
    explicit OutputPluginSettings(const std::string& sectionName) : section_(sectionName) {}
    // The field's value when added is the default.
    OutputPluginSettings& addInt(const char* key, int* field);
    OutputPluginSettings& addString(const char* key, std::wstring* field);
    // After the parameters are added: loads now, writes back when destroyed.
    void bind();

private:
    System::Config::Section section_;
    std::vector<std::unique_ptr<System::Config::Parameter>> parameters_;
    // Last: writes back before the parameters go.
    std::unique_ptr<System::Config::Binding> binding_;
};

} // namespace Plugin
