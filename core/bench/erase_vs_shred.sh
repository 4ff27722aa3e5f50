#!/usr/bin/env bash
# Times FileEraser (7 passes: 00, FF, 3 random, FF, 00) against GNU `shred -n 6 -z -u` (6 random
# passes and a zero pass: the same number of bytes written), in turns, in each given folder:
#   - FILES files of 4 KiB and FILES files of 64 KiB, each set erased by one call of each tool;
#   - one file of SIZE_MIB MiB, and the same file with a baseline eraser (-B) when one is given.
# Prints the wall and CPU (user + system) times and the ratios FileEraser / shred (goal: <= 1.0)
# and FileEraser / baseline (goal: <= 1.0), each the median over the rounds; on a loaded machine
# the CPU figures are the steadier ones.
#
# usage: core/bench/erase_vs_shred.sh [-b BUILD_DIR] [-B BASELINE_ERASER] [-s SIZE_MIB]
#                                     [-n FILES] [-r ROUNDS] [FOLDER...]
#   BASELINE_ERASER: a trvcore_erase built from another commit, with its libtrvcore.so.6 in
#   the same folder (it is run with that library); -s 0 skips the large file.
#   default folders: a folder on the disk under /var/tmp, then /dev/shm (tmpfs)
set -euo pipefail

build=build/default
baseline=
size_mib=256
files=100
rounds=5
while getopts "b:B:s:n:r:h" opt; do
    case $opt in
    b) build=$OPTARG ;;
    B) baseline=$OPTARG ;;
    s) size_mib=$OPTARG ;;
    n) files=$OPTARG ;;
    r) rounds=$OPTARG ;;
    *) sed -n '2,13p' "$0"; exit 2 ;;
    esac
done
shift $((OPTIND - 1))

eraser=$build/bin/trvcore_erase
if [[ ! -x $eraser ]]; then
    echo "no $eraser: build the target trvcore_erase first" >&2
    exit 2
fi
if [[ -n $baseline && ! -x $baseline ]]; then
    echo "no baseline eraser $baseline" >&2
    exit 2
fi
command -v shred >/dev/null || { echo "shred not found (coreutils)" >&2; exit 2; }
[[ $# -gt 0 ]] || set -- /var/tmp /dev/shm

work_dirs=()
cleanup() { rm -rf -- "${work_dirs[@]}"; }
trap cleanup EXIT

TIMEFORMAT='%R %U %S'
# Arithmetic on decimal seconds without depending on bc.
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# run_tool TOOL FILE...: erases the files with one call of the tool.
run_tool() {
    local tool=$1
    shift
    case $tool in
    eraser) "$eraser" 7 "$@" >/dev/null ;;
    baseline) LD_LIBRARY_PATH=$(dirname "$baseline") "$baseline" 7 "$@" >/dev/null ;;
    shred) shred -n 6 -z -u "$@" ;;
    esac
}

# compare LABEL SOURCE_DIR TOOL...: copies the source files afresh before every run, erases
# them with each tool in turn (the order changing between rounds so that no tool always meets
# what the same other one left) and prints the medians and the ratios of the first tool to the
# others.
compare() {
    local label=$1 source=$2
    shift 2
    local tools=("$@")
    declare -A times=() cpu=()
    local wall user sys
    local round tool k
    for round in $(seq 1 "$rounds"); do
        # Rotated, and reversed every other round, so that each tool follows each other one.
        local order=()
        for k in "${!tools[@]}"; do
            if ((round % 2)); then
                order+=("${tools[(k + round / 2) % ${#tools[@]}]}")
            else
                order=("${tools[(k + round / 2) % ${#tools[@]}]}" "${order[@]}")
            fi
        done
        for tool in "${order[@]}"; do
            rm -rf -- "$work/victims"
            # A reflink copy (cp's default on btrfs and xfs) shares its blocks: no erase.
            cp -r --reflink=never -- "$source" "$work/victims"
            sync
            local took
            took=$({ time run_tool "$tool" "$work/victims"/*; } 2>&1)
            read -r wall user sys <<<"$took"
            times[$tool]+=" $wall"
            cpu[$tool]+=" $(calc "$user + $sys")"
            if [[ -n $(ls -A "$work/victims") ]]; then
                echo "$tool left files behind" >&2
                exit 1
            fi
        done
    done
    # shellcheck disable=SC2086
    report() {
        local -n of=$1
        local line="  $2:" first
        for tool in "${tools[@]}"; do
            line+=$(printf '  %s %.3f s' "$tool" "$(median ${of[$tool]})")
        done
        first=$(median ${of[${tools[0]}]})
        for tool in "${tools[@]:1}"; do
            line+=$(printf '  %s/%s %.2f' "${tools[0]}" "$tool" \
                "$(calc "$first / $(median ${of[$tool]})")")
        done
        echo "$line"
    }
    echo "$label"
    report times "wall"
    report cpu "cpu "
}

for place in "$@"; do
    work=$(mktemp -d "$place/trv-erase-vs-shred.XXXXXX")
    work_dirs+=("$work")
    echo "== $place ($(stat -f -c %T "$work")), 7 passes, median of $rounds rounds"
    for kib in 4 64; do
        mkdir "$work/small-$kib"
        for k in $(seq 1 "$files"); do
            head -c $((kib * 1024)) /dev/urandom >"$work/small-$kib/file$k.bin"
        done
        compare "$files files of $kib KiB" "$work/small-$kib" eraser shred
        rm -rf -- "$work/small-$kib"
    done
    if ((size_mib > 0)); then
        mkdir "$work/large"
        head -c $((size_mib * 1024 * 1024)) /dev/urandom >"$work/large/source.bin"
        large_tools=(eraser shred)
        [[ -z $baseline ]] || large_tools+=(baseline)
        compare "1 file of $size_mib MiB" "$work/large" "${large_tools[@]}"
    fi
    rm -rf -- "$work"
done
