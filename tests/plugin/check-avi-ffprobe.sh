#!/usr/bin/env bash
# Exports AVI files under Wine (the plug-in tests' exporter), then reads each with ffprobe, an
# independent reader: frame count, size, rate, audio sample count and RIFF chunk count must match
# what the exporter expected (OpenDML exports: at least that many RIFF chunks). Arguments: the command that runs plugin_tests.exe.
set -euo pipefail
command -v ffprobe >/dev/null || { echo "ffprobe not installed"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
filter=$1
shift
SORVEL_AVI_CHECK_DIR="$dir" "$@" --gtest_filter="$filter"
[ -s "$dir/expected.txt" ] || { echo "no exports written"; exit 1; }
failures=0
while read -r name frames width height rate samples riffs; do
    # The test program writes Windows line ends: the count would be no number to test.
    riffs=${riffs%$'\r'}
    file="$dir/$name"
    video=$(ffprobe -v error -select_streams v:0 -count_packets \
        -show_entries stream=width,height,r_frame_rate,nb_read_packets -of csv=p=0 "$file")
    audio=$(ffprobe -v error -select_streams a:0 -show_entries frame=nb_samples -of csv=p=0 "$file" |
        awk -F, '{ s += $1 } END { print s + 0 }')
    chunks=$(python3 -c '
import struct, sys
data = open(sys.argv[1], "rb").read()
at = count = 0
while at + 12 <= len(data) and data[at:at + 4] == b"RIFF":
    count += 1
    at += 8 + struct.unpack_from("<I", data, at + 4)[0]
print(count if at == len(data) else -1)
' "$file")
    want_video="$width,$height,$rate,$frames"
    if [ "$video" != "$want_video" ] || [ "$audio" != "$samples" ] || { [ "$riffs" = 1 ] && [ "$chunks" != 1 ]; } || [ "$chunks" -lt "$riffs" ]; then
        echo "$name: ffprobe video [$video] audio [$audio] riff [$chunks]; expected [$want_video] [$samples] [$riffs]"
        failures=$((failures + 1))
    else
        echo "$name: $video, $audio samples, $chunks RIFF chunks"
    fi
done <"$dir/expected.txt"
exit $((failures > 0))
