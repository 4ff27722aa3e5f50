#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole suite: optimised, then under ASan/UBSan,
# then every fuzz target for a short fixed number of runs (where clang with libFuzzer is there).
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

# The fuzz step needs clang and its libFuzzer runtime; without them it is skipped, not failed.
probe=$(mktemp -d)
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }\n' \
  >"$probe/probe.cpp"
if command -v clang++ >/dev/null && clang++ -fsanitize=fuzzer "$probe/probe.cpp" -o "$probe/probe" 2>/dev/null; then
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$jobs"
  ctest --preset fuzz || status=1
else
  echo "Note: clang++ with libFuzzer not found; the fuzz targets were not built or run."
fi
rm -rf "$probe"
exit $status
