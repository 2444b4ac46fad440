#pragma once

#include "system/Seam.h"

#include <functional>
#include <string>

// The log front ends: any thread formats a line and hands it to the one replaceable sink.
namespace System::Log {

struct Type {
    const char* name;
    int level;
    unsigned int color; // 0xRRGGBB
};

// The five levels ("ERROR" itself is a macro of the Windows headers).
extern const Type typeVerbose;
extern const Type typeInfo;
extern const Type typeScript;
extern const Type typeWarn;
extern const Type typeError;

// Messages and places are narrow texts in the ANSI code page.
using Sink = std::function<void(const Type& type, const char* place, const char* message)>;

// Where every line goes: the logger installs itself while it lives; the default formats the line
// and drops it. Read on every thread, so installed only while no worker thread runs (start-up,
// shutdown, a test's set-up).
Seam<Sink>& sink();

void verbose(const char* place, const char* format, ...);
void info(const char* place, const char* format, ...);
void warn(const char* place, const char* format, ...);
void error(const char* place, const char* format, ...);
void script(const std::wstring& source, const char* format, ...);
void verboseW(const char* place, const wchar_t* format, ...);
void infoW(const char* place, const wchar_t* format, ...);
void warnW(const char* place, const wchar_t* format, ...);
void errorW(const char* place, const wchar_t* format, ...);
void scriptW(const std::wstring& source, const wchar_t* format, ...);

constexpr size_t lineBufferSize = 1024;
// "[MM/DD hh:mm:ss] [TYPE] [place] message\n" in local time, cut at 1023 bytes.
void formatLine(char (&buffer)[lineBufferSize], const char* typeName, const char* place, const char* message);

} // namespace System::Log
