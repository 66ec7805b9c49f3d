#!/usr/bin/env bash
# Installs what is needed, builds with the given preset (default: asan) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-asan}"
scripts/setup-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)" --label-exclude tsan
