#pragma once

#include <string>

// Which project files may give the code they carry the full script libraries: the ones saved
// here, and the ones the user accepted once. Known files are remembered by the SHA-256 of their
// content in "%AppData%\project_trust.txt", the most recent ones kept. UI thread.
namespace Plugin::ProjectTrust {

// A project file that carries code and is not known here is put to the user; one that carries
// none has nothing to accept.
bool accept(const std::wstring& path, bool carriesCode);
// A project file written here while its code was accepted.
void remember(const std::wstring& path);

inline constexpr size_t maxRemembered = 1000;

} // namespace Plugin::ProjectTrust
