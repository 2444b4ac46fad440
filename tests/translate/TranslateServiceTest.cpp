/*
 * Drives TranslateService against a temporary install folder. Tests write .svl2 language files
 * into its Language folder, set the chosen language in an IniFile store, then build the service
 * and look texts up. The fixture installs a log sink for its lifetime and keeps the message of
 * every warning or worse, so tests can check what was reported. isActive and findText are static
 * calls, while the message table, language and listeners belong to the instance.
 */
#include "translate/TranslateService.h"

#include "../support/TempInstall.h"
#include "system/Log.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// UTF-8 language file; "\n" in keys and values stands for a line break.
constexpr const char* englishFile = "[Message]\r\n"
                                    "言語ファイルを設定しました=Language file set\r\n"
                                    "一行目\\n二行目=first line\\nsecond line\r\n"
                                    "訳なし=\r\n"
                                    "[Menu]\r\n"
                                    "ファイル=&File\r\n"
                                    "[Other]\r\n"
                                    "ファイル=ignored\r\n";

class TranslateServiceTest : public ::testing::Test {
protected:
    void writeLanguage(const wchar_t* name, const char* text)
    {
        // Files go into the Language folder under the install's data folder, where the service
        // looks for them by name.
        TempInstall::write(install_.data() / L"Language" / name, text);
    }

    TempInstall install_;
    System::IniFile store_;
    std::vector<std::string> warnings_;
    // Installed into the log sink seam for the fixture's lifetime; only the message text of
    // entries at warning level or above is kept.
    const System::SeamInstall<System::Log::Sink> logged_{
        System::Log::sink(), [this](const System::Log::Type& type, const char*, const char* message) {
            if (type.level >= System::Log::typeWarn.level) {
                warnings_.push_back(message);
            }
        }};
};

} // namespace

TEST_F(TranslateServiceTest, ALanguageFileTranslatesWithLineBreaksAndFallsBackToTheSourceText)
{
    writeLanguage(L"English.svl2", englishFile);
    // The language is stored as the file name without its .svl2 extension.
    store_.getValue("Translate", "Language").text = "English";
    Translate::TranslateService service(store_);
    ASSERT_TRUE(Translate::TranslateService::isActive());

    struct Case {
        const wchar_t* source;
        std::wstring expected;
    };
    // Lookups use the [Message] section: an empty translation or a missing key gives the source
    // text back, and "\n" in the file matches a real line break in the source.
    const Case cases[] = {
        {L"言語ファイルを設定しました", L"Language file set"},
        {L"一行目\n二行目", L"first line\nsecond line"},
        {L"訳なし", L"訳なし"},     // empty translation: the source text
        {L"未登録", L"未登録"},     // not in the file
        {L"ファイル", L"ファイル"}, // only in other sections
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Translate::TranslateService::findText(service.message, c.source), c.expected);
    }
    const wchar_t* unknown = L"未登録";
    // For an unknown text, findText gives back the text it was given, and a null source stays
    // null.
    EXPECT_EQ(Translate::TranslateService::findText(service.message, unknown), unknown);
    EXPECT_EQ(Translate::TranslateService::findText(service.message, nullptr), nullptr);
    // Menu texts come only from [Menu]; the same key under [Other] is not used.
    EXPECT_EQ(service.translateMenuText(L"ファイル"), L"&File");
    EXPECT_TRUE(service.effect.empty());
}

TEST_F(TranslateServiceTest, AMissingLanguageFileLeavesTheBuiltInTextsWithALogLine)
{
    store_.getValue("Translate", "Language").text = "Klingon";
    Translate::TranslateService service(store_);
    EXPECT_FALSE(Translate::TranslateService::isActive());
    EXPECT_EQ(service.translateMenuText(L"ファイル"), L"ファイル");
    // Exactly one warning is logged, and it names the file with .svl2 added to the stored
    // language.
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find("language file not found."), std::string::npos) << warnings_[0];
    EXPECT_NE(warnings_[0].find("Klingon.svl2"), std::string::npos) << warnings_[0];
}

TEST_F(TranslateServiceTest, AutomaticChoiceOnAJapaneseSystemStoresNoTranslation)
{
    // The tests run with a Japanese user interface language.
    ASSERT_EQ(PRIMARYLANGID(::GetUserDefaultUILanguage()), LANG_JAPANESE);
    writeLanguage(L"English.svl2", englishFile);
    {
        Translate::TranslateService service(store_);
        EXPECT_EQ(service.language, L"");
        EXPECT_FALSE(Translate::TranslateService::isActive());
    }
    // With no stored language on a Japanese system, the automatic choice leaves the language
    // empty, and afterwards the store holds that empty choice even though an English file exists.
    EXPECT_EQ(store_.getSection("Translate").findValue("Language").text, "");
}

TEST_F(TranslateServiceTest, RegisteringADroppedFileReplacesTheOldCopyAndSwitchesToIt)
{
    writeLanguage(L"English.svl2", "[Menu]\r\nファイル=old\r\n");
    store_.getValue("Translate", "Language").text = "";
    Translate::TranslateService service(store_);
    // The list starts with "Default", followed by one entry per file in the Language folder.
    EXPECT_EQ(Translate::TranslateService::getLanguageList(), (std::vector<std::wstring>{L"Default", L"English"}));

    int refreshed = 0;
    int owner = 0;
    service.addLanguageListener(&owner, [&] { ++refreshed; });
    const std::filesystem::path dropped = install_.install() / L"dropped" / L"English.svl2";
    TempInstall::write(dropped, englishFile);
    // Registering puts the dropped file in place of the existing English.svl2, switches to it and
    // calls the listener once.
    service.registerLanguageFile(dropped.wstring());

    EXPECT_EQ(service.language, L"English");
    EXPECT_TRUE(Translate::TranslateService::isActive());
    EXPECT_EQ(service.translateMenuText(L"ファイル"), L"&File");
    EXPECT_EQ(refreshed, 1);

    service.removeLanguageListeners(&owner);
    service.language.clear(); // "Default" in the language dialog
    // With the listener removed, updateLanguage with an empty language turns translation off and
    // calls nothing.
    service.updateLanguage();
    EXPECT_FALSE(Translate::TranslateService::isActive());
    EXPECT_EQ(refreshed, 1);

    // A path to a missing file throws and leaves the language as it was.
    EXPECT_THROW(service.registerLanguageFile((install_.install() / L"none.svl2").wstring()), std::exception);
    EXPECT_EQ(service.language, L"");
}
