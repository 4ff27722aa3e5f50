#!/bin/sh
# Runs the tests of a label as on a machine without debug-symbol packages: /usr/lib/debug is
# hidden under an empty tmpfs in a private mount namespace, so the sanitizers name the C
# library's frames by its exported symbols, as LeakSanitizer suppressions must match them there.
#   without_debug_symbols.sh <ctest> <build dir> <label>
# Exit 77: skipped (the reason is printed).
set -eu

skip() {
    echo "skipped: $*"
    exit 77
}

ctest=$1
build=$(cd "$2" && pwd)
label=$3

[ "$(id -u)" -eq 0 ] || skip "hiding /usr/lib/debug takes root (a private mount namespace)"
command -v unshare >/dev/null || skip "unshare is not installed"
[ -d /usr/lib/debug ] || skip "there is no /usr/lib/debug: the suite runs without debug symbols"
unshare --mount true 2>/dev/null || skip "this machine allows no private mount namespace"

# The inner run keeps its logs in a tmpfs of its own too, away from those of the run it is part of.
exec unshare --mount --propagation private sh -c '
    mount -t tmpfs -o ro,size=64k tervun-no-debug /usr/lib/debug 2>/dev/null ||
        { echo "skipped: no tmpfs can be mounted over /usr/lib/debug"; exit 77; }
    mkdir -p "$2/Testing"
    mount -t tmpfs tervun-testing "$2/Testing"
    exec "$1" --test-dir "$2" -L "$3" --output-on-failure --no-tests=error
' sh "$ctest" "$build" "^$label\$"
