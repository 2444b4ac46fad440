#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format makes of it.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || {
    echo "check-format: clang-format is missing (tools/setup.sh installs it)" >&2
    exit 1
}
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if ! clang-format --dry-run --Werror "${files[@]}" >/tmp/check-format.$$ 2>&1; then
    grep -E '^[^ ].*: (error|warning):' /tmp/check-format.$$ | cut -d: -f1 | sort -u | sed 's/^/unformatted: /'
    rm -f /tmp/check-format.$$
    echo "check-format: run clang-format -i on the files above" >&2
    exit 1
fi
rm -f /tmp/check-format.$$
