#!/usr/bin/env bash
# The fuzz job, apart from ./test: builds the media file parsers natively with libFuzzer, ASan and
# UBSan, seeds each target from the reader tests' hand-made files and runs it.
#   tools/fuzz.sh [target|all] [seconds]   targets: wave bmp tga avi picture glyphs; default all, 600 seconds each
# Targets run one after another, one process each (one core). A crash leaves its input in
# build-fuzz/crashers/<target>/; add it to the parsers' table in tests/media/MediaFileParseTest.cpp.
set -euo pipefail
cd "$(dirname "$0")/.."
# Debian's clang with libFuzzer comes with tools/setup.sh --fuzz.
command -v clang++ >/dev/null || { echo "fuzz: clang++ missing; run tools/setup.sh --fuzz" >&2; exit 2; }

target=${1:-all}
seconds=${2:-600}
out=build-fuzz
mkdir -p "$out"

flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -Isrc -Itests)
sanitize=(-fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
parsers=(src/media/RiffFile.cpp src/media/WaveFileParse.cpp src/media/BitmapFileParse.cpp src/media/AviFileParse.cpp
    src/media/PictureHeaderCheck.cpp src/media/ColorGlyphTables.cpp)

clang++ "${flags[@]}" fuzz/MakeSeeds.cpp tests/support/MediaFileWriter.cpp tests/support/AviFileWriter.cpp \
    tests/support/PngWriter.cpp -o "$out/make_seeds"
"$out/make_seeds" "$out/seeds"
# The colour glyph readers start from the tables of the glyph tests' fonts, behind the three bytes
# that pick the reader, the size and the glyph.
/usr/bin/python3 tests/media/fonts/make_picture_fonts.py "$out/glyph-fonts"
mkdir -p "$out/seeds/glyphs"
/usr/bin/python3 - "$out/glyph-fonts" "$out/seeds/glyphs" <<'EOF'
import os, sys
from fontTools.ttLib import TTFont
fonts, seeds = sys.argv[1:]
for reader, font, tag in ((0, "cbdt-glyphs.ttf", "CBLC"), (0, "cbdt-glyphs.ttf", "CBDT"), (1, "sbix-glyphs.ttf", "sbix"),
                          (2, "svg-glyphs.ttf", "SVG ")):
    table = TTFont(os.path.join(fonts, font)).reader[tag]
    with open(os.path.join(seeds, tag.strip() + ".bin"), "wb") as out:
        out.write(bytes([reader, 20, 1]) + table)
EOF

run() {
    local name=$1 source=$2
    clang++ "${flags[@]}" "${sanitize[@]}" "$source" "${parsers[@]}" -o "$out/fuzz_$name"
    mkdir -p "$out/corpus/$name" "$out/crashers/$name"
    echo "fuzz: $name for $seconds s"
    local start=$SECONDS
    "$out/fuzz_$name" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="$out/crashers/$name/" "$out/corpus/$name" "$out/seeds/$name"
    echo "fuzz: $name ran $((SECONDS - start)) s clean"
}

case $target in
wave | all) run wave fuzz/RiffWaveFuzz.cpp ;;&
bmp | all) run bmp fuzz/BmpFuzz.cpp ;;&
tga | all) run tga fuzz/TgaFuzz.cpp ;;&
picture | all) run picture fuzz/PictureHeaderFuzz.cpp ;;&
avi | all) run avi fuzz/AviFuzz.cpp ;;&
glyphs | all) run glyphs fuzz/ColorGlyphTablesFuzz.cpp ;;
wave | bmp | tga | picture | avi) ;;
*) echo "unknown target $target" >&2; exit 2 ;;
esac
