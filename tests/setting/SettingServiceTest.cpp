/*
 * Runs the setting service against a temporary install folder and data folder, then checks what it
 * loads from the conf files and what it writes to sorvel2.ini. installShippedConf copies the conf
 * files that sit next to the test executable into the install folder, and files in the data folder
 * override them entry by entry. The tests expect the main settings file to stay empty until the
 * service is destroyed, and to be written even when start-up throws, so they read it after the
 * service's scope ends. Metrics are read through the Setting::Metric statics once a service has
 * been built.
 */
#include "setting/SettingService.h"

#include "../support/TempInstall.h"
#include "setting/Metric.h"
#include "setting/StyleColorCheck.h"
#include "support/LogCapture.h"
#include "system/Logger.h"
#include "translate/TranslateService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// The path is limited to MAX_PATH characters.
std::filesystem::path exeFolder()
{
    wchar_t path[MAX_PATH];
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).parent_path();
}

// Enough layout for start-up; the same text without ListItemHeight makes start-up throw.
constexpr const char* minimalStyle = "[Layout]\r\nSettingItemHeight=20\r\nExplorerHeaderHeight=26\r\n"
                                     "ListItemHeight=18\r\n";

class SettingServiceTest : public ::testing::Test {
protected:
    // The conf files the build installs beside the executable.
    void installShippedConf()
    {
        // copy_file throws if the target already exists, so this must run before anything else
        // writes these names into the install folder.
        for (const wchar_t* name : {L"system.conf", L"style.conf", L"effect.conf"}) {
            std::filesystem::copy_file(exeFolder() / name, install_.install() / name);
        }
    }

    std::string mainSettingsText() const { return TempInstall::read(install_.data() / L"sorvel2.ini"); }

    TempInstall install_;
};

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST_F(SettingServiceTest, AHeadlessStartAndExitWritesTheSectionsOfTheServicesWithTheirDefaults)
{
    installShippedConf();
    {
        // Start-up order; members destroy in reverse, the settings last.
        auto settings = std::make_unique<Setting::SettingService>();
        // The logger and translate services take the main store from settings, so they are built
        // after it and are reset before it below.
        auto logger = std::make_unique<System::Logger>(settings->getMainStore());
        auto translate = std::make_unique<Translate::TranslateService>(settings->getMainStore());

        // The shipped style.conf has every required metric.
        EXPECT_EQ(Setting::Metric::WindowSeparatorSize, 5);
        EXPECT_EQ(Setting::Metric::FooterHeight, 24);
        // The row height is derived as item height plus 2.
        EXPECT_EQ(Setting::Metric::SettingItemRowHeight, Setting::Metric::SettingItemHeight + 2);
        EXPECT_GT(Setting::Metric::ListItemHeight, 0);
        EXPECT_EQ(Setting::Metric::DefaultFamily, L"Yu Gothic UI");
        EXPECT_EQ(settings->system.config.getValue("ShadowBufferSize").toInt(), 2048);
        EXPECT_EQ(settings->system.config.getValue("PixelFormat").toInt(10), 10);
        EXPECT_EQ(settings->layout.getValue("ExplorerWindowNum").toInt(1), 1);
        EXPECT_FALSE(
            settings->getEffectConf().getSection("OldScript.trackmode").findValue("SingleSection").text.empty());

        // These are reset in the reverse order of construction; the file is still empty after the
        // two dependants go and is written only when settings itself is reset.
        translate.reset();
        logger.reset();
        EXPECT_EQ(mainSettingsText(), "") << "nothing is saved before the settings service goes";
        settings.reset();
    }
    // Each piece is a default written by a service that ran here: [Edit] by settings, [Logger] and
    // [Translate] by their own services.
    const std::string text = mainSettingsText();
    const char* expected[] = {
        "[Edit]\r\n",
        "ProjectWidth=1920\r\n",
        "ProjectHeight=1080\r\n",
        "ProjectVideoRate=30\r\n",
        "ProjectVideoScale=1\r\n",
        "ProjectAudioRate=44100\r\n",
        "TempoBeatPerMinute=120.000000\r\n",
        "TempoBeatTime=4\r\n",
        "TempoOffsetTime=0.000000\r\n",
        "GridWidth=200\r\n",
        "GridHeight=200\r\n",
        "GridX=16,-16\r\n",
        "GridY=16,-16\r\n",
        "GridStep=200.000000\r\n",
        "GridRange=10000.000000\r\n",
        "EnableEnterSubmit=0\r\n",
        "[Logger]\r\nMaxViewLine=200\r\nMaxFileNum=5\r\nViewLogLevel=2\r\nFileLogLevel=4\r\nDebuggerLogLevel="
        "0\r\n",
        "[Translate]\r\nLanguage=\r\n", // "*" resolved on a Japanese system
    };
    for (const char* part : expected) {
        EXPECT_TRUE(contains(text, part)) << part << "\n--- in ---\n" << text;
    }
    // The graphics service owns "HighDpiMode"; reading it here adds nothing.
    EXPECT_FALSE(contains(text, "Direct3D")) << text;
}

