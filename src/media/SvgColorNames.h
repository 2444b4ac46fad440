#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Media::SvgGeometry {

// The 0xRRGGBB of one of the 147 colour keywords of SVG and CSS, in any case ("SteelBlue").
std::optional<uint32_t> findColorName(std::string_view name);

} // namespace Media::SvgGeometry
