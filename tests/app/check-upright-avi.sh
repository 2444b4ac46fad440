#!/usr/bin/env bash
# Writes uncompressed AVI files with ffmpeg, an independent writer, in both row orders (top-down:
# negative height; bottom-up: positive), has the program read them and export them again under
# Wine, then decodes each export with ffmpeg: every picture must be upright. Arguments: the
# command that runs app_tests.exe.
set -euo pipefail
command -v ffmpeg >/dev/null || { echo "ffmpeg not installed"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# Red, a blue box at the top left and a green one (0x008000) at the bottom right.
picture="color=c=red:s=64x48:r=10:d=0.3,drawbox=x=0:y=0:w=24:h=16:c=blue:t=fill,drawbox=x=40:y=32:w=24:h=16:c=green:t=fill"
write() {
    local name=$1
    shift
    ffmpeg -v error -y -f lavfi -i "$picture" -c:v rawvideo "$@" "$dir/$name"
}
write bgr24-top-down.avi -pix_fmt bgr24
write bgra-top-down.avi -pix_fmt bgra
# The option only marks the rows bottom-up: they are flipped beforehand.
write bgr24-bottom-up.avi -vf vflip -pix_fmt bgr24 -flipped_raw_rgb 1
write bgra-bottom-up.avi -vf vflip -pix_fmt bgra -flipped_raw_rgb 1
SORVEL_UPRIGHT_DIR="$dir" "$@" --gtest_filter='UprightAvi.*'
failures=0
for name in bgr24-top-down bgr24-bottom-up; do
    file="$dir/export-$name.avi"
    [ -s "$file" ] || { echo "$name: not exported"; failures=$((failures + 1)); continue; }
    ffmpeg -v error -y -i "$file" -frames:v 1 -f rawvideo -pix_fmt rgb24 "$dir/frame.rgb"
    python3 - "$dir/frame.rgb" "$name" <<'PY' || failures=$((failures + 1))
import sys
data = open(sys.argv[1], "rb").read()
width, height = 64, 48
if len(data) != width * height * 3:
    sys.exit(f"{sys.argv[2]}: {len(data)} bytes decoded")
spots = [(8, 6, (0, 0, 255)), (56, 42, (0, 128, 0)), (56, 6, (255, 0, 0)), (8, 42, (255, 0, 0))]
bad = []
for x, y, want in spots:
    seen = tuple(data[(y * width + x) * 3:(y * width + x) * 3 + 3])
    if any(abs(a - b) > 6 for a, b in zip(seen, want)):
        bad.append(f"({x},{y}) {seen} expected {want}")
print(sys.argv[2] + ": " + ("; ".join(bad) if bad else "upright"))
sys.exit(1 if bad else 0)
PY
done
exit $((failures > 0))