TEST_F(SettingServiceTest, AUserConfOverridesSingleEntriesOfTheInstalledCopy)
{
    installShippedConf();
    // Each user copy sets one entry; the checks cover both the overridden entries and untouched
    // ones, such as FooterHeight, LayerHeight and ShadowBufferSize, which still come from the
    // installed copy.
    TempInstall::write(install_.data() / L"style.conf", "[Layout]\r\nScrollBarSize=31\r\n");
    TempInstall::write(install_.data() / L"system.conf", "[Config]\r\nPreviewZoom=50,100\r\n");
    Setting::SettingService settings;
    EXPECT_EQ(Setting::Metric::ScrollBarSize, 31);
    EXPECT_EQ(Setting::Metric::FooterHeight, 24);
    EXPECT_EQ(settings.layout.getValue("LayerHeight").toInt(), 28);
    EXPECT_EQ(settings.system.config.getValue("PreviewZoom").text, "50,100");
    EXPECT_EQ(settings.system.config.getValue("ShadowBufferSize").toInt(), 2048);
}

TEST_F(SettingServiceTest, MetricsWithoutDefaultAreRequiredAndTheOthersFallBack)
{
    // Metrics absent from minimalStyle, such as TitleHeaderHeight, fall back to defaults, and
    // SettingItemRowHeight is still SettingItemHeight 20 + 2 = 22.
    TempInstall::write(install_.install() / L"style.conf", minimalStyle);
    {
        Setting::SettingService settings;
        EXPECT_EQ(Setting::Metric::TitleHeaderHeight, 22);
        EXPECT_EQ(Setting::Metric::ListItemHeight, 18);
        EXPECT_EQ(Setting::Metric::SettingItemRowHeight, 22);
    }
    // The same text without ListItemHeight.
    TempInstall::write(install_.install() / L"style.conf",
                       "[Layout]\r\nSettingItemHeight=20\r\nExplorerHeaderHeight=26\r\n");
    try {
        Setting::SettingService settings;
        FAIL() << "a style.conf without ListItemHeight must stop start-up";
    } catch (const std::exception& error) {
        EXPECT_TRUE(contains(error.what(), "ini file parameter invalid format(int) or undefined.")) << error.what();
    }
    // The failed start-up still saved what the service had loaded.
    EXPECT_TRUE(contains(mainSettingsText(), "[Edit]\r\n"));
}

