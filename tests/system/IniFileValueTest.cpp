#include "system/IniFile.h"

#include "TestFiles.h"
#include "system/Exception.h"
#include "system/Text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>

using System::IniFile;
using TestFiles::TempFolder;

namespace {

using Result = std::variant<int, float, double, std::wstring>;

// One table row: the text written after "v=", the conversion to run, and either the expected
// result or, when error is set, the exception that must be thrown instead.
struct ConversionCase {
    const char* text;
    std::function<Result(const IniFile::VALUE&)> convert;
    Result expected;
    const char* error; // "Place|message" when the conversion must fail
};

Result toInt(const IniFile::VALUE& v)
{
    return v.toInt();
}
Result toInt5(const IniFile::VALUE& v)
{
    return v.toInt(5);
}
Result toFloat(const IniFile::VALUE& v)
{
    return v.toFloat();
}
Result toFloat2(const IniFile::VALUE& v)
{
    return v.toFloat(2.0f);
}
Result toDouble(const IniFile::VALUE& v)
{
    return v.toDouble();
}
Result toString(const IniFile::VALUE& v)
{
    return v.toString();
}
Result toStringDefault(const IniFile::VALUE& v)
{
    return v.toString(L"default");
}
// Prints the channels to three decimals so colours compare as exact text, e.g. ff0080 gives blue
// 128/255 = 0.502, and an eight-digit text adds alpha, 33 giving 51/255 = 0.200.
Result toRGBAText(const IniFile::VALUE& v)
{
    const IniFile::RGBA c = v.toRGBA();
    return System::formatWideString(L"%.3f,%.3f,%.3f,%.3f", c.r, c.g, c.b, c.a);
}

// The plain toInt message adds "or undefined" and also covers empty text; the defaulted one is
// thrown only for text that is present but unreadable, such as "x" or a lone blank.
constexpr const char* intError = "System::IniFile::VALUE::toInt|ini file parameter invalid format(int) or undefined.";
constexpr const char* intDefaultError = "System::IniFile::VALUE::toInt|ini file parameter invalid format(int).";
constexpr const char* floatError =
    "System::IniFile::VALUE::toFloat|ini file parameter invalid format(float) or undefined.";
constexpr const char* floatDefaultError = "System::IniFile::VALUE::toFloat|ini file parameter invalid format(float).";
constexpr const char* doubleError =
    "System::IniFile::VALUE::toDouble|ini file parameter invalid format(double) or undefined.";
constexpr const char* stringError =
    "System::IniFile::VALUE::toString|ini file parameter invalid format(UTF8) or undefined.";
constexpr const char* colorError =
    "System::IniFile::VALUE::toRGBA|ini file parameter invalid format(RGB) or undefined.";

} // namespace

TEST(IniFileValue, ConversionsAndTheirErrors)
{
    // Defaulted conversions return their default for empty text but still throw on unreadable
    // text; INT_MIN is written as -2147483647 - 1 so the literal stays an int and matches Result's
    // int alternative.
    const ConversionCase cases[] = {
        {"12abc", toInt, 12, nullptr},
        {" \t-7", toInt, -7, nullptr},
        {"-2147483648", toInt, -2147483647 - 1, nullptr},
        {"2147483648", toInt, 0, intError},
        {"x", toInt, 0, intError},
        {"", toInt, 0, intError},
        {"", toInt5, 5, nullptr},
        {" 7 x", toInt5, 7, nullptr},
        {"x", toInt5, 0, intDefaultError},
        {" ", toInt5, 0, intDefaultError},
        {"1.5kg", toFloat, 1.5f, nullptr},
        {"1e40", toFloat, 0.0f, floatError},
        {"", toFloat, 0.0f, floatError},
        {"", toFloat2, 2.0f, nullptr},
        {"-0.25", toFloat2, -0.25f, nullptr},
        {"abc", toFloat2, 0.0f, floatDefaultError},
        {"2.5e3x", toDouble, 2500.0, nullptr},
        {"1e400", toDouble, 0.0, doubleError},
        {".", toDouble, 0.0, doubleError},
        {"\xE3\x81\x82=b", toString, std::wstring(L"あ=b"), nullptr},
        {"\xFF", toString, std::wstring(L"\uFFFD"), nullptr},
        {"", toString, std::wstring(), stringError},
        {"", toStringDefault, std::wstring(L"default"), nullptr},
        {"x", toStringDefault, std::wstring(L"x"), nullptr},
        {" ff0080 ", toRGBAText, std::wstring(L"1.000,0.000,0.502,1.000"), nullptr},
        {"FF008033", toRGBAText, std::wstring(L"1.000,0.000,0.502,0.200"), nullptr},
        {"ff00", toRGBAText, std::wstring(), colorError},
        {"gg0000", toRGBAText, std::wstring(), colorError},
        {"   ", toRGBAText, std::wstring(), colorError},
        {"", toRGBAText, std::wstring(), colorError},
    };
    TempFolder folder;
    const std::wstring path = folder.file(L"values.conf");
    const std::string place = "file=" + System::wideToAnsi(path) + "(line 3) section=Config key=v";
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(std::string("text [") + c.text + "]");
        // Rewritten and reloaded for every row, so no row sees state from an earlier one.
        TestFiles::writeBytes(path, std::string("[Config]\n\nv=") + c.text + "\n");
        IniFile ini;
        ini.loadFile(path);
        const IniFile::VALUE& value = ini.getSection("Config").getValue("v");
        if (c.error == nullptr) {
            EXPECT_EQ(c.convert(value), c.expected);
            continue;
        }
        const std::string error(c.error);
        // For intError this yields the message after '|', a [Note] block with the place, then a
        // [Place] block of System::IniFile::VALUE::toInt followed by "()".
        const std::string expected = error.substr(error.find('|') + 1) + "\n\n[Note]\n" + place + "\n\n[Place]\n" +
                                     error.substr(0, error.find('|')) + "()";
        try {
            c.convert(value);
            ADD_FAILURE() << "no error";
        } catch (const System::Exception& e) {
            EXPECT_EQ(std::string(e.what()), expected);
        }
    }
}

TEST(IniFileValue, SplitPiecesKeepTheirPlace)
{
    TempFolder folder;
    const std::wstring path = folder.file(L"p.svp2");
    TestFiles::writeBytes(path, "[0]\nframe=1,,x\nempty=\n");
    IniFile ini;
    ini.loadFile(path);

    // The empty middle field stays a piece of its own, and each piece keeps the file, line,
    // section and key of its source value.
    const std::vector<IniFile::VALUE> pieces = ini.getSection("0").getValue("frame").split(",");
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].text, "1");
    EXPECT_EQ(pieces[1].text, "");
    EXPECT_EQ(pieces[2].text, "x");
    EXPECT_EQ(pieces[2].getPlaceText(), L"file=" + path + L"(line 2) section=0 key=frame");
    EXPECT_EQ(pieces[2].getPlaceText(7), L"file=" + path + L"(line 7) section=0 key=frame");

    // An empty value still splits into one empty piece, not an empty vector.
    const std::vector<IniFile::VALUE> empty = ini.getSection("0").getValue("empty").split(",;");
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].text, "");

    // Values made in memory have no place; values made in a store without a path name only the key.
    EXPECT_EQ(IniFile::VALUE("a").getPlaceText(), L"");
    IniFile memory;
    EXPECT_EQ(memory.getValue("s", "k").getPlaceText(), L" section=s key=k");
}
