#!/usr/bin/env bash
# Times Tervun's start to its mapped window and measures its peak resident memory with a normal
# settings file, with one that asks for a huge window (CLIENTWIDTH=99999999999) and with 1 MiB
# of language lines (32,768, German and English in turn), in turns, on a virtual X display, and
# prints the medians. Goals: the huge file starts as fast as the normal one, within 20 MB of its
# memory; the file of language lines within a second of the normal one.
#
# usage: app/bench/settings_size_bench.sh [-b BIN_DIR] [-r RUNS]
#   defaults: build/default/bin, 5 runs
set -euo pipefail
script=$(realpath "$0")

bin=build/default/bin
runs=5
while getopts "b:r:h" opt; do
    case $opt in
    b) bin=$OPTARG ;;
    r) runs=$OPTARG ;;
    *) sed -n '2,8p' "$0"; exit 2 ;;
    esac
done
cd "$(dirname "$script")/../.."
bin=$(realpath "$bin")
[[ -x $bin/Tervun && -x $bin/map_timer ]] || { echo "no Tervun and map_timer in $bin" >&2; exit 2; }

if [[ -z ${DISPLAY:-} ]]; then
    command -v xvfb-run >/dev/null || { echo "xvfb-run not found (xvfb)" >&2; exit 2; }
    exec xvfb-run -a -s "-screen 0 1280x800x24" "$script" -b "$bin" -r "$runs"
fi

work=$(mktemp -d /tmp/trv-settings-size.XXXXXX)
trap 'rm -rf -- "$work"' EXIT
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
# No update server answers: both starts wait for the same refused connection.
export http_proxy=http://127.0.0.1:9 HTTP_PROXY=http://127.0.0.1:9

normal='CLIENTHEIGHT=600\r\nCLIENTWIDTH=900\r\nCLIENTXPOS=100\r\nCLIENTYPOS=100\r\nCLIENTSTATE=0\r\nCLIENTLANGUAGE=lng.german.so\r\n'
huge='CLIENTHEIGHT=99999999999\r\nCLIENTWIDTH=99999999999\r\nCLIENTXPOS=100\r\nCLIENTYPOS=100\r\nCLIENTSTATE=0\r\nCLIENTLANGUAGE=lng.german.so\r\n'
kinds=(normal huge languages)
for kind in "${kinds[@]}"; do
    mkdir -p "$work/$kind"
    cp -P "$bin"/Tervun "$bin"/libtrvcore.so* "$bin"/lng.german.so "$bin"/lng.english.so \
        "$work/$kind"/
done
# 32 bytes a line: exactly 1 MiB, the most that is read; the last line names English.
languages=$(for _ in $(seq 1 16384); do
    printf 'CLIENTLANGUAGE=lng.german.so\\r\\n  CLIENTLANGUAGE=lng.english.so \\r\\n'
done)

# Milliseconds to the mapped window, and the peak resident memory in kB of a start that is
# ended two seconds after its window appeared.
start_ms() {
    printf "${!1}" >"$work/$1/tervun.ini"
    (cd "$work/$1" && "$bin/map_timer" 30000 ./Tervun)
}
peak_kb() {
    printf "${!1}" >"$work/$1/tervun.ini"
    (cd "$work/$1" && /usr/bin/time -f %M -o "$work/rss" timeout -s TERM 4 ./Tervun \
        >/dev/null 2>&1 || true)
    cat "$work/rss" | tail -1
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

start_ms normal >/dev/null # warms the caches
declare -A times rss
for round in $(seq 1 "$runs"); do
    for kind in "${kinds[@]}"; do
        times[$kind]+="$(start_ms $kind) "
        rss[$kind]+="$(peak_kb $kind) "
    done
done
echo "start to mapped window and peak RSS, $runs runs each"
for kind in "${kinds[@]}"; do
    t=$(printf '%s\n' ${times[$kind]} | median)
    m=$(printf '%s\n' ${rss[$kind]} | median)
    echo "  $kind: times ${times[$kind]}ms; median $t ms, peak RSS median $((${m%.*} / 1024)) MB"
done