TEST_F(SettingServiceTest, AValueWrittenWhileRunningIsInTheFileAfterExitAndLoadsNextTime)
{
    TempInstall::write(install_.install() / L"style.conf", minimalStyle);
    // ProjectAudioRate is read from this existing file, and [Window] belongs to no service built
    // here.
    TempInstall::write(install_.data() / L"sorvel2.ini", "[Edit]\r\nProjectAudioRate=48000\r\n[Window]\r\nw=800\r\n");
    {
        Setting::SettingService settings;
        EXPECT_EQ(settings.projectAudioRate, 48000);
        // Assigned through the members; the end of the block destroys the service, which writes
        // them to the file.
        settings.projectWidth = 1280;
        settings.gridX = L"8,-8";
    }
    const std::string text = mainSettingsText();
    EXPECT_TRUE(contains(text, "ProjectWidth=1280\r\n")) << text;
    EXPECT_TRUE(contains(text, "GridX=8,-8\r\n")) << text;
    EXPECT_TRUE(contains(text, "[Window]\r\nw=800\r\n")) << "sections of services not built stay";

    // A second service on the same folders reads the saved values back.
    Setting::SettingService again;
    EXPECT_EQ(again.projectWidth, 1280);
    EXPECT_EQ(again.gridX, L"8,-8");
}

TEST_F(SettingServiceTest, LookingUpConfEntriesAddsNothing)
{
    TempInstall::write(install_.install() / L"style.conf", minimalStyle);
    Setting::SettingService settings;
    EXPECT_TRUE(settings.system.config.getValue("WorkerThreadPriority").text.empty());
    EXPECT_TRUE(settings.color.getValue("Nothing").text.empty());
    // No system.conf is written in this test, and the look-ups above did not create a [Config]
    // section.
    EXPECT_FALSE(settings.system.getConf().hasSection("Config"));
    // [Color] holds the defaulted colours only, not the key looked up.
    EXPECT_EQ(settings.getStyleConf().getSection("Color").getValues().size(), Setting::styleColorDefaults().size());
}

TEST_F(SettingServiceTest, MissingOrBadStyleColoursAreLoggedAndDefaultedAtStart)
{
    installShippedConf();
    // The user's copy breaks two colours; the installed one lacks a third.
    TempInstall::write(install_.data() / L"style.conf", "[Color]\r\nText=not a colour\r\nFooterProgress=ff0000,\r\n");
    std::string shipped = TempInstall::read(install_.install() / L"style.conf");
    const size_t anchor = shipped.find("\nAnchor=");
    ASSERT_NE(anchor, std::string::npos);
    // Removes the Anchor line from the installed copy, from just after the newline before it
    // through its own newline.
    shipped.erase(anchor + 1, shipped.find('\n', anchor + 1) - anchor);
    TempInstall::write(install_.install() / L"style.conf", shipped);

    // Collects the log lines made while the service starts.
    Support::LogCapture log;
    Setting::SettingService settings;
    const auto warnings = log.of("WARN");
    for (const char* key : {"Text", "FooterProgress", "Anchor"}) {
        EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [&](const std::string& line) {
            return contains(line, key);
        })) << key;
    }
    // Every colour the windows read is now readable, with the shipped value where it was bad.
    for (const Setting::StyleColorDefault& entry : Setting::styleColorDefaults()) {
        const auto& value = settings.color.getValue(entry.key);
        // The last comma-separated part must parse as a colour, so a two-part value like
        // FooterProgress is checked on its second part.
        EXPECT_NO_THROW(value.split(",").back().toRGBA()) << entry.key;
    }
    // Bad user values are replaced by the installed values, and FooterProgress keeps both of its
    // parts.
    EXPECT_EQ(settings.color.getValue("Text").text, "e8e8e8");
    EXPECT_EQ(settings.color.getValue("Anchor").text, "ffffff");
    EXPECT_EQ(settings.color.getValue("FooterProgress").text, "2a2a2a,3a78c8");
}

TEST(StyleColorCheck, AnEmptyStyleGetsEveryDefaultOnce)
{
    System::IniFile style;
    ASSERT_FALSE(Setting::styleColorDefaults().empty());
    // The first call adds and reports every default; the second finds nothing missing and reports
    // none.
    EXPECT_EQ(Setting::mendStyleColors(style).size(), Setting::styleColorDefaults().size());
    EXPECT_TRUE(Setting::mendStyleColors(style).empty());
}
