#!/usr/bin/env bash
# Configures (once) and builds the tree in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ]; then
    launcher=()
    if command -v ccache >/dev/null; then
        launcher=(-DCMAKE_C_COMPILER_LAUNCHER="$PWD/tools/ccache-launch" -DCMAKE_CXX_COMPILER_LAUNCHER="$PWD/tools/ccache-launch")
    fi
    cmake -S . -B build -G Ninja "${launcher[@]}"
fi
cmake --build build -j "$(nproc)"
