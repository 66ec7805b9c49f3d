#!/usr/bin/env bash
# Installs what is needed, builds the game host `naval` (release preset) and runs it.
# Without arguments it plays the main road of a new player (`naval play --fresh`); any arguments
# go to `naval` as they are, e.g. `scripts/play.sh shell --fresh`.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target naval
if [ "$#" -eq 0 ]; then
  set -- play --fresh
fi
exec build/release/app/naval "$@"
