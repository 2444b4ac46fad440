#pragma once

#include <string>

namespace System {

// The SHA-256 of a file's whole content through the platform's crypto API, as 64 lower-case hex
// digits. Throws "failed to open file." for a file that cannot be opened, and the API's error
// for a failed read or hash. Any thread.
std::string hashFileSha256(const std::wstring& path);

} // namespace System
