#!/usr/bin/env bash
# Writes uncompressed 32-bit AVI files with ffmpeg, an independent writer: red pictures whose
# fourth byte is 0 (what BGR0 writers store; ffmpeg's own bgr0 cannot go into AVI, so its bgra is
# given alpha 0) and red pictures with alpha 0x7F. The program's reader must deliver the first
# opaque and keep the second's alpha. Arguments: the command that runs plugin_tests.exe.
set -euo pipefail
command -v ffmpeg >/dev/null || { echo "ffmpeg not installed"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
write() {
    local name=$1 alpha=$2
    ffmpeg -v error -y -f lavfi -i "color=c=red:s=8x4:r=10:d=0.3,format=bgra,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a=$alpha" \
        -c:v rawvideo -pix_fmt bgra "$dir/$name"
}
write bgr0.avi 0
write bgra.avi 127
SORVEL_AVI_ALPHA_DIR="$dir" "$@" --gtest_filter='AviReaderTest.FfmpegThirtyTwoBitFilesAreOpaqueUnlessTheyCarryAlpha'
