#!/usr/bin/env bash
# Times Tervun's start to its mapped window beside a minimal Qt Widgets window, in turns, on a
# virtual X display, and prints the medians and the ratio Tervun / minimal (goal: <= 1.3).
# Tervun starts as a user's would: the language modules beside it, its settings file there
# (written by a first run, read by the timed ones) and the update check answered by a
# loopback server.
#
# The installed program's update server is fixed at build time, so the bench uses a build of
# its own whose TERVUN_UPDATE_SERVER is the loopback address (configured and built here when
# missing).
#
# usage: app/bench/startup_vs_minimal.sh [-b BENCH_BUILD_DIR] [-r RUNS] [-p PORT] [-t PROGRAM]
#   defaults: build/startup-bench, 10 runs, port 18714
#   -t: time this Tervun file instead of the build's (an older build to compare with; it must
#       ask the same loopback server)
set -euo pipefail
script=$(realpath "$0")

build=build/startup-bench
runs=10
port=18714
program=
while getopts "b:r:p:t:h" opt; do
    case $opt in
    b) build=$OPTARG ;;
    r) runs=$OPTARG ;;
    p) port=$OPTARG ;;
    t) program=$(realpath "$OPTARG") ;;
    *) sed -n '2,15p' "$0"; exit 2 ;;
    esac
done
server=http://127.0.0.1:$port
cd "$(dirname "$script")/../.."

if [[ -z ${TERVUN_STARTUP_BENCH_DISPLAY:-} ]]; then
    command -v xvfb-run >/dev/null || { echo "xvfb-run not found (xvfb)" >&2; exit 2; }
    export TERVUN_STARTUP_BENCH_DISPLAY=1
    exec xvfb-run -a -s "-screen 0 1280x800x24" "$script" -b "$build" -r "$runs" -p "$port" \
        ${program:+-t "$program"}
fi

# A build whose update server is the loopback one; an existing one that asks elsewhere is refused.
if [[ -f $build/CMakeCache.txt ]]; then
    configured=$(sed -n 's/^TERVUN_UPDATE_SERVER:STRING=//p' "$build/CMakeCache.txt")
    if [[ $configured != "$server" ]]; then
        echo "$build asks $configured for updates, not $server" >&2
        exit 2
    fi
else
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTERVUN_BENCH=ON \
        -DTERVUN_UPDATE_SERVER="$server" >/dev/null
fi
cmake --build "$build" -j4 --target Tervun tervun lng_german lng_english minimal_window map_timer \
    >/dev/null
bin=$build/bin

work=$(mktemp -d /tmp/trv-startup.XXXXXX)
server_pid=
cleanup() {
    [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null
    rm -rf -- "$work"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The program's folder is its working directory: the modules, the engine and the settings
# file lie there.
app=$work/app
mkdir -p "$app"
cp -P "$bin"/Tervun "$bin"/libtrvcore.so* "$bin"/lng.german.so "$bin"/lng.english.so "$app"/
[[ -f $bin/tervun.so ]] && cp "$bin"/tervun.so "$app"/
[[ -n $program ]] && cp "$program" "$app"/Tervun

# The update list names the files with the versions they have: no update is found.
list_dir=$work/www/download/zanbrel/x86_64
mkdir -p "$list_dir"
printf '[UPDATEFILES]\r\nTervun;6.4.2.0\r\nlibtrvcore.so;6.4.2.0\r\ntervun.so;6.4.2.0\r\nlng.german.so;6.4.2.0\r\nlng.english.so;6.4.2.0\r\n' \
    >"$list_dir/update.ini"
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$work/www" >/dev/null 2>&1 &
server_pid=$!
for _ in $(seq 1 50); do
    curl -fsS -o /dev/null "$server/download/zanbrel/x86_64/update.ini" 2>/dev/null && break
    sleep 0.1
done
curl -fsS -o /dev/null "$server/download/zanbrel/x86_64/update.ini" ||
    { echo "the loopback update server did not answer on $server" >&2; exit 2; }

timer=$bin/map_timer
minimal=$PWD/$bin/minimal_window
time_tervun() { (cd "$app" && "$timer_abs" 20000 ./Tervun); }
timer_abs=$PWD/$timer

# A first run of each writes the settings file and warms the caches.
time_tervun >/dev/null
"$timer_abs" 20000 "$minimal" >/dev/null
[[ -f $app/tervun.ini ]] || { echo "Tervun wrote no settings file" >&2; exit 2; }

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

tervun_times=()
minimal_times=()
for round in $(seq 1 "$runs"); do
    # In turns, each first every other round.
    if ((round % 2)); then
        tervun_times+=("$(time_tervun)")
        minimal_times+=("$("$timer_abs" 20000 "$minimal")")
    else
        minimal_times+=("$("$timer_abs" 20000 "$minimal")")
        tervun_times+=("$(time_tervun)")
    fi
done
tervun_median=$(printf '%s\n' "${tervun_times[@]}" | median)
minimal_median=$(printf '%s\n' "${minimal_times[@]}" | median)
echo "start to mapped window, ms, $runs runs each ($(nproc) cores)"
echo "  Tervun:  ${tervun_times[*]}"
echo "  minimal: ${minimal_times[*]}"
echo "  median Tervun $tervun_median ms, minimal $minimal_median ms," \
    "ratio $(awk "BEGIN { printf \"%.2f\", $tervun_median / $minimal_median }") (goal <= 1.3)"
