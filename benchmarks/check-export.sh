#!/usr/bin/env bash
# Exports the benchmark composition (optionally stretched to a frame count) and reads the AVI back
# with ffprobe and ffmpeg, independent readers: every frame present at 30 fps and 1080p, each the
# movie's frame of its time (the movie's bars move 8 px a frame and its red rises with the frame, so
# a frame dropped, doubled or out of order matches a neighbour better), and the sound equal, sample
# for sample, to the tone the composition plays (silence after its end).
#   benchmarks/check-export.sh [build dir] [frames]
set -euo pipefail
command -v ffprobe >/dev/null || { echo "ffprobe not installed"; exit 77; }
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
frames=${2:-300}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$here/tools/wine-run" --prefix "$build/wine-bench" "$build/bin/export_benchmark.exe" "$frames" \
    "--keep=Z:${dir//\//\\}\\export.avi"
avi=$dir/export.avi
[ -s "$avi" ] || { echo "no export written"; exit 1; }
video=$(ffprobe -v error -select_streams v:0 -count_packets \
    -show_entries stream=width,height,r_frame_rate,nb_read_packets -of csv=p=0 "$avi")
[ "$video" = "1920,1080,30/1,$frames" ] || { echo "video [$video], expected [1920,1080,30/1,$frames]"; exit 1; }
# Row 100 from x 40 to 400: only the blurred movie is there.
ffmpeg -v error -i "$avi" -map 0:v:0 -vf crop=360:1:40:100 -f rawvideo -pix_fmt rgb24 "$dir/rows.rgb"
python3 - "$dir/rows.rgb" "$frames" <<'PY'
import sys
rows = open(sys.argv[1], "rb").read()
frames = int(sys.argv[2])
left, width, movie_frames = 40, 360, 300

def box(values, radius):
    # The blur's window along the line; the ends repeat (the row lies far from the picture's edges).
    n = len(values)
    return [sum(values[min(max(j, 0), n - 1)] for j in range(i - radius, i + radius + 1)) / (2 * radius + 1)
            for i in range(n)]

def expected(m):
    # The movie's red along the row (see writeMovie in ExportBenchmark.cpp), blurred by range 19
    # horizontally: passes of 10 and 9.
    margin = 20
    red = [230 if ((x + m * 8) // 120) % 2 == 0 else m * 255 // movie_frames
           for x in range(left - margin, left + width + margin)]
    return box(box(red, 10), 9)[margin:margin + width]

cache = {}
def error(row, m):
    m %= movie_frames
    if m not in cache:
        cache[m] = expected(m)
    return sum((a - b) ** 2 for a, b in zip(row, cache[m])) / width

for n in range(frames):
    row = rows[n * width * 3:(n + 1) * width * 3:3]
    if len(row) != width:
        sys.exit(f"frame {n} missing")
    own = error(row, n)
    # Near frame 270 the movie's red is that of its bars: neighbours that look alike tell nothing.
    others = {m: error(row, m) for m in (n - 3, n - 2, n - 1, n + 1, n + 2, n + 3, n + 30, n + 150)
              if error(cache[n % movie_frames], m) >= 4}
    closer = [m for m, e in others.items() if e <= own]
    if own > 9 or closer:
        sys.exit(f"frame {n} is not the movie's frame {n % movie_frames} (error {own:.1f}; as close: {closer})")
print(f"{frames} frames in order")
PY
ffmpeg -v error -i "$avi" -map 0:a:0 -f s16le -acodec pcm_s16le "$dir/export.pcm"
ffmpeg -v error -i "$build/bin/bench-media/tone.wav" -f s16le -acodec pcm_s16le "$dir/tone.pcm"
python3 - "$dir/export.pcm" "$dir/tone.pcm" "$frames" <<'EOF'
import sys
exported = open(sys.argv[1], "rb").read()
tone = open(sys.argv[2], "rb").read()
frames = int(sys.argv[3])
want = frames * 1600 * 4
if len(exported) != want:
    sys.exit(f"{len(exported) // 4} samples exported, expected {want // 4}")
expected = (tone + bytes(want))[:want]
if exported != expected:
    at = next(i for i in range(0, want, 4) if exported[i:i + 4] != expected[i:i + 4])
    sys.exit(f"sample {at // 4} (frame {at // 6400}) differs from the source")
print(f"{frames} frames, {want // 4} samples equal to the source")
EOF
