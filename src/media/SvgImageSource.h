#pragma once

#include "system/FileStamp.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Media {

// The encoded bytes an SVG <image> refers to: a "data:" URI with base64 PNG or JPEG, or a file
// named relative to the SVG's folder and inside it. Anything else (a URL, an absolute path, a
// path climbing out with "..") is never read: a figure must not reach the network or files the
// user did not put beside it. Nothing, with `note` saying why, when the image cannot be had.
// A file it tries to read, there or not, goes into `files` (when given) with its stamp unless it
// is there already.
std::optional<std::string> readSvgImage(std::string_view href, const std::wstring& folder, std::string& note,
                                        System::StampedFiles* files);

// Base64 text (white space ignored) as bytes; nothing for any other character or a cut end.
std::optional<std::string> decodeBase64(std::string_view text);

// Encoded images larger than this are not read.
inline constexpr uint64_t maxSvgImageBytes = 64u << 20;

} // namespace Media
