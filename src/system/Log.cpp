/*
 * Implements the log front ends: each one formats its message into narrow ANSI text, then passes
 * the type, place and message to whatever sink is installed at that moment. Narrow formats go
 * through vsnprintf into a fixed buffer; wide ones are formatted wide and then converted.
 * formatLine builds the time-stamped line that both the default sink and the logger write.
 */
#include "system/Log.h"

#include "system/Text.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>

namespace System::Log {

// The level is compared with each output's threshold, so script lines rank the same as info lines.
const Type typeVerbose{"VERBOSE", 1, 0xCCCCCC};
const Type typeInfo{"INFO", 2, 0xFFFFFF};
const Type typeScript{"SCRIPT", 2, 0x7FFF7F};
const Type typeWarn{"WARN", 3, 0xFFFF7F};
const Type typeError{"ERROR", 4, 0xFF7F7F};

namespace {

void defaultSink(const Type& type, const char* place, const char* message)
{
    char line[lineBufferSize];
    formatLine(line, type.name, place, message);
}

void writeNarrow(const Type& type, const char* place, const char* format, va_list args)
{
    char message[lineBufferSize];
    // Longer messages are cut at lineBufferSize - 1 bytes, that is 1023.
    std::vsnprintf(message, sizeof(message), format, args);
    // The sink is read on every line, so a sink installed later takes effect from the next line.
    sink().get()(type, place, message);
}

void writeWide(const Type& type, const char* place, const wchar_t* format, va_list args)
{
    sink().get()(type, place, wideToAnsi(formatWideStringV(format, args)).c_str());
}

} // namespace

Seam<Sink>& sink()
{
    static Seam<Sink> seam(SeamThread::Workers, defaultSink);
    return seam;
}

void formatLine(char (&buffer)[lineBufferSize], const char* typeName, const char* place, const char* message)
{
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    std::snprintf(buffer, lineBufferSize, "[%02d/%02d %02d:%02d:%02d] [%s] [%s] %s\n", now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond, typeName, place, message);
}

// Defines one variadic front end that hands its argument list to the narrow or wide writer with
// the given type.
#define SORVEL_LOG_FRONT_END(name, type, Char, write)                                                                  \
    void name(const char* place, const Char* format, ...)                                                              \
    {                                                                                                                  \
        va_list args;                                                                                                  \
        va_start(args, format);                                                                                        \
        write(type, place, format, args);                                                                              \
        va_end(args);                                                                                                  \
    }

SORVEL_LOG_FRONT_END(verbose, typeVerbose, char, writeNarrow)
SORVEL_LOG_FRONT_END(info, typeInfo, char, writeNarrow)
SORVEL_LOG_FRONT_END(warn, typeWarn, char, writeNarrow)
SORVEL_LOG_FRONT_END(error, typeError, char, writeNarrow)
SORVEL_LOG_FRONT_END(verboseW, typeVerbose, wchar_t, writeWide)
SORVEL_LOG_FRONT_END(infoW, typeInfo, wchar_t, writeWide)
SORVEL_LOG_FRONT_END(warnW, typeWarn, wchar_t, writeWide)
SORVEL_LOG_FRONT_END(errorW, typeError, wchar_t, writeWide)
#undef SORVEL_LOG_FRONT_END

void script(const std::wstring& source, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The script source, converted to ANSI, stands in the place slot of the line.
    writeNarrow(typeScript, wideToAnsi(source).c_str(), format, args);
    va_end(args);
}

void scriptW(const std::wstring& source, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    writeWide(typeScript, wideToAnsi(source).c_str(), format, args);
    va_end(args);
}

} // namespace System::Log
