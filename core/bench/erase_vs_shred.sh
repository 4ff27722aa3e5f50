#!/usr/bin/env bash
# Erases the same file with FileEraser (7 passes: 00, FF, 3 random, FF, 00) and with GNU
# `shred -n 6 -z -u` (6 random passes and a zero pass: the same bytes written), in turns, in
# each given folder, and prints the times and the ratio FileEraser / shred (goal: <= 1.0).
#
# usage: core/bench/erase_vs_shred.sh [-b BUILD_DIR] [-s SIZE_MIB] [-r ROUNDS] [FOLDER...]
#   default folders: a folder on the disk under /var/tmp, then /dev/shm (tmpfs)
set -euo pipefail

build=build/default
size_mib=256
rounds=3
while getopts "b:s:r:h" opt; do
    case $opt in
    b) build=$OPTARG ;;
    s) size_mib=$OPTARG ;;
    r) rounds=$OPTARG ;;
    *) sed -n '2,8p' "$0"; exit 2 ;;
    esac
done
shift $((OPTIND - 1))

eraser=$build/bin/trvcore_erase
if [[ ! -x $eraser ]]; then
    echo "no $eraser: build the target trvcore_erase first" >&2
    exit 2
fi
command -v shred >/dev/null || { echo "shred not found (coreutils)" >&2; exit 2; }
[[ $# -gt 0 ]] || set -- /var/tmp /dev/shm

work_dirs=()
cleanup() { rm -rf -- "${work_dirs[@]}"; }
trap cleanup EXIT

now() { date +%s.%N; }
# Arithmetic on decimal seconds without depending on bc.
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }

for place in "$@"; do
    work=$(mktemp -d "$place/trv-erase-vs-shred.XXXXXX")
    work_dirs+=("$work")
    fstype=$(stat -f -c %T "$work")
    source_file=$work/source.bin
    head -c $((size_mib * 1024 * 1024)) /dev/urandom >"$source_file"
    echo "== $place ($fstype), $size_mib MiB, 7 passes, $rounds rounds"
    ratios=()
    for round in $(seq 1 "$rounds"); do
        # Alternate which tool goes first, so neither always meets a cold or a warm cache.
        order=(eraser shred)
        ((round % 2 == 0)) && order=(shred eraser)
        declare -A took=()
        for tool in "${order[@]}"; do
            target=$work/victim.bin
            cp "$source_file" "$target"
            sync
            start=$(now)
            if [[ $tool == eraser ]]; then
                "$eraser" 7 "$target" >/dev/null
            else
                shred -n 6 -z -u "$target"
            fi
            took[$tool]=$(calc "$(now) - $start")
            [[ ! -e $target ]] || { echo "$tool left the file behind" >&2; exit 1; }
        done
        ratio=$(calc "${took[eraser]} / ${took[shred]}")
        ratios+=("$ratio")
        printf 'round %d: FileEraser %6.2f s  shred %6.2f s  ratio %.2f\n' \
            "$round" "${took[eraser]}" "${took[shred]}" "$ratio"
        unset took
    done
    median=$(printf '%s\n' "${ratios[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
    printf 'median ratio on %s: %.2f\n' "$place" "$median"
    rm -rf -- "$work"
done
