#!/usr/bin/env bash
# Installs what is needed, builds with the given preset (default: asan) and runs every test.
# With the asan preset the concurrency tests (CTest label "tsan") also run in a ThreadSanitizer build,
# and every libFuzzer target runs for a few seconds (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-asan}"
jobs="${JOBS:-$(nproc)}"
scripts/setup-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
if [ "$preset" = tsan ]; then
  ctest --preset tsan -j "$jobs" -L tsan
  exit 0
fi
ctest --preset "$preset" -j "$jobs" -LE tsan
if [ "$preset" = asan ]; then
  cmake --preset tsan >/dev/null
  cmake --build --preset tsan -j "$jobs" --target tsan_tests
  ctest --preset tsan -j "$jobs" -L tsan
  JOBS="$jobs" scripts/fuzz.sh
fi
