#!/bin/sh
# Installs the build into a temporary prefix and checks what a user gets.
#   install_test.sh layout <build dir>   the layout, then the launcher, run by its owner in a
#                                        writable prefix and by an unprivileged user in a
#                                        read-only one; modules planted in the working
#                                        directory of the launcher's and the build's program
#   install_test.sh desktop <build dir>  the desktop entry, the icon, the metainfo, the man page
#   install_test.sh package <build dir>  the Debian package: its control data, its files,
#                                        lintian, and its launcher sharing the user's folder
#                                        with an install into a prefix and passing over
#                                        modules planted there
#   install_test.sh window <build dir>   the program on a virtual display: its window's class
#                                        is the entry's StartupWMClass, and it has the icon
# Everything runs under the strictest umask an administrator may have: what an install or the
# package gives must not depend on it.
# Exit 77: skipped.
set -eu
umask 077

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# True once the process has ended (a zombie not yet waited for counts).
ended() {
    ! kill -0 "$1" 2>/dev/null || grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null
}

# Runs in the background until the process shows the installed program with the engine module
# of its own folder mapped (the program came up and loaded it), then ends it. Prints the
# process's working directory; the files it had mapped go to <log>.maps.
watch_start() {
    appdir=$1
    log=$2
    shift 2
    "$@" >"$log" 2>&1 &
    pid=$!
    deadline=$(($(date +%s) + 30))
    while :; do
        if ended "$pid"; then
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
    awk '$6 ~ /^\// { print $6 }' "/proc/$pid/maps" | sort -u >"$log.maps"
    readlink "/proc/$pid/cwd"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}

# Reads "<mode> <path>" lines of an install: every folder and program 0755, every other file
# 0644 (the libraries and modules too, as Debian has them).
check_modes() {
    awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" { print; next }
        $1 ~ /^-/ {
            want = $2 ~ /(^|\/)(bin\/tervun|Tervun|Updater)$/ ? "-rwxr-xr-x" : "-rw-r--r--"
            if ($1 != want) print
        }' >"$tmp/modes"
    [ ! -s "$tmp/modes" ] || fail "$1 gives modes other than 0755 (folders, programs) and 0644 (files): $(cat "$tmp/modes")"
}

# The checks of a start by an unprivileged user, run as that user.
if [ "${1:-}" = "--as-user" ]; then
    shift
    watch_start "$@"
    exit 0
fi

mode=$1
build=$(cd "$2" && pwd)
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
    (cd "$tmp" && "$cmake" --install "$build" --prefix "my \$prefix" --component desktop >/dev/null)
    entry=$prefix/share/applications/tervun.desktop
    [ -f "$entry" ] || fail "no $entry"
    desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
    grep -qx 'Exec="'"$tmp"'/my \\\\$prefix/bin/tervun"' "$entry" ||
        fail "Exec does not name the launcher: $(grep '^Exec=' "$entry")"
    grep -qx "Icon=tervun" "$entry" || fail "Icon is not tervun"
    grep -qx "StartupNotify=true" "$entry" || fail "no StartupNotify"
    grep -qx "Categories=Utility;Security;Qt;" "$entry" || fail "$(grep '^Categories=' "$entry")"
    [ -f "$prefix/share/icons/hicolor/scalable/apps/tervun.svg" ] || fail "no icon"
    "$cmake" --install "$build" --prefix "$prefix" >/dev/null
    man=$prefix/share/man/man1/tervun.1.gz
    [ -f "$man" ] || fail "no $man"
    if command -v man >/dev/null; then
        # The page renders without complaints and says where the settings are.
        text=$(MANWIDTH=200 man --warnings -l "$man" 2>"$tmp/man.err") || fail "man fails on $man"
        [ ! -s "$tmp/man.err" ] || fail "man warns: $(cat "$tmp/man.err")"
        echo "$text" | grep -q 'XDG_DATA_HOME/tervun' || fail "the man page does not name the folder"
    fi
    metainfo=$prefix/share/metainfo/example.tervun.tervun.metainfo.xml
    [ -f "$metainfo" ] || fail "no $metainfo"
    command -v appstreamcli >/dev/null || {
        echo "appstreamcli is not installed: the metainfo was not validated"
        exit 77
    }
    appstreamcli validate --no-net --pedantic --explain "$metainfo" ||
        fail "appstreamcli rejects $metainfo"
    exit 0
fi

# The user that starts the installed program: nobody when the tests run as root (the prefix is
# then read-only for that user), otherwise the user running the tests.
home=$tmp/home
mkdir "$home"
if [ "$(id -u)" -eq 0 ]; then
    chown 65534:65534 "$home"
    as_user() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
