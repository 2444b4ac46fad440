#!/usr/bin/env bash
# The walk-through of a new user's first project: writes the movie it drops in with ffmpeg, runs
# the real-input test, then reads its export back with ffprobe and ffmpeg, independent readers:
# the movie's frames upright and the first frame's pixels as the preview showed them at the places
# the test wrote down. The test's screenshots are kept in $SORVEL_WALK_SHOTS (default:
# walk-through-shots in the working folder). Arguments: the command that runs app_tests.exe.
set -euo pipefail
command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null || { echo "ffmpeg not installed"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
shots=${SORVEL_WALK_SHOTS:-$PWD/walk-through-shots}
# Red, a blue box at the top left and a green one (0x008000) at the bottom right, rows stored
# bottom-up as common tools write them (the option only marks the rows: they are flipped beforehand).
picture="color=c=red:s=64x48:r=10:d=1,drawbox=x=0:y=0:w=24:h=16:c=blue:t=fill,drawbox=x=40:y=32:w=24:h=16:c=green:t=fill"
ffmpeg -v error -y -f lavfi -i "$picture" -vf vflip -c:v rawvideo -pix_fmt bgr24 -flipped_raw_rgb 1 "$dir/walk.avi"
status=0
# Two runs of the program and an export in one test: more than the watchdog's usual limit.
SORVEL_WALK_DIR="$dir" SORVEL_TEST_TIME_LIMIT=${SORVEL_TEST_TIME_LIMIT:-600} "$@" \
    --gtest_filter='RealInputProgramWalkThrough.*' || status=$?
mkdir -p "$shots"
cp -f "$dir"/*.png "$shots/" 2>/dev/null || true
[ "$status" -eq 0 ] || exit "$status"
export="$dir/walk-export.avi"
[ -s "$export" ] && [ -s "$dir/walk-samples.txt" ] || { echo "no export or no samples"; exit 1; }
IFS=x read -r width height < <(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0:s=x "$export")
ffmpeg -v error -y -i "$export" -f rawvideo -pix_fmt rgb24 "$dir/frames.rgb"
python3 - "$dir/frames.rgb" "$dir/walk-samples.txt" "$width" "$height" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
lines = [line.split() for line in open(sys.argv[2])]
width, height = int(sys.argv[3]), int(sys.argv[4])
size = next(l for l in lines if l[0] == "size")
movie = next(l for l in lines if l[0] == "movie")
bad = []
if (width, height) != (int(size[1]), int(size[2])):
    bad.append(f"exported {width}x{height}, the project is {size[1]}x{size[2]}")
frame_bytes = width * height * 3
frames = len(data) // frame_bytes if frame_bytes else 0
movie_w, movie_h, movie_frames = int(movie[1]), int(movie[2]), int(movie[3])
if frames < movie_frames:
    bad.append(f"{frames} frames decoded, the movie shows for {movie_frames}")

def pixel(frame, x, y):
    at = frame * frame_bytes + (y * width + x) * 3
    return tuple(data[at:at + 3])

def near(seen, want, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(seen, want))

# The movie sits at the frame's centre: its boxes where ffmpeg drew them, in every frame it shows.
left, top = width // 2 - movie_w // 2, height // 2 - movie_h // 2
spots = [(12, 8, (0, 0, 255)), (52, 40, (0, 128, 0)), (52, 8, (255, 0, 0)), (12, 40, (255, 0, 0))]
for frame in range(min(frames, movie_frames)):
    for x, y, want in spots:
        seen = pixel(frame, left + x, top + y)
        if not near(seen, want, 6):
            bad.append(f"frame {frame} ({x},{y}) of the movie: {seen}, expected {want}")
# The first frame as the preview showed it.
previews = [l for l in lines if l[0] == "preview"]
if len(previews) != 2:
    bad.append(f"{len(previews)} preview places written")
for _, x, y, r, g, b in previews:
    seen = pixel(0, int(x), int(y))
    want = (int(r), int(g), int(b))
    if not near(seen, want, 8):
        bad.append(f"({x},{y}) exported {seen}, the preview showed {want}")
print("walk-through export: " + ("; ".join(bad[:10]) if bad else f"{frames} frames, upright, as previewed"))
sys.exit(1 if bad else 0)
PY
