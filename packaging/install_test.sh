#!/bin/sh
# Installs the build into a temporary prefix and checks what a user gets.
#   install_test.sh layout <build dir>   the layout, then the launcher, run by its owner in a
#                                        writable prefix and by an unprivileged user in a
#                                        read-only one
#   install_test.sh desktop <build dir>  the desktop entry and the icon
# Exit 77: skipped.
set -eu

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Runs in the background until the process shows the installed program with the engine module
# mapped (the program came up and loaded it through its working directory), then ends it.
# Prints the process's working directory.
watch_start() {
    appdir=$1
    log=$2
    shift 2
    "$@" >"$log" 2>&1 &
    pid=$!
    deadline=$(($(date +%s) + 30))
    while :; do
        if ! kill -0 "$pid" 2>/dev/null || grep -q '^State:[[:space:]]*Z' "/proc/$pid/status" 2>/dev/null; then
            wait "$pid" || true
            cat "$log" >&2
            fail "the program ended before it had loaded its engine: $*"
        fi
        if [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$appdir/Tervun" ] &&
            grep -q " $appdir/tervun.so\$" "/proc/$pid/maps" 2>/dev/null; then
            break
        fi
        if [ "$(date +%s)" -gt "$deadline" ]; then
            kill "$pid" 2>/dev/null || true
            cat "$log" >&2
            fail "the program did not load its engine within 30 s: $*"
        fi
        sleep 0.1
    done
    readlink "/proc/$pid/cwd"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}

# The checks of a start by an unprivileged user, run as that user.
if [ "${1:-}" = "--as-user" ]; then
    shift
    watch_start "$@"
    exit 0
fi

mode=$1
build=$2
cmake=${CMAKE_COMMAND:-cmake}

tmp=$(mktemp -d)
trap 'chmod -R u+w "$tmp" 2>/dev/null; rm -rf "$tmp"' EXIT
chmod 755 "$tmp"
prefix=$tmp/prefix

if [ "$mode" = desktop ]; then
    command -v desktop-file-validate >/dev/null || {
        echo "desktop-file-validate is not installed"
        exit 77
    }
    # A prefix with characters the entry has to quote, given relative to where the install runs.
    prefix="$tmp/my \$prefix"
    build=$(cd "$build" && pwd)
    (cd "$tmp" && "$cmake" --install "$build" --prefix "my \$prefix" --component desktop >/dev/null)
    entry=$prefix/share/applications/tervun.desktop
    [ -f "$entry" ] || fail "no $entry"
    desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
    grep -qx 'Exec="'"$tmp"'/my \\\\$prefix/bin/tervun"' "$entry" ||
        fail "Exec does not name the launcher: $(grep '^Exec=' "$entry")"
    grep -qx "Icon=tervun" "$entry" || fail "Icon is not tervun"
    [ -f "$prefix/share/icons/hicolor/scalable/apps/tervun.svg" ] || fail "no icon"
    exit 0
fi

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
appdir=$(cd "$prefix/lib/tervun" && pwd -P)
launcher=$prefix/bin/tervun

[ -x "$launcher" ] || fail "no launcher $launcher"
[ -x "$appdir/Tervun" ] || fail "no program in $appdir"
# Every deliverable the build makes is installed: the core library with its links, the modules.
for file in "$build"/bin/Tervun "$build"/bin/Updater "$build"/bin/*.so "$build"/bin/*.so.*; do
    [ -e "$file" ] || continue
    name=${file##*/}
    [ -f "$appdir/$name" ] || fail "$name is not installed"
    if [ -L "$file" ]; then
        [ "$(readlink "$appdir/$name")" = "$(readlink "$file")" ] || fail "$name links elsewhere"
    fi
done
runpath=$(readelf -d "$appdir/Tervun" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
[ "$runpath" = '$ORIGIN' ] || fail "the program's run path is '$runpath'"

# The owner of a writable prefix runs the program in the program folder.
cwd=$(watch_start "$appdir" "$tmp/owner.log" "$launcher")
[ "$cwd" = "$appdir" ] || fail "started in $cwd, not in $appdir"

# A settings file of whoever ran the program there is no deliverable: no user gets a link to it.
echo "[Tervun]" >"$appdir/tervun.ini"

home=$tmp/home
mkdir "$home"
if [ "$(id -u)" -eq 0 ]; then
    # Installed by root and started by nobody: the prefix is read-only for that user.
    chown 65534:65534 "$home"
    as_user() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
else
    chmod -R a-w "$prefix"
    as_user() { "$@"; }
fi
cp "$0" "$tmp/install_test.sh"
chmod 644 "$tmp/install_test.sh"
start_as_user() {
    as_user env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_RUNTIME_DIR "$@" HOME="$home" \
        sh "$tmp/install_test.sh" --as-user "$appdir" "$home/run.log" "$launcher"
}

check_links() {
    for file in "$appdir"/Tervun "$appdir"/*.so "$appdir"/*.so.*; do
        name=${file##*/}
        [ -L "$1/$name" ] && [ "$(readlink "$1/$name")" = "$appdir/$name" ] ||
            fail "$1/$name is no link to $appdir/$name"
    done
    [ ! -e "$1/tervun.ini" ] || [ ! -L "$1/tervun.ini" ] || fail "$1/tervun.ini is a link"
}

# A user without XDG_DATA_HOME: ~/.local/share/tervun, made by the launcher.
userdir=$home/.local/share/tervun
cwd=$(start_as_user -u XDG_DATA_HOME)
[ "$cwd" = "$userdir" ] || fail "started in $cwd, not in $userdir"
check_links "$userdir"

# A user with XDG_DATA_HOME and a folder from an earlier install: a link to a module that is
# gone, a link to an old place, the user's own settings file and module stay as they are.
data=$home/data
userdir=$data/tervun
as_user mkdir -p "$userdir"
as_user ln -s "$appdir/lng.removed.so" "$userdir/lng.removed.so"
as_user ln -s "$tmp/old/lib/tervun/tervun.so" "$userdir/tervun.so"
as_user sh -c 'echo "[Tervun]" >"$1/tervun.ini" && echo mine >"$1/lng.mine.so"' sh "$userdir"
cwd=$(start_as_user XDG_DATA_HOME="$data")
[ "$cwd" = "$userdir" ] || fail "started in $cwd, not in $userdir"
check_links "$userdir"
[ ! -L "$userdir/lng.removed.so" ] || fail "the link to a removed module stays"
[ -f "$userdir/tervun.ini" ] && [ ! -L "$userdir/tervun.ini" ] || fail "the settings file went"
[ "$(cat "$userdir/lng.mine.so")" = mine ] || fail "the user's own module was replaced"
