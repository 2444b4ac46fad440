#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Media {

// The bytes begin as gzip data does (RFC 1952).
bool isGzip(std::string_view bytes);

// The unpacked bytes of gzip data, by zlib; nothing when the data is broken, cut, followed by
// anything but more gzip members, or unpacks to more than maxSize bytes (a small file can
// claim gigabytes: unpacking stops at the limit).
std::optional<std::string> gunzip(std::string_view bytes, size_t maxSize);

} // namespace Media
