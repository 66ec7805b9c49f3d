#!/usr/bin/env bash
# Installs what is needed, builds the game host `naval` (release preset) and runs it.
# Without arguments it plays mission 1 by autopilot; any arguments go to `naval` as they are,
# e.g. `scripts/play.sh tutorial --script app/scripts/tutorial.txt`.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target naval
if [ "$#" -eq 0 ]; then
  set -- mission 1 --autopilot
fi
exec build/release/app/naval "$@"
