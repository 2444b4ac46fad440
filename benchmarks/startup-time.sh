#!/usr/bin/env bash
# Times the steps of ./run to the main window: the set-up, the build, and the program's start-up
# (its Wine session's too) until its main window is shown, on a virtual display of its own; then
# ends the program. Run it on a built tree for the start-up alone, or from a fresh clone (with an
# empty ~/.cache) for the whole first run.
#   benchmarks/startup-time.sh [display number]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
number=${1:-91}
title="Sorvel Layrix2"
Xvfb ":$number" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
finish() {
    "$here/tools/wine-run" --stop --prefix "$here/build/wine-app" >/dev/null 2>&1 || true
    kill "$xvfb" 2>/dev/null || true
}
trap finish EXIT
export DISPLAY=":$number"
until xwininfo -root >/dev/null 2>&1; do sleep 0.1; done

# The steps of ./run, timed apart.
start=$(date +%s.%N)
"$here/tools/setup.sh" >"${TMPDIR:-/tmp}/startup-time.log" 2>&1
"$here/tools/build.sh" sorvel2 >>"${TMPDIR:-/tmp}/startup-time.log" 2>&1
built=$(date +%s.%N)
"$here/tools/wine-run" --prefix "$here/build/wine-app" "$here/build/bin/sorvel2.exe" >>"${TMPDIR:-/tmp}/startup-time.log" 2>&1 &
program=$!
while kill -0 "$program" 2>/dev/null; do
    if xwininfo -name "$title" 2>/dev/null | grep -q 'Map State: IsViewable'; then
        shown=$(date +%s.%N)
        printf 'set-up and build: %.1f s\n' "$(echo "$built - $start" | bc)"
        printf 'program start to main window: %.1f s\n' "$(echo "$shown - $built" | bc)"
        printf './run to main window: %.1f s\n' "$(echo "$shown - $start" | bc)"
        exit 0
    fi
    sleep 0.05
done
echo "the program ended before its main window was shown; its output: ${TMPDIR:-/tmp}/startup-time.log" >&2
exit 1
