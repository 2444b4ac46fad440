/*
 * Tests the clipboard wrapper against the real Windows clipboard. Text must read back exactly as
 * written, an image must arrive as a 24-bit DIB whose rows are padded to four bytes, and the
 * stride helper must round row widths up. The fixture points the wrapper's owner-window seam at a
 * hidden window. It also swaps the write-failure handler and the log sink for lambdas that collect
 * into vectors, so each test can check what was reported.
 */
#include "system/Clipboard.h"

#include "system/Log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// A message-only window owns what the tests put on the clipboard, as the main window does in
// the program.
class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An HWND_MESSAGE parent makes a message-only window, which is never shown but can still
        // own the clipboard.
        window_ = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        // A fatal failure here ends SetUp, and gtest then skips the test body.
        ASSERT_NE(window_, nullptr);
        owner_.emplace(System::Clipboard::ownerWindow(), window_);
    }

    void TearDown() override
    {
        // The owner install is ended first, while window_ is still a live window.
        owner_.reset();
        ::DestroyWindow(window_);
    }

    HWND window_ = nullptr;
    std::optional<System::SeamInstall<HWND>> owner_;
    std::vector<std::string> failures_;
    std::vector<std::string> logLines_;
    // These installs are declared after failures_ and logLines_, so they are built after the
    // vectors their lambdas fill and destroyed before them.
    const System::SeamInstall<System::Clipboard::WriteFailureHandler> failureShown_{
        System::Clipboard::writeFailureHandler(),
        [this](const std::exception& error) { failures_.push_back(error.what()); }};
    const System::SeamInstall<System::Log::Sink> logged_{
        System::Log::sink(),
        [this](const System::Log::Type&, const char*, const char* message) { logLines_.push_back(message); }};
};

} // namespace

TEST_F(ClipboardTest, TextRoundTrips)
{
    // The empty string checks that a read replaces the buffer's old contents rather than leaving
    // "stale" there.
    const std::wstring cases[] = {L"plain", L"日本語のテキスト\r\n二行目", L""};
    for (const std::wstring& text : cases) {
        ASSERT_TRUE(System::Clipboard::setText(text.c_str()));
        std::wstring read = L"stale";
        ASSERT_TRUE(System::Clipboard::getText(read));
        EXPECT_EQ(read, text);
    }
    EXPECT_TRUE(failures_.empty());
}

TEST_F(ClipboardTest, ImageIsADibWithPaddedRowsAndNoTextIsOffered)
{
    System::Clipboard::Image image;
    image.width = 3;
    image.height = 2;
    image.pixelFormat = 28; // 8-bit RGBA: written as 24-bit
    uint32_t strideSeen = 0;
    // Each whole row, padding included, is filled with 0x40 plus its row index, so any byte tells
    // which row it came from.
    image.copyBits = [&](uint8_t* bits, uint32_t stride) {
        strideSeen = stride;
        for (uint32_t row = 0; row < image.height; ++row) {
            std::memset(bits + row * stride, 0x40 + row, stride);
        }
    };
    ASSERT_TRUE(System::Clipboard::setImage(image));
    // Three pixels at three bytes each are 9 bytes, which round up to 12.
    EXPECT_EQ(strideSeen, 12u);

    ASSERT_TRUE(::OpenClipboard(window_));
    const HANDLE data = ::GetClipboardData(CF_DIB);
    ASSERT_NE(data, nullptr);
    const auto* header = static_cast<const BITMAPINFOHEADER*>(::GlobalLock(data));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->biSize, 40u);
    EXPECT_EQ(header->biWidth, 3);
    EXPECT_EQ(header->biHeight, 2);
    EXPECT_EQ(header->biPlanes, 1);
    EXPECT_EQ(header->biBitCount, 24);
    EXPECT_EQ(header->biCompression, static_cast<DWORD>(BI_RGB));
    // The image size is stride times height: 12 × 2 = 24.
    EXPECT_EQ(header->biSizeImage, 24u);
    const auto* bits = reinterpret_cast<const uint8_t*>(header + 1);
    EXPECT_EQ(bits[0], 0x40);
    // With a stride of 12, byte 12 starts the second row that copyBits filled, so rows are stored
    // in the order copyBits wrote them.
    EXPECT_EQ(bits[12], 0x41);
    ::GlobalUnlock(data);
    ::CloseClipboard();

    // Only a bitmap is offered: reading text fails quietly.
    logLines_.clear();
    std::wstring text;
    EXPECT_FALSE(System::Clipboard::getText(text));
    EXPECT_TRUE(logLines_.empty());
}

TEST(ClipboardStride, RowsAreRoundedUpToFourBytes)
{
    struct Case {
        uint32_t width;
        int format;
        uint32_t stride;
    };
    // Each case is a width, a format and the expected stride. For format 10, widths 3, 4 and 1
    // expect 12, 12 and 4, which fits three bytes a pixel rounded up to a multiple of four. Width
    // 0 stays 0.
    const Case cases[] = {{3, 10, 12}, {4, 10, 12}, {1, 10, 4}, {3, System::Clipboard::formatB8G8R8A8, 12}, {0, 10, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(System::Clipboard::getDibStride(c.width, c.format), c.stride) << c.width << " " << c.format;
    }
}
