#!/usr/bin/env bash
# Speed and memory of the engine's file crypt, in one run of this script:
#  - 1 GiB on tmpfs at strength 1 (Argon2id, 2 passes, 64 MiB), encrypt and decrypt, against
#    age with an X25519 recipient (no key derivation at all); goal: engine >= 2.0x age.
#  - 1 GiB on disk, encrypt and decrypt, against dd writing the same amount with the same
#    flush (conv=fsync: the engine fsyncs before it links the file into place); goal: the engine
#    takes at most 1.1x dd's time.
#  - peak memory (max RSS) at 100 MiB and at 1 GiB; goal: flat, at most Argon2's 64 MiB plus
#    64 MiB.
# An empty file's row shows the key derivation alone, which every engine row contains.
#
#   engine/bench/engine_vs_age.sh [BUILD_DIR]            (default build/default)
#   TMPFS=/dev/shm DISK=/other/disk RUNS=5 engine/bench/engine_vs_age.sh
#
# Every step runs RUNS times (default 3), interleaved between the tools, and counts its best
# time: on a shared or virtual machine single runs vary a lot, for all tools alike. Inputs are
# read once before they are used, so every tool starts from a warm cache.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/default}
cli=$build/bin/tervun_engine_cli
if [[ ! -x $cli ]]; then
    echo "missing $cli: build it with  cmake --build $build --target tervun_engine_cli" >&2
    exit 2
fi
for tool in age age-keygen dd /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done

tmpfs=${TMPFS:-/dev/shm}
[[ $(stat -f -c %T "$tmpfs") == tmpfs ]] || { echo "$tmpfs is not a tmpfs" >&2; exit 2; }
disk=${DISK:-$build}
shm=$(mktemp -d "$tmpfs/tervun-bench.XXXXXX")
dsk=$(mktemp -d "$disk/tervun-bench.XXXXXX")
trap 'rm -rf "$shm" "$dsk"' EXIT
pass=$shm/pass
(umask 077 && printf 'bench passphrase\n' >"$pass")
age-keygen -o "$shm/age.key" 2>/dev/null
recipient=$(age-keygen -y "$shm/age.key")

calc() { awk "BEGIN { print $1 }"; }
runs=${RUNS:-3}
declare -A results

# run LABEL COMMAND...: one timed run; LABEL keeps its best wall time and largest peak memory
run() {
    local label=$1 start end secs rss best peak
    shift
    start=$(date +%s.%N)
    /usr/bin/time -v -o "$shm/time" "$@" 3<"$pass"
    end=$(date +%s.%N)
    secs=$(calc "$end - $start")
    rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$shm/time")
    if [[ -n ${results[$label]:-} ]]; then
        read -r best peak <<<"${results[$label]}"
        [[ $(calc "($secs < $best)") == 1 ]] && best=$secs
        ((rss > peak)) && peak=$rss
    else
        best=$secs peak=$rss
    fi
    results[$label]="$best $peak"
}

same() { cmp -s "$1" "$2" || { echo "round trip differs: $1 $2" >&2; exit 1; }; }

# run_engine LABEL encrypt|decrypt SOURCE TARGET
run_engine() { run "$1" "$cli" "$2" "$3" "$4" --pass-fd 3 --strength 1; }

# The key derivation alone (an empty file), to read the other rows by: it is in each of them.
: >"$shm/empty"
for ((round = 0; round < runs; round++)); do
    run_engine "engine-enc-tmpfs-0" encrypt "$shm/empty" "$shm/empty.trv"
    rm -f "$shm/empty.trv"
done