else
    as_user() { "$@"; }
fi
cp "$0" "$tmp/install_test.sh"
chmod 644 "$tmp/install_test.sh"
# start_as_user <appdir> <launcher> [env settings...]: the working directory the program got.
start_as_user() {
    start_dir=$1
    start_launcher=$2
    shift 2
    as_user env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_RUNTIME_DIR "$@" HOME="$home" \
        sh "$tmp/install_test.sh" --as-user "$start_dir" "$home/run.log" "$start_launcher"
}

# plant <folder> [as_user]: a module of someone else's under each name the program loads, as a
# folder of downloads may hold one, owned by whoever makes it (so that it passes the owner and
# mode test); loading it leaves a marker <file>.ran beside it.
planted=$build/app/tests/fixtures/planted.so
[ -f "$planted" ] || fail "no $planted (a fixture of the program's tests)"
cp "$planted" "$tmp/planted.so"
chmod 644 "$tmp/planted.so"
plant() {
    plant_dir=$1
    shift
    "$@" mkdir -p "$plant_dir"
    for name in tervun.so lng.german.so lng.english.so; do
        "$@" cp "$tmp/planted.so" "$plant_dir/$name"
    done
}
# check_planted <folder> <program folder> <maps>: after a start in <folder>, none of the
# modules planted there ran, and the language module came from the program's folder.
check_planted() {
    for marker in "$1"/*.ran; do
        [ ! -e "$marker" ] || fail "the module planted as ${marker%.ran} ran"
    done
    grep -qx "$2/lng\.[^/]*\.so" "$3" || fail "no language module of $2 was loaded: $(cat "$3")"
    ! grep -q "^$1/" "$3" || fail "a module of $1 was loaded: $(grep "^$1/" "$3")"
}

if [ "$mode" = package ]; then
    command -v dpkg-deb >/dev/null || {
        echo "dpkg-deb is not installed"
        exit 77
    }
    [ -f "$build/CPackConfig.cmake" ] || fail "no CPackConfig.cmake in $build"
    (cd "$tmp" && "${CPACK_COMMAND:-cpack}" -G DEB -B "$tmp/pkg" --config "$build/CPackConfig.cmake" \
        >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
    deb=$(ls "$tmp"/pkg/tervun_*.deb)
    [ "$(dpkg-deb -f "$deb" Recommends)" = xdg-utils ] || fail "Recommends: $(dpkg-deb -f "$deb" Recommends)"
    depends=$(dpkg-deb -f "$deb" Depends)
    for p in libqt6widgets6 libqt6svg6 libsodium23 qt6-qpa-plugins libcurl4; do
        echo "$depends" | grep -q "\b$p\b" || fail "Depends lacks $p: $depends"
    done
    dpkg-deb -e "$deb" "$tmp/control"
    for script in preinst postinst prerm postrm; do
        [ ! -e "$tmp/control/$script" ] || fail "the package has a $script: $(cat "$tmp/control/$script")"
    done
    dpkg-deb -c "$deb" | sed 's/.* \.//' >"$tmp/files"
    dpkg-deb -c "$deb" | awk '{ print $1, $6 }' | check_modes "$deb"
    for file in /usr/bin/tervun /usr/lib/tervun/Tervun /usr/share/doc/tervun/copyright \
        /usr/share/doc/tervun/changelog.gz /usr/share/man/man1/tervun.1.gz \
        /usr/share/applications/tervun.desktop /usr/share/icons/hicolor/scalable/apps/tervun.svg \
        /usr/share/metainfo/example.tervun.tervun.metainfo.xml; do
        grep -qx "$file" "$tmp/files" || fail "the package lacks $file"
    done
    # The licence is the usage terms the program shows.
    mkdir -m 755 "$tmp/root"
    dpkg-deb -x "$deb" "$tmp/root"
    grep -q '^ Nutzungsbedingungen für TERVUN Kestrum$' "$tmp/root/usr/share/doc/tervun/copyright" ||
        fail "the copyright file lacks the usage terms"
    grep -qx 'Exec=/usr/bin/tervun' "$tmp/root/usr/share/applications/tervun.desktop" ||
        fail "the package's entry: $(grep '^Exec=' "$tmp/root/usr/share/applications/tervun.desktop")"

    # The package's launcher and that of an install into a prefix keep one settings folder.
    "$cmake" --install "$build" --prefix "$prefix" >/dev/null
    userdir=$home/.local/share/tervun
    for copy in "$prefix" "$tmp/root/usr"; do
        dir=$(cd "$copy/lib/tervun" && pwd -P)
        cwd=$(start_as_user "$dir" "$copy/bin/tervun" -u XDG_DATA_HOME)
        [ "$cwd" = "$userdir" ] || fail "$copy/bin/tervun started the program in $cwd"
        [ "$(readlink "$userdir/tervun.so")" = "$dir/tervun.so" ] || fail "the links are not to $dir"
        [ -f "$userdir/tervun.ini" ] && [ ! -L "$userdir/tervun.ini" ] ||
            fail "no settings file in $userdir"
        [ ! -e "$dir/tervun.ini" ] || fail "a settings file in $dir"
    done

    # Files of the user's own under the names of the modules stay in the folder, unused.
    plant "$home/planted/tervun" as_user
    cwd=$(start_as_user "$dir" "$tmp/root/usr/bin/tervun" XDG_DATA_HOME="$home/planted")
    [ "$cwd" = "$home/planted/tervun" ] || fail "the package's launcher started in $cwd"
    check_planted "$cwd" "$dir" "$home/run.log.maps"

    if ! command -v lintian >/dev/null; then
        echo "lintian is not installed: the package was not checked by it"
        exit 77
    fi
    lintian --fail-on error,warning --allow-root "$deb" || fail "lintian finds faults in $deb"
    exit 0
fi

if [ "$mode" = window ]; then
    for tool in Xvfb xprop xwininfo; do
        command -v $tool >/dev/null || {
            echo "$tool is not installed"
            exit 77
        }
    done
    "$cmake" --install "$build" --prefix "$prefix" >/dev/null
    class=$(sed -n 's/^StartupWMClass=//p' "$prefix/share/applications/tervun.desktop")
    [ -n "$class" ] || fail "the desktop entry has no StartupWMClass"
    # Xvfb picks a free display itself and writes its number once it takes connections: the
    # program never starts before its display, and no display of the host (whose abstract
    # sockets a chroot shares) is taken for a free one.
    : >"$tmp/display"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
    xvfb=$!
    trap 'kill "$xvfb" "${program:-}" 2>/dev/null; chmod -R u+w "$tmp" 2>/dev/null; rm -rf "$tmp"' EXIT
    deadline=$(($(date +%s) + 30))
    # The number is whole once its newline is there.
    while [ "$(wc -l <"$tmp/display")" -eq 0 ]; do
        ! ended "$xvfb" || {
            cat "$tmp/xvfb.log" >&2
            fail "Xvfb ended before it took connections"
        }
        [ "$(date +%s)" -le "$deadline" ] || {
            cat "$tmp/xvfb.log" >&2
            fail "Xvfb took no connections within 30 s"
        }
        sleep 0.1
    done
    n=$(cat "$tmp/display")
    HOME=$home DISPLAY=":$n" QT_QPA_PLATFORM=xcb "$prefix/bin/tervun" >"$tmp/run.log" 2>&1 &
    program=$!
    # The window with the entry's class, once mapped.
    deadline=$(($(date +%s) + 30))
    while :; do
        window=$(DISPLAY=":$n" xwininfo -root -tree 2>/dev/null |
            grep -F "\"$class\")" | grep -v ' 1x1+' | awk '{print $1; exit}') || true
        [ -z "$window" ] || break
        [ "$(date +%s)" -le "$deadline" ] || {
            cat "$tmp/run.log" >&2
            DISPLAY=":$n" xwininfo -root -tree >&2 || true
            fail "no window of class $class within 30 s"
        }
        sleep 0.2
    done
    DISPLAY=":$n" xprop -id "$window" WM_CLASS | grep -qF ", \"$class\"" ||
        fail "the window's class is not $class: $(DISPLAY=":$n" xprop -id "$window" WM_CLASS)"
    # The first icon of _NET_WM_ICON (width, height, then ARGB pixels): the teal tile with the
    # white keyhole.
    DISPLAY=":$n" xprop -notype -len 1000000 -id "$window" -f _NET_WM_ICON 32c _NET_WM_ICON |
        sed 's/^[^=]*=//' | tr ',' '\n' | awk '
            NR == 1 { w = $1; next }
            NR == 2 { h = $1; n = w * h; next }
            NR - 2 > n { exit }
            { a = int($1 / 16777216); r = int($1 / 65536) % 256; g = int($1 / 256) % 256; b = $1 % 256
              if (a == 255 && r == 255 && g == 255 && b == 255) white++
              if (a == 255 && r < 80 && g > 110 && b > 110) teal++ }
            END { printf "%d %d %d %d\n", w, h, white, teal }' >"$tmp/icon"
    read -r w h white teal <"$tmp/icon"
    [ "${w:-0}" -gt 0 ] && [ "${h:-0}" -gt 0 ] || fail "the window has no icon"
    [ "$white" -gt 0 ] && [ "$teal" -gt $((w * h / 3)) ] ||
        fail "the window's ${w}x$h icon is not the program's mark ($white white, $teal teal pixels)"
    exit 0
fi

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
find "$prefix" -mindepth 1 -printf '%M %P\n' | check_modes "$prefix"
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

# The owner of a writable prefix, too, runs the program in the per-user folder, and the
# settings file is written there, not beside the installed program.
owner=$tmp/owner
mkdir "$owner"
cwd=$(env -u XDG_DATA_HOME HOME="$owner" sh "$0" --as-user "$appdir" "$tmp/owner.log" "$launcher")
[ "$cwd" = "$owner/.local/share/tervun" ] || fail "the owner started in $cwd"
[ -f "$cwd/tervun.ini" ] && [ ! -e "$appdir/tervun.ini" ] ||
    fail "the settings file is not in $cwd alone"

# A settings file of whoever ran the program there is no deliverable: no user gets a link to it.
echo "[Tervun]" >"$appdir/tervun.ini"

# Installed by root and started by nobody, or made read-only: the prefix is read-only for the
# user.
[ "$(id -u)" -eq 0 ] || chmod -R a-w "$prefix"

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
cwd=$(start_as_user "$appdir" "$launcher" -u XDG_DATA_HOME)
[ "$cwd" = "$userdir" ] || fail "started in $cwd, not in $userdir"
check_links "$userdir"
[ -f "$userdir/tervun.ini" ] || fail "no settings file in $userdir"

# A user with XDG_DATA_HOME and a folder from an earlier install: a link to a module that is
# gone, a link to an old place, the user's own settings file and module stay as they are.
data=$home/data
userdir=$data/tervun
as_user mkdir -p "$userdir"
as_user ln -s "$appdir/lng.removed.so" "$userdir/lng.removed.so"
as_user ln -s "$tmp/old/lib/tervun/tervun.so" "$userdir/tervun.so"
as_user sh -c 'echo "[Tervun]" >"$1/tervun.ini" && echo mine >"$1/lng.mine.so"' sh "$userdir"
cwd=$(start_as_user "$appdir" "$launcher" XDG_DATA_HOME="$data")
[ "$cwd" = "$userdir" ] || fail "started in $cwd, not in $userdir"
check_links "$userdir"
[ ! -L "$userdir/lng.removed.so" ] || fail "the link to a removed module stays"
[ -f "$userdir/tervun.ini" ] && [ ! -L "$userdir/tervun.ini" ] || fail "the settings file went"
[ "$(cat "$userdir/lng.mine.so")" = mine ] || fail "the user's own module was replaced"

# Files of the user's own under the names of the modules stay in the folder, unused.
plant "$home/planted/tervun" as_user
cwd=$(start_as_user "$appdir" "$launcher" XDG_DATA_HOME="$home/planted")
[ "$cwd" = "$home/planted/tervun" ] || fail "started in $cwd, not in $home/planted/tervun"
check_planted "$cwd" "$appdir" "$home/run.log.maps"
[ ! -L "$cwd/tervun.so" ] || fail "the user's own tervun.so was replaced"

# The build's program, started by hand from such a folder, takes the modules beside it.
bindir=$(cd "$build/bin" && pwd -P)
work=$tmp/downloads
plant "$work"
env -u XDG_DATA_HOME HOME="$owner" sh "$0" --as-user "$bindir" "$tmp/build.log" \
    sh -c 'cd "$1" && exec "$2"' sh "$work" "$bindir/Tervun" >/dev/null
check_planted "$work" "$bindir" "$tmp/build.log.maps"

# A program folder, or a folder above it, that the user may not enter or read: the launcher
# names it and says that its rights do not allow it.
libdir=$(cd "$prefix/lib" && pwd -P)
while read -r closed verb what; do
    chmod a-"$what" "$closed"
    status=0
    out=$(as_user env -u XDG_DATA_HOME HOME="$home" "$launcher" 2>&1) || status=$?
    chmod a+"$what" "$closed"
    [ "$status" -eq 1 ] || fail "the launcher exits $status with $closed closed ($what): $out"
    case $out in
    *"rights of "*"$closed do not allow "*" to $verb it"*) ;;
    *) fail "with $closed closed ($what) the launcher says: $out" ;;
    esac
done <<EOF
$appdir enter x
$appdir read r
$libdir enter x
$appdir/Tervun start x
EOF
