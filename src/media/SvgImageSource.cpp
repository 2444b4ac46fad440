/*
 * Gets the encoded bytes of an SVG image, either by decoding a base64 PNG or JPEG "data:" URI or
 * by reading a file whose relative name stays inside the SVG's folder. readSvgImage checks the
 * data header and its length before calling decodeBase64. For a file, isInsideFolder checks the
 * name (with isDeviceName refusing device names) before the name is joined to the folder. Every
 * refusal sets `note` and returns nothing. A file's stamp goes into `files` before the open is
 * tried, so a missing file is recorded too.
 */
#include "media/SvgImageSource.h"

#include "system/File.h"
#include "system/Text.h"

#include <algorithm>
#include <exception>

namespace Media {

namespace {

// This is the standard alphabet only. Any other character, '-' and '_' included, gives -1, which
// makes the decode fail.
int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    return c == '+' ? 62 : (c == '/' ? 63 : -1);
}

bool isDataSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// "CON", "nul.png", "COM1.txt": names Windows opens as devices.
bool isDeviceName(std::string_view part)
{
    // Only the part before the first '.' counts, upper-cased in ASCII: "nul.png" and "con.tar.gz"
    // become "NUL" and "CON".
    std::string base(part.substr(0, part.find('.')));
    for (char& c : base) {
        c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" || base == "CONOUT$") {
        return true;
    }
    // "COM" or "LPT" followed by exactly one digit, "COM0" included.
    return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) && base[3] >= '0' && base[3] <= '9';
}

// Plain names separated by '/' or '\': no drive, scheme, root, empty, "." or ".." part and no
// device name.
bool isInsideFolder(std::string_view path)
{
    // A ':' anywhere is refused, which covers drive letters such as "C:" and schemes such as
    // "http:".
    if (path.empty() || path.find(':') != std::string_view::npos) {
        return false;
    }
    size_t pos = 0;
    // Using `<=` makes a trailing separator give an empty last part, and a leading one an empty
    // first part (a root). Both are refused.
    while (pos <= path.size()) {
        const size_t end = std::min(path.find_first_of("/\\", pos), path.size());
        const std::string_view part = path.substr(pos, end - pos);
        if (part.empty() || part == "." || part == ".." || isDeviceName(part)) {
            return false;
        }
        pos = end + 1;
    }
    return true;
}

} // namespace

std::optional<std::string> decodeBase64(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    uint32_t bits = 0;
    int count = 0;
    size_t padding = 0;
    for (const char c : text) {
        if (isDataSpace(c)) {
            continue;
        }
        // '=' is counted wherever it appears, and any data character that comes after one is
        // refused just below.
        if (c == '=') {
            ++padding;
            continue;
        }
        const int value = base64Value(c);
        if (value < 0 || padding > 0) {
            return std::nullopt;
        }
        bits = bits << 6 | uint32_t(value);
        // Four characters give 24 bits, which make three bytes.
        if (++count == 4) {
            bytes += char(bits >> 16);
            bytes += char(bits >> 8 & 0xFF);
            bytes += char(bits & 0xFF);
            bits = 0;
            count = 0;
        }
    }
    // One leftover character holds only 6 bits, less than a byte, so it counts as a cut end. Two
    // leftovers hold 12 bits, giving one byte after the 4 padding bits are shifted out: "TQ=="
    // gives 19 << 6 | 16 = 1232, and 1232 >> 4 = 77. Three leftovers hold 18 bits, giving two
    // bytes.
    if (count == 1 || padding > 2) {
        return std::nullopt;
    }
    if (count == 2) {
        bytes += char(bits >> 4);
    } else if (count == 3) {
        bytes += char(bits >> 10);
        bytes += char(bits >> 2 & 0xFF);
    }
    return bytes;
}

std::optional<std::string> readSvgImage(std::string_view href, const std::wstring& folder, std::string& note,
                                        System::StampedFiles* files)
{
    if (href.starts_with("data:")) {
        const size_t comma = href.find(',');
        const std::string_view header = href.substr(5, comma == std::string_view::npos ? 0 : comma - 5);
        if (comma == std::string_view::npos || !header.ends_with(";base64") ||
            !(header.starts_with("image/png") || header.starts_with("image/jpeg") || header.starts_with("image/jpg"))) {
            note = "image data other than base64 PNG or JPEG";
            return std::nullopt;
        }
        // The limit is counted in characters from the comma onward, white space included. 64 MiB /
        // 3 * 4 allows 89478484 characters.
        if (href.size() - comma > maxSvgImageBytes / 3 * 4) {
            note = "image data too large";
            return std::nullopt;
        }
        std::optional<std::string> bytes = decodeBase64(href.substr(comma + 1));
        if (!bytes) {
            note = "image data that is not base64";
        }
        return bytes;
    }
    if (!isInsideFolder(href)) {
        note = "image outside the svg file's folder";
        return std::nullopt;
    }
    const std::wstring path = folder + L"\\" + System::utf8ToWide(href);
    // The stamp is taken once per path and before the open, so a file that is absent is still
    // recorded.
    if (files != nullptr && !files->contains(path)) {
        files->emplace(path, System::FileStamp::read(path));
    }
    // Any std::exception thrown while opening, sizing or reading the file becomes a note instead
    // of escaping.
    try {
        System::File file;
        if (!file.openIfExists(path, System::File::Mode::read)) {
            note = "image file that is missing";
            return std::nullopt;
        }
        // The size is checked before readAll, so a file that is too large is never loaded.
        if (file.getSize() > maxSvgImageBytes) {
            note = "image file too large";
            return std::nullopt;
        }
        return file.readAll();
    } catch (const std::exception&) {
        note = "image file that cannot be read";
        return std::nullopt;
    }
}

} // namespace Media
