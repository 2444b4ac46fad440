#pragma once

#include <string>

namespace System {

// The SHA-256 of a file's whole content through the platform's crypto API, as 64 lower-case hex
// digits. Throws the file's error for a file that cannot be opened or read, and the API's error
// for a failed hash. Any thread.
std::string hashFileSha256(const std::wstring& path);

} // namespace System
