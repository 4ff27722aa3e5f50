#!/usr/bin/env bash
# Speed of the engine against gpg on the same disk, in one run of this script: encrypt and
# decrypt a 1 GiB file (goal: engine throughput >= gpg's), and the same at 100 MiB to show that
# peak memory does not grow with the file size.
#
#   engine/bench/engine_vs_gpg.sh [BUILD_DIR]              (default build/default)
#   WORKDIR=/other/disk RUNS=1 engine/bench/engine_vs_gpg.sh build/default
#
# Every step runs RUNS times (default 3), interleaved between the tools, and counts its best
# time: on a shared or virtual machine single runs vary a lot, for both tools alike. Every
# input is read once before it is used, so both start from a warm cache.
#
# The engine runs at its default key-derivation strength (5: Argon2id, 3 passes, 256 MiB), which
# is counted in its time, and flushes its output to disk (fsync) before renaming it into place;
# gpg uses its defaults with compression off and does not flush. Two extra rows, for reading
# the figures only: the engine at strength 1, and gpg followed by a flush of its output.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/default}
cli=$build/bin/tervun_engine_cli
if [[ ! -x $cli ]]; then
    echo "missing $cli: build it with  cmake --build $build --target tervun_engine_cli" >&2
    exit 2
fi
command -v gpg >/dev/null || { echo "gpg is not installed" >&2; exit 2; }

work=${WORKDIR:-$build/engine-bench}
mkdir -p "$work"
work=$(cd "$work" && pwd)
export GNUPGHOME="$work/gnupg"
cleanup() {
    gpgconf --kill gpg-agent >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p -m 700 "$GNUPGHOME"
pass=$work/pass
(umask 077 && printf 'bench passphrase\n' >"$pass")

# calc EXPRESSION: floating-point arithmetic without bc
calc() { awk "BEGIN { print $1 }"; }

runs=${RUNS:-3}

# run LABEL COMMAND...: one timed run; LABEL keeps its best wall time and largest peak memory
run() {
    local label=$1 secs rss_kib best peak
    shift
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" 3<"$pass"
    read -r secs rss_kib <"$work/time"
    if [[ -n ${results[$label]:-} ]]; then
        read -r best peak <<<"${results[$label]}"
        [[ $(calc "($secs < $best)") == 1 ]] && best=$secs
        ((rss_kib > peak)) && peak=$rss_kib
    else
        best=$secs peak=$rss_kib
    fi
    results[$label]="$best $peak"
}

declare -A results
gpg_opts=(--batch --yes --quiet --pinentry-mode loopback --passphrase-fd 3)

for mib in 100 1024; do
    src=$work/plain.$mib
    echo "preparing ${mib} MiB of random data in $work ..." >&2
    head -c "${mib}M" /dev/urandom >"$src"
    cat "$src" >/dev/null # the same warm cache for both tools

    # Interleaved, so that both tools meet the same load on a shared machine.
    for ((round = 0; round < runs; round++)); do
        run "engine-enc-$mib" "$cli" encrypt "$src" "$src.trv" --pass-fd 3
        run "gpg-enc-$mib" gpg "${gpg_opts[@]}" --symmetric --compress-algo none -o "$src.gpg" "$src"
        cat "$src.trv" "$src.gpg" >/dev/null
        run "engine-dec-$mib" "$cli" decrypt "$src.trv" "$src.back" --pass-fd 3
        cmp -s "$src" "$src.back" || { echo "engine round trip differs" >&2; exit 1; }
        run "gpg-dec-$mib" gpg "${gpg_opts[@]}" --decrypt -o "$src.back" "$src.gpg"
        cmp -s "$src" "$src.back" || { echo "gpg round trip differs" >&2; exit 1; }
        if ((mib == 1024)); then
            # For reading the figures only: the engine at its lowest strength, and gpg with its
            # output flushed to disk as the engine does.
            run "engine(s1)-enc-$mib" "$cli" encrypt "$src" "$src.trv" --pass-fd 3 --strength 1
            cat "$src.trv" >/dev/null
            run "engine(s1)-dec-$mib" "$cli" decrypt "$src.trv" "$src.back" --pass-fd 3
            run "gpg+sync-enc-$mib" sh -c 'gpg "$@" && sync "$0"' "$src.gpg" "${gpg_opts[@]}" \
                --symmetric --compress-algo none -o "$src.gpg" "$src"
            cat "$src.gpg" >/dev/null
            run "gpg+sync-dec-$mib" sh -c 'gpg "$@" && sync "$0"' "$src.back" "${gpg_opts[@]}" \
                --decrypt -o "$src.back" "$src.gpg"
        fi
        rm -f "$src.trv" "$src.gpg" "$src.back"
    done
    rm -f "$src"
done

printf '\n%-8s %-11s %-4s %9s %10s %12s\n' size tool op seconds "MiB/s" "max RSS MiB"
for mib in 100 1024; do
    for tool in engine gpg "engine(s1)" gpg+sync; do
        for op in enc dec; do
            [[ -n ${results[$tool-$op-$mib]:-} ]] || continue
            read -r secs rss <<<"${results[$tool-$op-$mib]}"
            printf '%-8s %-11s %-4s %9s %10.0f %12.1f\n' "${mib}MiB" "$tool" "$op" "$secs" \
                "$(calc "$mib / $secs")" "$(calc "$rss / 1024")"
        done
    done
done

status=0
echo
for op in enc dec; do
    read -r e_secs _ <<<"${results[engine-$op-1024]}"
    read -r g_secs _ <<<"${results[gpg-$op-1024]}"
    ratio=$(calc "$g_secs / $e_secs")
    verdict=met
    [[ $(calc "($ratio < 1.0)") == 1 ]] && verdict=MISSED && status=1
    printf '1 GiB %s: engine throughput %.2fx gpg (goal >= 1.0x: %s)\n' "$op" "$ratio" "$verdict"
done
for op in enc dec; do
    read -r _ small <<<"${results[engine-$op-100]}"
    read -r _ large <<<"${results[engine-$op-1024]}"
    growth=$(calc "$large / $small")
    verdict=met
    [[ $(calc "($growth > 1.10)") == 1 ]] && verdict=MISSED && status=1
    printf 'engine %s peak memory: %.1f MiB at 100 MiB, %.1f MiB at 1 GiB (x%.2f; goal: no growth: %s)\n' \
        "$op" "$(calc "$small / 1024")" "$(calc "$large / 1024")" "$growth" "$verdict"
done
exit $status
