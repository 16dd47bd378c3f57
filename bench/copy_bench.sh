#!/bin/bash
# Backup speed against the usual tools, as ratios measured in one run.
#
#   bench/copy_bench.sh [BIN_DIR]     (BIN_DIR defaults to build/bin)
#
# Builds a data set in a temporary folder (PRESSVAULT_BENCH_DIR, default
# /tmp), removed at the end: large files totalling 1 GiB, 20 000 files of
# 4 KiB in 200 folders and one folder of 50 000 files of 1 KiB. Every copy
# goes into a fresh destination and includes flushing it to the disk
# (pressvault-cli run flushes before "Copy complete!"; the others are
# followed by `sync -f`). Each figure is the median of three runs with warm
# caches, the tools taking turns round by round.
#
# Run as root, the sources and the backups are two separate ext4 loop
# volumes, as a backup disk is never the source's filesystem; the first
# table copies across them, the second within the source volume. Without
# root (or with PRESSVAULT_BENCH_SAME_FS=1) only the second table is made,
# in the temporary folder.
set -euo pipefail
BIN=${1:-${PRESSVAULT_BIN_DIR:-build/bin}}
CLI="$BIN/pressvault-cli"
SIM="$BIN/pressvault-sim"
STEPS="$BIN/CopyStepsBench"
for tool in "$CLI" "$SIM" "$STEPS" rsync; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
LARGE_FILES=${PRESSVAULT_BENCH_LARGE_FILES:-4}
LARGE_MIB=${PRESSVAULT_BENCH_LARGE_MIB:-256}
SMALL_FOLDERS=200
SMALL_PER_FOLDER=100
WIDE_FILES=${PRESSVAULT_BENCH_WIDE_FILES:-50000}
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

# Two ext4 volumes on loop devices (mount -o loop frees them on unmount).
volume() {
    local image=$1 size=$2 at=$3
    truncate -s "$size" "$image"
    mkfs.ext4 -q -F "$image"
    mount -o loop "$image" "$at"
    MOUNTS=("$at" "${MOUNTS[@]}")
}
ACROSS=0
if [ "$(id -u)" = 0 ] && [ -z "${PRESSVAULT_BENCH_SAME_FS:-}" ] && command -v mkfs.ext4 >/dev/null; then
    volume "$WORK/source.img" 4G "$C"
    volume "$WORK/backup.img" 4G "$E"
    ACROSS=1
fi

echo "building the data set in $C ..." >&2
mkdir -p "$C/large" "$C/small" "$C/wide"
for i in $(seq 1 "$LARGE_FILES"); do
    head -c $((LARGE_MIB << 20)) /dev/urandom >"$C/large/file$i.bin"
done
python3 - "$C/small" "$SMALL_FOLDERS" "$SMALL_PER_FOLDER" <<'PY'
import os, sys
root, folders, per = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
block = os.urandom(4096)
for f in range(folders):
    d = os.path.join(root, "folder%03d" % f)
    os.mkdir(d)
    for i in range(per):
        with open(os.path.join(d, "file%03d.dat" % i), "wb") as out:
            out.write(block)
PY
python3 - "$C/wide" "$WIDE_FILES" <<'PY'
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
block = os.urandom(1024)
for i in range(count):
    with open(os.path.join(root, "file%05d.dat" % i), "wb") as out:
        out.write(block)
PY
sync -f "$C"

now() { date +%s.%N; }
median() { sort -g | sed -n "$(((ROUNDS + 1) / 2))p"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
warm() { find "$1" -type f -exec cat {} + >/dev/null; }

# time_once SETUP COMMAND: seconds of COMMAND, SETUP run before it.
time_once() {
    eval "$1"
    # The removal of the last round's copy is written out before the clock runs.
    sync -f "$WORK"
    sync -f "$DEST"
    local start end
    start=$(now)
    eval "$2"
    end=$(now)
    awk -v s="$start" -v e="$end" 'BEGIN { print e - s }'
}

# time_rounds SETUP COMMAND...: the median seconds of each COMMAND, one line
# each. The commands take turns round by round, so that a slow moment of the
# shared disk falls on all of them alike.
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
    "$CLI" --simulate "$M" --install-folder "$INST" job write --target "${DEST}FilesBackup" "$C/$1" >/dev/null
}
pv_run() {
    "$CLI" --simulate "$M" --install-folder "$INST" run --new-job --style "$1" 2>/dev/null
}
fresh() { rm -rf "${DEST}FilesBackup" "${DEST}ref"; mkdir -p "${DEST}ref"; }

report() { printf '%-34s %8.3f s   %8.3f s   %6s\n' "$1" "$2" "$3" "$(ratio "$2" "$3")"; }

# table TITLE DEST
table() {
    DEST=$2
    local ref="${DEST}ref"
    echo "$1"
    printf '%-34s %10s   %10s   %6s\n' "" "pressvault" "reference" "ratio"
    for set in large small wide; do
        warm "$C/$set"
        pv_job "$set"
        local -a copies
        mapfile -t copies < <(time_rounds fresh "pv_run copy" \
            "cp -a '$C/$set' '$ref/' && sync -f '$ref'" \
            "rsync -a '$C/$set' '$ref/' && sync -f '$ref'")
        pv=${copies[0]} cp_t=${copies[1]} rs_t=${copies[2]}
        report "$set: Copy vs cp -a" "$pv" "$cp_t"
        report "$set: Copy vs rsync -a" "$pv" "$rs_t"
        # No change: both sides already equal.
        fresh
        pv_run sync
        rsync -a "$C/$set" "$ref/"
        local -a syncs
        mapfile -t syncs < <(time_rounds : "pv_run sync" \
            "rsync -a '$C/$set' '$ref/' && sync -f '$ref'")
        pv=${syncs[0]} rs_t=${syncs[1]}
        report "$set: no-change Sync vs rsync -a" "$pv" "$rs_t"
    done
    fresh
    rm -rf "$ref"
    echo
}

if [ "$ACROSS" = 1 ]; then
    table "across filesystems (source and backup on two ext4 volumes):" "$E"
fi
table "within one filesystem:" "$C"

echo "cost per file of each step (small files, microseconds):"
rm -rf "$WORK/steps"
mkdir -p "$WORK/steps"
"$STEPS" "$C/small" "$WORK/steps" | awk -F'\t' '{ printf "  %-24s %8s\n", $1, $2 }'
