#!/usr/bin/env bash
# Configures (once) and builds the tree in build/: every target, or the targets named
#   tools/build.sh [target...]   (./run builds sorvel2 alone: the program and what it loads)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ]; then
    launcher=()
    if command -v ccache >/dev/null; then
        launcher=(-DCMAKE_C_COMPILER_LAUNCHER="$PWD/tools/ccache-launch" -DCMAKE_CXX_COMPILER_LAUNCHER="$PWD/tools/ccache-launch")
    fi
    cmake -S . -B build -G Ninja "${launcher[@]}"
fi
targets=()
for target in "$@"; do
    targets+=(--target "$target")
done
cmake --build build -j "$(nproc)" "${targets[@]}"
