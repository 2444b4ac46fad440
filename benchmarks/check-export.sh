#!/usr/bin/env bash
# Exports the benchmark composition (optionally stretched to a frame count) and reads the AVI back
# with ffprobe and ffmpeg, independent readers: every frame present at 30 fps and 1080p, and the
# sound equal, sample for sample, to the tone the composition plays (silence after its end).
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
