#!/usr/bin/env bash
# Runs every libFuzzer target of the "fuzz" preset for a bounded time (FUZZ_SECONDS, default 5),
# from the seeds its encoders make. Findings land in build/fuzz/artifacts/; a finding fails.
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
  rm -rf "$corpus"
  "$seeds" "$corpus" >/dev/null
  log="build/fuzz/$name.log"
  if ! "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="build/fuzz/artifacts/$name-" "$corpus" >"$log" 2>&1; then
    tail -40 "$log"
    echo "fuzz: $name found a fault (see $log)" >&2
    exit 1
  fi
  echo "fuzz: $name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs, no fault"
done <"$list"
