#!/usr/bin/env bash
# Times ./run to the main window: the set-up, the build and the program's start-up until its main
# window is shown, on a virtual display of its own; then ends the program. Run it on a built tree
# for the start-up alone, or from a fresh clone (with an empty ~/.cache) for the whole first run.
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

start=$(date +%s.%N)
"$here/run" >"${TMPDIR:-/tmp}/startup-time.log" 2>&1 &
run=$!
built=
while kill -0 "$run" 2>/dev/null; do
    if [ -z "$built" ] && [ -f "$here/build/bin/sorvel2.exe" ] && pgrep -f 'sorvel2.exe' >/dev/null; then
        built=$(date +%s.%N)
    fi
    if xwininfo -name "$title" 2>/dev/null | grep -q 'Map State: IsViewable'; then
        shown=$(date +%s.%N)
        printf 'set-up and build: %.1f s\n' "$(echo "${built:-$shown} - $start" | bc)"
        printf 'program start to main window: %.1f s\n' "$(echo "$shown - ${built:-$shown}" | bc)"
        printf './run to main window: %.1f s\n' "$(echo "$shown - $start" | bc)"
        exit 0
    fi
    sleep 0.05
done
echo "./run ended before a main window was shown; its output: ${TMPDIR:-/tmp}/startup-time.log" >&2
exit 1
