/*
 * Tests how Config binds an owner's fields to a section of an IniFile. On binding, stored texts
 * are parsed into the fields, and the field's initial value stays when a text is not a usable
 * number. When the owner goes away, each parameter's current value is written back as text. Each
 * test builds an Owner over a store, checks its fields inside a scope, then reads the store after
 * the scope to see what was written.
 */
#include "system/Config.h"

#include <gtest/gtest.h>

namespace {

// An owner with one parameter of each kind, as the services declare them.
struct Owner {
    // binding is initialized here but declared last, so it is built after section and every
    // parameter exist, and it is destroyed before them.
    explicit Owner(System::IniFile& store) : binding(section, store) {}

    int level = 2;
    float tempo = 120.0f;
    std::wstring language = L"*";

    System::Config::Section section{"Logger"};
    System::Config::Int levelParameter{section, "ViewLogLevel", &level};
    System::Config::Float tempoParameter{section, "TempoBeatPerMinute", &tempo};
    System::Config::String languageParameter{section, "Language", &language};
    System::Config::Binding binding;
};

std::string textOf(System::IniFile& store, const char* key)
{
    const System::IniFile::VALUE* value = store.getSection("Logger").getValues().find(key);
    // A missing key gives "<absent>", so a test can tell it apart from a stored empty text.
    return value ? value->text : "<absent>";
}

} // namespace

TEST(Config, AnEmptyStoreGivesDefaultsAndGainsTheWholeSection)
{
    System::IniFile store;
    {
        Owner owner(store);
        EXPECT_EQ(owner.level, 2);
        EXPECT_EQ(owner.tempo, 120.0f);
        EXPECT_EQ(owner.language, L"*");
    }
    EXPECT_EQ(textOf(store, "ViewLogLevel"), "2");
    // A float is written with six decimals, so 120 becomes "120.000000".
    EXPECT_EQ(textOf(store, "TempoBeatPerMinute"), "120.000000");
    EXPECT_EQ(textOf(store, "Language"), "*");
}

TEST(Config, StoredTextsLoadAndWriteBack)
{
    struct Case {
        const char* level;
        const char* tempo;
        const char* language;
        int loadedLevel;
        float loadedTempo;
        std::wstring loadedLanguage;
        const char* savedLevel;
        const char* savedTempo;
    };
    // Leading blanks and trailing junk are accepted: " -3xyz" loads -3 and "1e3 " loads 1000. An
    // int out of range ("99999999999") or "nan" keeps the default.
    const Case cases[] = {
        {"4", "98.5", "English", 4, 98.5f, L"English", "4", "98.500000"},
        {"abc", "x", "", 2, 120.0f, L"", "2", "120.000000"}, // bad numbers give defaults; empty text stays empty
        {" -3xyz", "1e3 ", "日本語", -3, 1000.0f, L"日本語", "-3", "1000.000000"},
        {"99999999999", "nan", "a=b", 2, 120.0f, L"a=b", "2", "120.000000"},
        {"", "", "x", 2, 120.0f, L"x", "2", "120.000000"},
    };
    for (const Case& c : cases) {
        System::IniFile store;
        store.getValue("Logger", "ViewLogLevel").text = c.level;
        store.getValue("Logger", "TempoBeatPerMinute").text = c.tempo;
        store.getValue("Logger", "Language").text = c.language;
        // A key that no parameter names must survive the write-back.
        store.getValue("Logger", "Foreign").text = "kept";
        {
            Owner owner(store);
            EXPECT_EQ(owner.level, c.loadedLevel) << c.level;
            EXPECT_EQ(owner.tempo, c.loadedTempo) << c.tempo;
            EXPECT_EQ(owner.language, c.loadedLanguage) << c.language;
        }
        EXPECT_EQ(textOf(store, "ViewLogLevel"), c.savedLevel);
        EXPECT_EQ(textOf(store, "TempoBeatPerMinute"), c.savedTempo);
        EXPECT_EQ(textOf(store, "Foreign"), "kept");
    }
}

TEST(Config, ChangesWhileRunningAreWrittenBackAndASectionWithoutNameIsLeftAlone)
{
    System::IniFile store;
    {
        Owner owner(store);
        owner.level = 0;
        owner.language = L"";
    }
    EXPECT_EQ(textOf(store, "ViewLogLevel"), "0");
    EXPECT_EQ(textOf(store, "Language"), "");

    int field = 3;
    {
        System::Config::Section unnamed;
        System::Config::Int parameter{unnamed, "Key", &field};
        field = 7; // a load would give the default 3
        System::Config::Binding binding(unnamed, store);
        EXPECT_EQ(field, 7); // never loaded
    }
    // The unnamed section is neither loaded nor written, and no section named "" appears in the
    // store.
    EXPECT_FALSE(store.hasSection(""));
}
