/*
 * Builds the path of a file the user named, checking the name with isSafeFileName first so that a
 * rejected name throws instead of yielding a path.
 */
#include "effect/UserFileName.h"

#include "system/Exception.h"
#include "system/FileName.h"

namespace Effect {

std::wstring makeUserFilePath(const wchar_t* folder, const std::wstring& name, const wchar_t* extension)
{
    if (!System::FileName::isSafeFileName(name)) {
        throw System::Exception::fromMessageFormat("Effect::makeUserFilePath",
                                                   "the name cannot be used as a file name "
                                                   "(no \\ / : * ? \" < > |, control characters, dots only or "
                                                   "device names).",
                                                   L"%s", name.c_str());
    }
    // The folder is joined as given with no separator added, so it must end with its own.
    return System::FileName::makeExpandedPath(std::wstring(folder) + name + L"." + extension);
}

} // namespace Effect
