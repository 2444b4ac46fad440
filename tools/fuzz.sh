#!/usr/bin/env bash
# The fuzz job, apart from ./test: builds the media file parsers natively with libFuzzer, ASan and
# UBSan, seeds each target from the reader tests' hand-made files and runs it.
#   tools/fuzz.sh [target|all] [seconds]   targets: wave bmp tga avi picture glyphs; default all, 600 seconds each
# Every target named is built before the first runs; they then run one after another, one process
# each (one core). Jobs of single targets may run side by side. CI (.ci/run) builds them all and
# runs each a few seconds on its seeds (`tools/fuzz.sh all 5`), so that the parsers stay free of
# the platform's headers and the targets keep building. A crash leaves its input in
# build-fuzz/crashers/<target>/; add it to the parsers' table in tests/media/MediaFileParseTest.cpp.
set -euo pipefail
cd "$(dirname "$0")/.."
# Debian's clang with libFuzzer comes with tools/setup.sh.
command -v clang++ >/dev/null || { echo "fuzz: clang++ missing; run tools/setup.sh" >&2; exit 2; }

target=${1:-all}
seconds=${2:-600}
out=build-fuzz
declare -A sources=([wave]=fuzz/RiffWaveFuzz.cpp [bmp]=fuzz/BmpFuzz.cpp [tga]=fuzz/TgaFuzz.cpp
    [picture]=fuzz/PictureHeaderFuzz.cpp [avi]=fuzz/AviFuzz.cpp [glyphs]=fuzz/ColorGlyphTablesFuzz.cpp)
if [ "$target" = all ]; then
    targets=(wave bmp tga picture avi glyphs)
elif [ -n "${sources[$target]:-}" ]; then
    targets=("$target")
else
    echo "unknown target $target" >&2
    exit 2
fi
[[ $seconds =~ ^[1-9][0-9]*$ ]] || { echo "fuzz: seconds must be a whole number above 0, not $seconds" >&2; exit 2; }
mkdir -p "$out"

flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -Isrc -Itests)
sanitize=(-fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
parsers=(src/media/RiffFile.cpp src/media/WaveFileParse.cpp src/media/BitmapFileParse.cpp src/media/AviFileParse.cpp
    src/media/PictureHeaderCheck.cpp src/media/ColorGlyphTables.cpp src/media/SvgGlyphPalette.cpp)

# Waits for every background job named; fails when one of them failed.
wait_all() {
    local pid failed=0
    for pid in "$@"; do
        wait "$pid" || failed=1
    done
    return "$failed"
}

# The seeds and the targets compile side by side: the job's own name keeps a target's files apart
# from those of another job building it too. One job makes the seeds at a time.
trap 'rm -rf "$out/objects.$$"' EXIT
jobs=()
(
    flock 9
    clang++ "${flags[@]}" fuzz/MakeSeeds.cpp tests/support/MediaFileWriter.cpp tests/support/AviFileWriter.cpp \
        tests/support/PngWriter.cpp -o "$out/make_seeds.$$"
    mv -f "$out/make_seeds.$$" "$out/make_seeds"
    "$out/make_seeds" "$out/seeds"
    # The colour glyph readers start from the tables of the glyph tests' fonts, behind the three
    # bytes that pick the reader, the size and the glyph; the palette variables from the SVG
    # glyph that has them.
    /usr/bin/python3 tests/media/fonts/make_picture_fonts.py "$out/glyph-fonts"
    mkdir -p "$out/seeds/glyphs"
    /usr/bin/python3 - "$out/glyph-fonts" "$out/seeds/glyphs" <<'EOF'
import os, sys
from fontTools.ttLib import TTFont
fonts, seeds = sys.argv[1:]
for reader, font, tag in ((0, "cbdt-glyphs.ttf", "CBLC"), (0, "cbdt-glyphs.ttf", "CBDT"), (1, "sbix-glyphs.ttf", "sbix"),
                          (2, "svg-glyphs.ttf", "SVG "), (0, "bgra-glyphs.ttf", "CBLC"), (0, "bgra-glyphs.ttf", "CBDT"),
                          (3, "svg-palette-glyphs.ttf", "CPAL")):
    table = TTFont(os.path.join(fonts, font)).reader[tag]
    with open(os.path.join(seeds, font[:-4] + "-" + tag.strip() + ".bin"), "wb") as out:
        out.write(bytes([reader, 20, 1]) + table)
document = TTFont(os.path.join(fonts, "svg-palette-glyphs.ttf"))["SVG "].docList[0].data
with open(os.path.join(seeds, "palette-variables.bin"), "wb") as out:
    out.write(bytes([4, 20, 1]) + document.encode())
EOF
) 9>"$out/seeds.lock" &
jobs+=($!)
objects=()
for source in "${parsers[@]}"; do
    object=$out/objects.$$/$(basename "${source%.cpp}").o
    mkdir -p "${object%/*}"
    clang++ "${flags[@]}" "${sanitize[@]}" -c "$source" -o "$object" &
    jobs+=($!)
    objects+=("$object")
done
for name in "${targets[@]}"; do
    clang++ "${flags[@]}" "${sanitize[@]}" -c "${sources[$name]}" -o "$out/objects.$$/fuzz_$name.o" &
    jobs+=($!)
done
wait_all "${jobs[@]}" || { echo "fuzz: the build failed" >&2; exit 1; }
for name in "${targets[@]}"; do
    clang++ "${sanitize[@]}" "$out/objects.$$/fuzz_$name.o" "${objects[@]}" -o "$out/fuzz_$name.$$"
    mv -f "$out/fuzz_$name.$$" "$out/fuzz_$name"
done

for name in "${targets[@]}"; do
    mkdir -p "$out/corpus/$name" "$out/crashers/$name"
    echo "fuzz: $name for $seconds s"
    start=$SECONDS
    "$out/fuzz_$name" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="$out/crashers/$name/" "$out/corpus/$name" "$out/seeds/$name"
    echo "fuzz: $name ran $((SECONDS - start)) s clean"
done
