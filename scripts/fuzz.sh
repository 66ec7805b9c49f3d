#!/usr/bin/env bash
# Runs every libFuzzer target of the "fuzz" preset (clang-16, libFuzzer with ASan+UBSan) for
# FUZZ_SECONDS (default 5) each, starting from its committed seeds in tests/fuzz/seeds/<target>/.
# New inputs land in build/fuzz/corpus/<target>/, findings in build/fuzz/artifacts/; a finding fails.
#
# Adding a target takes one file and one CMake line (see naval_fuzz_target in cmake/naval.cmake);
# this script runs whatever the build lists in build/fuzz/fuzz_targets.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-5}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${JOBS:-$(nproc)}" --target fuzz_targets
list=build/fuzz/fuzz_targets.txt
mkdir -p build/fuzz/artifacts
while read -r name exe seeds; do
  [ -n "$name" ] || continue
  corpus="build/fuzz/corpus/$name"
  mkdir -p "$corpus"
  log="build/fuzz/$name.log"
  if ! "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="build/fuzz/artifacts/$name-" "$corpus" "$seeds" >"$log" 2>&1; then
    tail -40 "$log"
    echo "fuzz: $name found a fault (see $log)" >&2
    exit 1
  fi
  echo "fuzz: $name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs, no fault"
done <"$list"