# tmpfs: the engine against age, at both sizes (the 100 MiB rows give the memory comparison).
for mib in 100 1024; do
    src=$shm/plain.$mib
    echo "preparing ${mib} MiB of random data on $tmpfs ..." >&2
    head -c "${mib}M" /dev/urandom >"$src"
    for ((round = 0; round < runs; round++)); do
        run_engine "engine-enc-tmpfs-$mib" encrypt "$src" "$src.trv"
        run "age-enc-tmpfs-$mib" age -r "$recipient" -o "$src.age" "$src"
        run_engine "engine-dec-tmpfs-$mib" decrypt "$src.trv" "$src.back"
        same "$src" "$src.back"
        rm -f "$src.back"
        run "age-dec-tmpfs-$mib" age -d -i "$shm/age.key" -o "$src.back" "$src.age"
        same "$src" "$src.back"
        rm -f "$src.trv" "$src.age" "$src.back"
    done
    [[ $mib == 1024 ]] || rm -f "$src"
done

# Disk: the engine against dd writing the same amount, both flushed; the input is read from
# tmpfs, so only the writing goes to the disk. Each run starts with no target and a clean disk.
src=$shm/plain.1024
out=$dsk/out
"$cli" encrypt "$src" "$shm/sealed.trv" --pass-fd 3 --strength 1 3<"$pass"
for ((round = 0; round < runs; round++)); do
    rm -f "$out"
    sync
    run_engine "engine-enc-disk-1024" encrypt "$src" "$out"
    rm -f "$out"
    sync
    run "dd-enc-disk-1024" dd if="$shm/sealed.trv" of="$out" bs=1M conv=fsync status=none
    rm -f "$out"
    sync
    run_engine "engine-dec-disk-1024" decrypt "$shm/sealed.trv" "$out"
    same "$src" "$out"
    rm -f "$out"
    sync
    run "dd-dec-disk-1024" dd if="$src" of="$out" bs=1M conv=fsync status=none
done
rm -f "$out"

printf '\n%-9s %-6s %-4s %-6s %9s %10s %12s\n' size tool op where seconds "MiB/s" "max RSS MiB"
for key in $(printf '%s\n' "${!results[@]}" | sort -t- -k3,3 -k4,4n -k2,2 -k1,1); do
    IFS=- read -r tool op where mib <<<"$key"
    read -r secs rss <<<"${results[$key]}"
    printf '%-9s %-6s %-4s %-6s %9.3f %10.0f %12.1f\n' "${mib}MiB" "$tool" "$op" "$where" \
        "$secs" "$(calc "$mib / $secs")" "$(calc "$rss / 1024")"
done

status=0
# judge OK-EXPRESSION: sets $verdict to met or MISSED (which fails the script)
judge() {
    if [[ $(calc "($1)") == 1 ]]; then verdict=met; else verdict=MISSED status=1; fi
}
echo
for op in enc dec; do
    read -r e _ <<<"${results[engine-$op-tmpfs-1024]}"
    read -r a _ <<<"${results[age-$op-tmpfs-1024]}"
    ratio=$(calc "$a / $e")
    judge "$ratio >= 2.0"
    printf '1 GiB %s on tmpfs: engine %.2fx the speed of age (goal >= 2.0x: %s)\n' "$op" "$ratio" \
        "$verdict"
done
for op in enc dec; do
    read -r e _ <<<"${results[engine-$op-disk-1024]}"
    read -r d _ <<<"${results[dd-$op-disk-1024]}"
    ratio=$(calc "$e / $d")
    judge "$ratio <= 1.1"
    printf '1 GiB %s on disk: engine takes %.2fx the time of dd with fsync (goal <= 1.1x: %s)\n' \
        "$op" "$ratio" "$verdict"
done
# Argon2 at strength 1 holds 64 MiB; everything else may add at most 64 MiB, at any file size.
for op in enc dec; do
    read -r _ small <<<"${results[engine-$op-tmpfs-100]}"
    read -r _ large <<<"${results[engine-$op-tmpfs-1024]}"
    judge "$large <= 128 * 1024 && $large <= $small * 1.05 + 4096"
    printf 'engine %s peak memory: %.1f MiB at 100 MiB, %.1f MiB at 1 GiB (goal <= 128 MiB, flat: %s)\n' \
        "$op" "$(calc "$small / 1024")" "$(calc "$large / 1024")" "$verdict"
done
exit $status
