#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole suite: optimised, then under ASan/UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
status=0
for preset in default asan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done
ctest --preset default || status=1
ctest --preset asan || status=1
exit $status
