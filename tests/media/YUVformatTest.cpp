/*
 * Tests the colour conversion tables built from the [YUV2RGB] and [RGB2YUV] sections of
 * system.conf. Each test writes the file into a temporary installation, loads it and calls
 * InitializeColorTable, then reads the decoding and encoding tables or calls the lookup functions.
 * An entry holds a name, a height threshold and nine coefficients, from which the full, limited
 * and yc48 matrices are derived. Malformed or missing sections make initialization throw, with a
 * message the last test matches.
 */
#include "media/YUVformat.h"

#include "support/TempInstall.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Media::YUVformat;

constexpr const char* bt601Decode = "BT.601,0,1.0,0.0,1.402,1.0,-0.344136,-0.714136,1.0,1.772,0.0";
constexpr const char* bt601Encode = "BT.601,0,0.299,0.587,0.114,-0.168736,-0.331264,0.5,0.5,-0.418688,-0.081312";

class YUVformatTest : public ::testing::Test {
protected:
    // Loads system.conf text and builds the tables from it.
    void initialize(const std::string& text)
    {
        // The tables are shared across tests, so each test reinitializes them from its own file
        // before reading them.
        TempInstall::write(install_.install() / L"system.conf", text);
        conf_.loadFile((install_.install() / L"system.conf").wstring());
        YUVformat::InitializeColorTable(conf_);
    }

    TempInstall install_;
    System::IniFile conf_;
};

std::string confText(const std::string& decoding, const std::string& encoding)
{
    // Each argument carries its own trailing line end, so an empty argument leaves that section
    // with no keys.
    return "[YUV2RGB]\r\n" + decoding + "[RGB2YUV]\r\n" + encoding;
}

TEST_F(YUVformatTest, ReadsKeysInOrderUntilTheFirstGap)
{
    // bt601Decode + 9 skips the nine characters of the leading name and threshold, so keys 1 and 3
    // reuse the coefficients under new names; key 2 is absent, so key 3 is never read.
    initialize(confText(std::string("0=") + bt601Decode + "\r\n1=B,720," + (bt601Decode + 9) + "\r\n3=C,0," +
                            (bt601Decode + 9) + "\r\n",
                        std::string("0=") + bt601Encode + "\r\n"));
    ASSERT_EQ(YUVformat::decodingTable().size(), 2u);
    EXPECT_EQ(YUVformat::decodingTable()[1].name, L"B");
    EXPECT_EQ(YUVformat::decodingTable()[1].threshold, 720);
    // Colour space lookups return the index plus one, so the first entry is 1 and a miss or an
    // empty name gives 0.
    EXPECT_EQ(YUVformat::findColorSpace(L"BT.601"), 1);
    EXPECT_EQ(YUVformat::findColorSpace(L"missing"), 0);
    EXPECT_EQ(YUVformat::findColorSpace(L""), 0);
    EXPECT_EQ(YUVformat::findDecodingColorSpace(L"B"), 2);
}

TEST_F(YUVformatTest, DerivesTheMatricesOfEachLayout)
{
    initialize(confText(std::string("0=") + bt601Decode + "\r\n", std::string("0=") + bt601Encode + "\r\n"));
    const YUVformat::ColorValues& decode = YUVformat::decodingTable()[0];
    // Rows take (Cb, Y, Cr) for 8-bit input: R = Y + 1.402 Cr.
    EXPECT_FLOAT_EQ(decode.full.transform[0][0], 0.0f);
    EXPECT_FLOAT_EQ(decode.full.transform[0][1], 1.0f);
    EXPECT_FLOAT_EQ(decode.full.transform[0][2], 1.402f);
    // The limited layout scales luma by 255 / 219 and offsets it by -16 / 255, while the full
    // layout keeps the raw coefficients.
    EXPECT_FLOAT_EQ(decode.limited.transform[0][1], float(255.0 / 219));
    EXPECT_FLOAT_EQ(decode.limited.transform[2][0], float(1.772 * 255 / 224));
    EXPECT_FLOAT_EQ(decode.limited.offset[1], float(-16.0 / 255));
    EXPECT_FLOAT_EQ(decode.yc48.transform[0][2], float(1.402 * 32767 / 4096));
    EXPECT_FLOAT_EQ(decode.yc48.transform[3][3], 1.0f);

    const YUVformat::ColorValues& encode = YUVformat::encodingTable()[0];
    EXPECT_FLOAT_EQ(encode.limited.transform[0][0], float(0.299 * 219 / 255));
    EXPECT_FLOAT_EQ(encode.limited.transform[1][2], float(0.5 * 224 / 255));
    EXPECT_FLOAT_EQ(encode.full.offset[1], float(128.0 / 255));
    EXPECT_FLOAT_EQ(encode.yc48.transform[0][1], float(0.587 * 4096 / 32767));
}

TEST_F(YUVformatTest, ChoosesEntriesByHeightAndColorSpace)
{
    initialize(confText(std::string("0=") + bt601Decode + "\r\n1=A,720," + (bt601Decode + 9) + "\r\n2=B,720," +
                            (bt601Decode + 9) + "\r\n",
                        std::string("0=") + bt601Encode + "\r\n"));
    const auto& table = YUVformat::decodingTable();
    EXPECT_EQ(YUVformat::findColorTable(table, 480), 0u);
    // Equal thresholds: the later entry wins.
    EXPECT_EQ(YUVformat::findColorTable(table, 1080), 2u);
    EXPECT_EQ(YUVformat::selectColorTable(table, 0, 480), 0u);
    // A nonzero colour space picks entry colorSpace - 1 whatever the height, so 2 selects entry 1,
    // while 0 falls back to the height lookup.
    EXPECT_EQ(YUVformat::selectColorTable(table, 2, 480), 1u);
    // Index 5 lies beyond the three entries, and the expected result here is the last one, 2.
    EXPECT_EQ(YUVformat::selectColorTable(table, 5, 480), 2u);
    EXPECT_EQ(YUVformat::findColorTable(YUVformat::encodingTable(), 4000), 0u);
}

TEST_F(YUVformatTest, RejectsMalformedOrMissingTables)
{
    const std::string good = std::string("0=") + bt601Encode + "\r\n";
    struct Case {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {confText("0=BT.601,0,1,0,1.4\r\n", good), "yuv color setting invalid"},
        {confText(std::string("0=") + bt601Decode + ",1\r\n", good), "yuv color setting invalid"},
        {confText("", good), "no yuv color setting"},
        {confText(std::string("0=") + bt601Decode + "\r\n", ""), "no yuv color setting"},
    };
    for (const Case& test : cases) {
        std::string text;
        try {
            initialize(test.text);
        } catch (const std::exception& error) {
            // The message stays empty when nothing is thrown, which then fails the find below.
            text = error.what();
        }
        EXPECT_NE(text.find(test.message), std::string::npos) << test.text << " -> " << text;
    }
}

} // namespace
