#!/bin/bash
# Backup speed against the usual tools, as ratios measured in one run.
#
#   bench/copy_bench.sh [BIN_DIR]     (BIN_DIR defaults to build/bin)
#
# Builds data sets in a temporary folder (PRESSVAULT_BENCH_DIR, default
# /tmp), removed at the end:
#   large  4 files of 256 MiB
#   small  20 000 files of 4 KiB in 200 folders
#   many   200 000 files of 1 KiB in 2 000 folders
#   wide   one folder of 50 000 files of 1 KiB
# (PRESSVAULT_BENCH_SETS picks some of them, e.g. "small wide"; "many" is
# the slow one.)
#
# Every copy includes flushing its destination to the disk (pressvault-cli
# run flushes before "Copy complete!"; the others are followed by
# `sync -f`), and the removal of the last round's copy is written out before
# the clock starts. Each figure is the median of three runs with warm caches,
# the tools taking turns round by round, so that a slow moment of the shared
# disk falls on all of them alike. Rows for each set:
#   Copy vs cp -a, Copy vs rsync -a   into fresh destinations (large, small, wide)
#   no-change Copy vs rsync -a        both backups already equal
#   no-change Sync vs rsync -a        both backups already equal
#   1 % changed, Sync vs rsync -a     every 100th file rewritten before each run
#                                     (small, many)
#
# Run as root, the sources and the backups are two separate ext4 loop
# volumes, as a backup disk is never the source's filesystem: the first table
# works across them, the second within the source volume. Without root (or
# with PRESSVAULT_BENCH_SAME_FS=1) only the second table is made, in the
# temporary folder.
set -euo pipefail
BIN=${1:-${PRESSVAULT_BIN_DIR:-build/bin}}
CLI="$BIN/pressvault-cli"
SIM="$BIN/pressvault-sim"
STEPS="$BIN/CopyStepsBench"
for tool in "$CLI" "$SIM" "$STEPS" rsync python3; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
LARGE_FILES=${PRESSVAULT_BENCH_LARGE_FILES:-4}
LARGE_MIB=${PRESSVAULT_BENCH_LARGE_MIB:-256}
SETS=${PRESSVAULT_BENCH_SETS:-large small many wide}
ROUNDS=3

WORK=$(mktemp -d "${PRESSVAULT_BENCH_DIR:-/tmp}/pressvault-bench-XXXXXX")
MOUNTS=()
cleanup() {
    for m in "${MOUNTS[@]}"; do umount "$m" || umount -l "$m"; done
    rm -rf "$WORK"
}
trap cleanup EXIT
M="$WORK/machine"
"$SIM" init "$M" >/dev/null
"$SIM" add-drive "$M" E >/dev/null
C=$(awk '/^\[drive C\]/ { c = 1 } c && /^root = / { print $3; exit }' "$M/machine.txt")
E=$(awk '/^\[drive E\]/ { e = 1 } e && /^root = / { print $3; exit }' "$M/machine.txt")
INST="$WORK/inst"
mkdir -p "$INST"

# Two ext4 volumes on loop devices (mount -o loop frees them on unmount). The
# source volume also takes the second table's backups, so it has room and
# inodes for every set and two copies of the largest.
volume() {
    local image=$1 size=$2 inodes=$3 at=$4
    truncate -s "$size" "$image"
    mkfs.ext4 -q -F -N "$inodes" "$image"
    mount -o loop "$image" "$at"
    MOUNTS=("$at" "${MOUNTS[@]}")
}
ACROSS=0
if [ "$(id -u)" = 0 ] && [ -z "${PRESSVAULT_BENCH_SAME_FS:-}" ] && command -v mkfs.ext4 >/dev/null; then
    volume "$WORK/source.img" 8G 1000000 "$C"
    volume "$WORK/backup.img" 6G 600000 "$E"
    ACROSS=1
fi

# make_files ROOT FOLDERS PER_FOLDER BYTES
make_files() {
    python3 - "$@" <<'PY'
import os, sys
root, folders, per, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
block = os.urandom(size)
os.makedirs(root, exist_ok=True)
for f in range(folders):
    d = os.path.join(root, "folder%04d" % f) if folders > 1 else root
    os.makedirs(d, exist_ok=True)
    for i in range(per):
        with open(os.path.join(d, "file%05d.dat" % i), "wb") as out:
            out.write(block)
PY
}

