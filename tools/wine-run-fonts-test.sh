#!/usr/bin/env bash
# Shows that tools/wine-run gives the program's prefix the fonts fontconfig lists, whatever their
# files are named: a stand-in fc-list names font files with spaces, "=", other languages, a link,
# the same name in two folders, and files a .reg string or Wine's Z: drive cannot carry (a quote,
# a backslash, a line break, bytes that are no UTF-8) or DirectWrite cannot load (a bitmap
# format). The prefix's registry, as Wine's server writes it out, must hold each loadable file
# once by its full path and nothing else of them; once a font leaves the machine, the next start
# takes its value away. The build's test font, beside the prefix as in build/, stays out. A font
# added to the machine reaches the program's prefix and no test prefix, which keeps its fixed set.
set -euo pipefail
cd "$(dirname "$0")/.."
# On an Xvfb of the prefix's own, whatever display the caller has.
unset DISPLAY
work=$(mktemp -d)
stop() {
    tools/wine-run --stop --prefix "$work/prefix" || true
    tools/wine-run --stop --prefix "$work/test-prefix" || true
}
trap 'stop; rm -rf "$work"' EXIT
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
fonts=$work/fonts
mkdir -p "$fonts/one" "$fonts/two" "$work/bin"
for name in plain.ttf 'sp ace.ttf' x=y.TTF 日本語.otf one/twice.ttc two/twice.ttc 'q"uote.ttf' 'back\slash.ttf' \
    $'line\nbreak.ttf' $'\xff.ttf' bitmap.pcf; do
    cp "$font" "$fonts/$name"
done
ln -s plain.ttf "$fonts/link.ttf"
mkdir -p "$work/test-data"
cp "$font" "$work/test-data/colour-glyphs.ttf"
# What the machine lists: the files above, one a line, as fc-list prints them.
# shellcheck disable=SC2016
printf '#!/bin/sh\n[ "$3" = :fontformat=TrueType ] && find %s ! -type d\nexit 0\n' "$fonts" >"$work/bin/fc-list"
chmod +x "$work/bin/fc-list"

start() {
    stop
    PATH="$work/bin:$PATH" tools/wine-run --start --prefix "$work/prefix" >/dev/null
    stop
}

# The values of the prefix's HKLM Fonts key that name a file of the stand-in folder, sorted, but
# those Wine's GDI adds itself, named after the family of a font it loaded: Wine's registry file
# writes a character past ASCII as \x and its hexadecimal code.
registered() {
    local z="Z:${fonts//\//\\\\\\\\}"
    awk -v z="\"=\"$z" '/^\[/ { fonts = $0 ~ /^\[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\Fonts\]/; next }
        fonts && index($0, z) && /\(TrueType\)"=/ && !/^"@?DejaVu Sans/' "$work/prefix/drive/system.reg" |
        LC_ALL=C sort
}

failed=0
expect() {
    local what=$1 expected=$2 actual
    actual=$(registered)
    if [ "$actual" != "$expected" ]; then
        printf 'wine-run-fonts-test: %s:\nexpected\n%s\nregistered\n%s\n' "$what" "$expected" "$actual" >&2
        failed=1
    fi
}

z="Z:${fonts//\//\\\\}"
start
if grep -q colour-glyphs "$work/prefix/drive/system.reg" || [ -e "$work/prefix/drive/drive_c/windows/Fonts/colour-glyphs.ttf" ]; then
    echo "wine-run-fonts-test: the program's prefix has the build's test font" >&2
    failed=1
fi
expect 'the machine'\''s fonts' "$(LC_ALL=C sort <<EOF
"plain (TrueType)"="$z\\\\plain.ttf"
"sp ace (TrueType)"="$z\\\\sp ace.ttf"
"twice (TrueType)"="$z\\\\one\\\\twice.ttc"
"twice (2) (TrueType)"="$z\\\\two\\\\twice.ttc"
"x_y (TrueType)"="$z\\\\x=y.TTF"
"\\x65e5\\x672c\\x8a9e (TrueType)"="$z\\\\\\x65e5\\x672c\\x8a9e.otf"
EOF
)"

rm "$fonts/plain.ttf" "$fonts/link.ttf" "$fonts/two/twice.ttc"
start
expect 'after three fonts left the machine' "$(LC_ALL=C sort <<EOF
"sp ace (TrueType)"="$z\\\\sp ace.ttf"
"twice (TrueType)"="$z\\\\one\\\\twice.ttc"
"x_y (TrueType)"="$z\\\\x=y.TTF"
"\\x65e5\\x672c\\x8a9e (TrueType)"="$z\\\\\\x65e5\\x672c\\x8a9e.otf"
EOF
)"

# A font of a family of its own in the user's font folder, which the machine's fontconfig lists.
export XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
mkdir -p "$XDG_DATA_HOME/fonts"
/usr/bin/python3 - "$font" "$XDG_DATA_HOME/fonts/machine-font.ttf" <<'EOF'
import sys
from fontTools.ttLib import TTFont

font = TTFont(sys.argv[1])
for record in font["name"].names:
    if record.nameID in (1, 4, 16):
        record.string = "Sorvel Machine Font"
    elif record.nameID in (3, 6):
        record.string = "SorvelMachineFont"
font.save(sys.argv[2])
EOF
fc-list --format '%{file}\n' | grep '/machine-font\.ttf$' >/dev/null ||
    { echo "wine-run-fonts-test: fontconfig does not list the added font" >&2; exit 1; }
# Whether the prefix's registry names the added font: registered by its file, or added by Wine's
# GDI under its family.
names_machine_font() {
    grep -q 'machine-font\.ttf\|Sorvel Machine Font' "$1/drive/system.reg" "$1/drive/user.reg"
}
stop
tools/wine-run --start --prefix "$work/prefix" >/dev/null
tools/wine-run --test --start --prefix "$work/test-prefix" >/dev/null
stop
if ! names_machine_font "$work/prefix"; then
    echo "wine-run-fonts-test: the program's prefix does not have the font added to the machine" >&2
    failed=1
fi
if names_machine_font "$work/test-prefix"; then
    echo "wine-run-fonts-test: a test prefix has the font added to the machine" >&2
    failed=1
fi
# The test prefix keeps its fixed set: registered by the script, and listed to Wine's GDI by
# fontconfig, which adds it under its family to a key of its own. (The stand-in test font is a
# DejaVu Sans.)
while IFS='|' read -r key value; do
    # As the registry files write them, through the environment, which awk takes as it is.
    if ! key="[$key]" value="\"$value (TrueType)\"=" awk '/^\[/ { fonts = index($0, ENVIRON["key"]) == 1; next }
        fonts && index($0, ENVIRON["value"]) == 1 { found = 1 } END { exit !found }' \
        "$work/test-prefix/drive/system.reg" "$work/test-prefix/drive/user.reg"; then
        echo "wine-run-fonts-test: a test prefix lacks $value in $key" >&2
        failed=1
    fi
done <<'EOF'
Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts|DejaVuSerif
Software\\Wine\\Fonts\\External Fonts|DejaVu Serif
EOF
exit "$failed"
