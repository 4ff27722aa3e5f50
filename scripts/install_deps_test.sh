#!/bin/sh
# Runs scripts/install-deps.sh on a machine where every package is missing (a dpkg-query that
# knows none), as root, as a user with sudo and as one without, with apt-get and sudo replaced
# by stand-ins that record their calls.
#   install_deps_test.sh <source dir>
set -eu
script=$1/scripts/install-deps.sh

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/bin"
for tool in bash grep; do
    ln -s "$(command -v "$tool")" "$tmp/bin/$tool"
done
stand_in() {
    printf '#!/bin/sh\n%s\n' "$2" >"$tmp/bin/$1"
    chmod +x "$tmp/bin/$1"
}
stand_in dpkg-query 'exit 1'
stand_in id 'echo "$TEST_UID"'
stand_in apt-get 'echo "apt-get $*" >>"$TEST_LOG"'
sudo_stand_in='echo "sudo $*" >>"$TEST_LOG"; exec "$@"'

# run <uid> <with sudo: yes|no>: the exit status; the output in $tmp/out, the calls in $tmp/log.
run() {
    rm -f "$tmp/bin/sudo" "$tmp/log"
    : >"$tmp/log"
    [ "$2" = no ] || stand_in sudo "$sudo_stand_in"
    status=0
    env -i PATH="$tmp/bin" TEST_UID="$1" TEST_LOG="$tmp/log" /usr/bin/env bash "$script" \
        >"$tmp/out" 2>&1 || status=$?
    return 0
}

# Root: apt-get itself.
run 0 no
[ "$status" -eq 0 ] || fail "as root: exit $status: $(cat "$tmp/out")"
installed=$(sed -n 's/^apt-get install -y -qq --no-install-recommends //p' "$tmp/log")
case " $installed " in
*" cmake "*" qt6-base-dev "*) ;;
*) fail "as root: not the project's packages: $(cat "$tmp/log")" ;;
esac
grep -qx 'apt-get update -qq' "$tmp/log" || fail "as root: no apt-get update"
! grep -q '^sudo' "$tmp/log" || fail "as root: sudo was used"

# A user with sudo: the same through sudo.
run 1000 yes
[ "$status" -eq 0 ] || fail "with sudo: exit $status: $(cat "$tmp/out")"
grep -qx "sudo apt-get install -y -qq --no-install-recommends $installed" "$tmp/log" ||
    fail "with sudo: not installed through sudo: $(cat "$tmp/log")"
grep -qx 'sudo apt-get update -qq' "$tmp/log" || fail "with sudo: no sudo apt-get update"

# A user without sudo: the packages, the one command for root, exit 1, nothing run.
run 1000 no
[ "$status" -eq 1 ] || fail "without sudo: exit $status, not 1"
[ ! -s "$tmp/log" ] || fail "without sudo: ran $(cat "$tmp/log")"
grep -q "missing: $installed\$" "$tmp/out" || fail "without sudo: no list of packages: $(cat "$tmp/out")"
grep -q 'needs root, and sudo is not installed' "$tmp/out" || fail "without sudo: no reason given"
grep -qx "  su -c 'apt-get update && apt-get install -y --no-install-recommends $installed'" \
    "$tmp/out" || fail "without sudo: not the command to run: $(cat "$tmp/out")"
! grep -q 'command not found' "$tmp/out" || fail "without sudo: $(cat "$tmp/out")"