# make_set NAME: the data set below $C/NAME.
make_set() {
    case $1 in
    large)
        mkdir -p "$C/large"
        for i in $(seq 1 "$LARGE_FILES"); do
            head -c $((LARGE_MIB << 20)) /dev/urandom >"$C/large/file$i.bin"
        done ;;
    small) make_files "$C/small" 200 100 4096 ;;
    many) make_files "$C/many" 2000 100 1024 ;;
    wide) make_files "$C/wide" 1 50000 1024 ;;
    *) echo "unknown set: $1" >&2; exit 1 ;;
    esac
}

now() { date +%s.%N; }
median() { sort -g | sed -n "$(((ROUNDS + 1) / 2))p"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
warm() { find "$1" -type f -exec cat {} + >/dev/null; }

# time_once SETUP COMMAND: seconds of COMMAND, SETUP run before it.
time_once() {
    eval "$1"
    sync -f "$C"
    sync -f "$DEST"
    local start end
    start=$(now)
    eval "$2"
    end=$(now)
    awk -v s="$start" -v e="$end" 'BEGIN { print e - s }'
}

# time_rounds SETUP COMMAND...: the median seconds of each COMMAND, one line
# each, the commands taking turns round by round.
time_rounds() {
    local setup=$1
    shift
    local -a times=()
    for _ in $(seq "$ROUNDS"); do
        local i=0
        for command in "$@"; do
            times[i]+="$(time_once "$setup" "$command") "
            i=$((i + 1))
        done
    done
    for line in "${times[@]}"; do
        # shellcheck disable=SC2086
        printf '%s\n' $line | median
    done
}

# DEST: the drive root that takes the backups and the references.
pv_job() {
    "$CLI" --simulate "$M" --install-folder "$INST" job write --target "${DEST}FilesBackup" "${C}$1" >/dev/null
}
pv_run() {
    "$CLI" --simulate "$M" --install-folder "$INST" run --new-job --style "$1" 2>/dev/null
}
rsync_run() { rsync -a "$C/$1" "${DEST}ref/" && sync -f "${DEST}ref"; }
fresh() { rm -rf "${DEST}FilesBackup" "${DEST}ref"; mkdir -p "${DEST}ref"; }

# change_one_percent SET: every 100th file gets new contents and a new time.
change_one_percent() {
    find "$C/$1" -type f | sort | awk 'NR % 100 == 1' | while read -r f; do
        head -c "$(stat -c %s "$f")" /dev/urandom >"$f"
    done
}

report() { printf '%-38s %8.3f s   %8.3f s   %6s\n' "$1" "$2" "$3" "$(ratio "$2" "$3")"; }

# rows SET: every row of one data set.
rows() {
    local set=$1 pv cp_t rs_t
    local -a t
    warm "$C/$set"
    pv_job "$set"
    if [ "$set" != many ]; then
        mapfile -t t < <(time_rounds fresh "pv_run copy" \
            "cp -a '$C/$set' '${DEST}ref/' && sync -f '${DEST}ref'" "rsync_run $set")
        report "$set: Copy vs cp -a" "${t[0]}" "${t[1]}"
        report "$set: Copy vs rsync -a" "${t[0]}" "${t[2]}"
    fi
    # No change: both backups already equal.
    fresh
    pv_run copy >/dev/null
    rsync_run "$set"
    mapfile -t t < <(time_rounds : "pv_run copy" "pv_run sync" "rsync_run $set")
    report "$set: no-change Copy vs rsync -a" "${t[0]}" "${t[2]}"
    report "$set: no-change Sync vs rsync -a" "${t[1]}" "${t[2]}"
    if [ "$set" = small ] || [ "$set" = many ]; then
        mapfile -t t < <(time_rounds "change_one_percent $set" "pv_run sync" "rsync_run $set")
        report "$set: 1 % changed, Sync vs rsync -a" "${t[0]}" "${t[1]}"
    fi
    fresh
}

# table TITLE DEST
table() {
    DEST=$2
    echo "$1"
    printf '%-38s %10s   %10s   %6s\n' "" "pressvault" "reference" "ratio"
    for set in $SETS; do rows "$set"; done
    rm -rf "${DEST}ref"
    echo
}

echo "building the data sets in $C ..." >&2
for set in $SETS; do make_set "$set"; done
sync -f "$C"

if [ "$ACROSS" = 1 ]; then
    table "across filesystems (source and backup on two ext4 volumes):" "$E"
fi
table "within one filesystem:" "$C"

if [ -d "$C/small" ]; then
    echo "cost per file of each step (small files, microseconds):"
    rm -rf "$WORK/steps"
    mkdir -p "$WORK/steps"
    "$STEPS" "$C/small" "$WORK/steps" | awk -F'\t' '{ printf "  %-24s %8s\n", $1, $2 }'
    rm -rf "$WORK/steps"
fi
