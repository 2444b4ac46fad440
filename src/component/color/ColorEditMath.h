#pragma once

#include "media/Color.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace Media {
class ImageBuffer;
}

// The arithmetic of the colour editing controls, apart from their windows: the hue ring and
// saturation/value square, the palette grid, the outline greys and the typed hex colours.
namespace Component::ColorEdit {

// Where the ring and the square lie in a control: the ring's outer diameter s (0 draws and hits
// nothing), its width r, the square's side q and its offset m inside the s x s area at (x, y).
struct CircleGeometry {
    int s = 0;
    int r = 0;
    int q = 0;
    int m = 0;
    int x = 0;
    int y = 0;
};

// The parts of the circle control under a point.
enum class CirclePart { None = 0, Ring = 1, Square = 2 };

// A square narrower than 2 pixels has no saturation/value scale: the whole circle is empty then.
CircleGeometry circleGeometry(int width, int height);
// The hue at a point of the control, the ring rotated by angle degrees (hue 0 that far
// counter-clockwise from the top); none at the exact centre.
std::optional<float> hueAt(const CircleGeometry& geometry, float x, float y, int angle);
// The clockwise angle from the top, in radians, at which the ring shows the hue.
float hueAngle(float hue, int angle);
// A press up to 8 pixels outside the ring or the square reaches it; the nearer wins, ties go to
// the square.
CirclePart hitCircle(const CircleGeometry& geometry, int x, int y);
// Saturation and value at a point of the square, clamped to 0..1.
Media::HSVF squareValue(const CircleGeometry& geometry, float x, float y, float hue);
// The ring (soft-edged) and the square of the hue into an s x s R8G8B8A8 premultiplied image.
void drawCircleImage(Media::ImageBuffer& image, const CircleGeometry& geometry, float hue, int angle);
// The ring's colour of a hue at full saturation and value, in six linear 60-degree ramps.
Media::RGB8 ringColor(float hue);

// Stores the colour's HSV into hsv but keeps the hue of a grey and the hue and saturation of black.
void keepHueOf(Media::HSVF& hsv, const Media::RGBF& color);

// The outline grey over a colour: its luma moved 0.66 away, kept within 0.2..0.8.
float contrastGrey(const Media::RGBF& color);

// The swatch of an 8 x 8 grid of that size under a point (rows first), clamped into the grid.
int paletteIndexAt(int x, int y, int width, int height);

// Six hexadecimal digits, blanks at the ends ignored; anything else gives none.
std::optional<Media::RGB8> parseHexColor(std::wstring_view text);

} // namespace Component::ColorEdit
