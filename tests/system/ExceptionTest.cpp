/*
 * Tests how System::Exception builds its text and its log line. The text is a message, an optional
 * [Note] and the [Place] with "()" appended; for plugins a [Plugin] path is added. Each factory
 * also writes one ERROR line through the log, which LogCapture collects, so the tests check both
 * the thrown text and that line. Structured exceptions are first turned into a
 * StructuredExceptionInfo that names the module holding the faulting address.
 */
#include "system/Exception.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool startsWith(const std::string& text, const std::string& prefix)
{
    // rfind from position 0 can only match at the start, so this is a prefix test.
    return text.rfind(prefix, 0) == 0;
}

} // namespace

TEST(Exception, LastErrorOfMissingFileNamesCallHResultAndPlace)
{
    Support::LogCapture log;
    // A path on a drive that may not exist makes CreateFileW fail and set the thread's last error,
    // which fromLastError reads next.
    HANDLE file = ::CreateFileW(L"Z:\\no\\such\\file.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_EQ(file, INVALID_HANDLE_VALUE);
    const System::Exception error = System::Exception::fromLastError("CreateFileW", "System::File::open");
    const std::string text = error.what();

    // The HRESULT's last hex digit is left open, so any Win32 code from 0 to 15 under 0x8007
    // passes.
    EXPECT_TRUE(startsWith(text, "CreateFileW() failed.\n\n[Note]\nHRESULT: 0x8007000")) << text;
    EXPECT_NE(text.find("\n\n[Place]\nSystem::File::open()"), std::string::npos) << text;
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(startsWith(log.lines()[0], "ERROR|Exception|CreateFileW() failed in System::File::open() ["))
        << log.lines()[0];
    EXPECT_NE(log.lines()[0].find("(HRESULT: 0x8007000"), std::string::npos) << log.lines()[0];
}

TEST(Exception, Win32CodesBecomeHResults)
{
    struct Case {
        DWORD code;
        HRESULT expected;
    };
    // As with HRESULT_FROM_WIN32, zero stays zero and a value with the top bit set passes
    // unchanged. Any other value keeps its low 16 bits under 0x8007, so 0x12345 becomes
    // 0x80072345.
    const Case cases[] = {
        {0, 0},
        {2, static_cast<HRESULT>(0x80070002)},
        {0x12345, static_cast<HRESULT>(0x80072345)},
        {0x80004005, static_cast<HRESULT>(0x80004005)}, // already an HRESULT
    };
    for (const Case& c : cases) {
        EXPECT_EQ(System::Exception::hresultFromWin32(c.code), c.expected) << c.code;
    }
}

TEST(Exception, MessageTemplatesWithAndWithoutNote)
{
    Support::LogCapture log;
    EXPECT_STREQ(System::Exception::fromMessage("Edit::EditService::loadProject", "failed to open file.").what(),
                 "failed to open file.\n\n[Place]\nEdit::EditService::loadProject()");
    EXPECT_STREQ(
        System::Exception::fromMessage("System::IniFile::getValue", "ini file parameter undefined.", "Width").what(),
        "ini file parameter undefined.\n\n[Note]\nWidth\n\n[Place]\nSystem::IniFile::getValue()");
    EXPECT_STREQ(System::Exception::fromMessageFormat("A::b", "bad value.", L"%s=%d", L"key", 5).what(),
                 "bad value.\n\n[Note]\nkey=5\n\n[Place]\nA::b()");
    // Three exceptions give three log lines. A log line puts the place after " in " and the note
    // in brackets at the end.
    ASSERT_EQ(log.lines().size(), 3u);
    EXPECT_EQ(log.lines()[0], "ERROR|Exception|failed to open file. in Edit::EditService::loadProject()");
    EXPECT_EQ(log.lines()[1], "ERROR|Exception|ini file parameter undefined. in System::IniFile::getValue() [Width]");
}

TEST(Exception, LongTextIsCutAt1023Bytes)
{
    const std::string note(2000, 'n');
    const std::string text = System::Exception::fromMessage("A::b", "message.", note).what();
    // The 2000-byte note pushes the text past the 1023-byte cut, so the [Place] part after the
    // note is lost.
    EXPECT_EQ(text.size(), 1023u);
    EXPECT_EQ(text.find("[Place]"), std::string::npos);
}

TEST(Exception, StructuredExceptionOutsideEveryModuleIsUnknown)
{
    Support::LogCapture log;
    EXCEPTION_RECORD record{};
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    // Address 0x10 lies in no loaded module, so the module comes out as "unknown".
    record.ExceptionAddress = reinterpret_cast<void*>(0x10);
    EXCEPTION_POINTERS pointers{&record, nullptr};
    System::StructuredExceptionInfo info;
    // EXCEPTION_EXECUTE_HANDLER is the filter result that lets an __except block run.
    EXPECT_EQ(System::getStructuredExceptionInfo(&pointers, info), EXCEPTION_EXECUTE_HANDLER);
    EXPECT_STREQ(info.module, "unknown");

    EXPECT_STREQ(System::Exception::fromStructuredException("InitializePlugin", "Plugin::Host::load", info).what(),
                 "InitializePlugin() structured exception\n\n[Note]\nCode: 0xC0000005\nAddress 0x0000000000000010\n"
                 "Module: unknown\n\n[Place]\nPlugin::Host::load()");
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0], "ERROR|Exception|InitializePlugin() structured exception in Plugin::Host::load() "
                              "[Code: 0xC0000005 Address: 0x0000000000000010 Module: unknown]");
}

TEST(Exception, StructuredExceptionNamesTheModuleAndPlugin)
{
    EXCEPTION_RECORD record{};
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    // The address of Sleep lies inside kernel32.dll, so the lookup must find that module; the name
    // is compared without case.
    record.ExceptionAddress = reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "Sleep"));
    EXCEPTION_POINTERS pointers{&record, nullptr};
    System::StructuredExceptionInfo info;
    System::getStructuredExceptionInfo(&pointers, info);
    EXPECT_STRCASEEQ(info.module, "kernel32.dll");

    const std::string text =
        System::Exception::fromPluginStructuredException("func", "A::b", info, L"C:\\plugins\\効果.svf2").what();
    EXPECT_NE(text.find("Module: "), std::string::npos);
    // The wide plugin path ends the text, converted to multibyte bytes, under [Plugin].
    const std::string ending = "\n\n[Plugin]\nC:\\plugins\\\x8c\xf8\x89\xca.svf2"; // cp932
    EXPECT_EQ(text.substr(text.size() - ending.size()), ending);
}
