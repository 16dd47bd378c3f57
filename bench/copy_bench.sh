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
# (PRESSVAULT_BENCH_SETS picks some of them, e.g. "small many".)
#
# Every copy goes into a destination on the backup side and includes flushing
# it to the disk (pressvault-cli run flushes before "Copy complete!"; the
# others are followed by `sync -f`). Each figure is the median of three runs
# with warm caches. Rows:
#   Copy vs cp -a, Copy vs rsync -a       into fresh destinations (large, small)
#   no-change Copy vs rsync -a            both backups already equal
#   no-change Sync vs rsync -a            both backups already equal
#   1 % changed, Sync vs rsync -a         every 100th file rewritten before each run (small, many)
#
# The rows are measured with source and backups on one filesystem; as root
# (unless PRESSVAULT_BENCH_CROSS=0) the no-change and 1 % rows are measured
# once more with the source on one ext4 loop volume and the backups on another.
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
CROSS=${PRESSVAULT_BENCH_CROSS:-1}
ROUNDS=3

WORK=$(mktemp -d "${PRESSVAULT_BENCH_DIR:-/tmp}/pressvault-bench-XXXXXX")
MOUNTS=()
cleanup() {
    for point in "${MOUNTS[@]}"; do umount "$point" 2>/dev/null || true; done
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
    esac
}

now() { date +%s.%N; }
median() { sort -g | sed -n "$(((ROUNDS + 1) / 2))p"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
warm() { find "$1" -type f -exec cat {} + >/dev/null; }

# time_cmd SETUP COMMAND: median seconds of COMMAND, SETUP run before each.
time_cmd() {
    local setup=$1 command=$2
    for _ in $(seq "$ROUNDS"); do
        eval "$setup"
        sync -f "$C"
        sync -f "$E"
        local start end
        start=$(now)
        eval "$command"
        end=$(now)
        awk -v s="$start" -v e="$end" 'BEGIN { print e - s }'
    done | median
}

pv_job() {
    "$CLI" --simulate "$M" --install-folder "$INST" job write --target "${E}FilesBackup" "$C/$1" >/dev/null
}
pv_run() {
    "$CLI" --simulate "$M" --install-folder "$INST" run --new-job --style "$1" 2>/dev/null
}
REF="${E}ref"
rsync_run() { rsync -a "$C/$1" "$REF/" && sync -f "$REF"; }
fresh() { rm -rf "${E}FilesBackup" "$REF"; mkdir -p "$REF"; }

# change_one_percent SET: every 100th file gets new contents and a new time.
change_one_percent() {
    find "$C/$1" -type f | sort | awk 'NR % 100 == 1' | while read -r f; do
        head -c "$(stat -c %s "$f")" /dev/urandom >"$f"
    done
}

report() { printf '%-44s %8.3f s   %8.3f s   %6s\n' "$1" "$2" "$3" "$(ratio "$2" "$3")"; }
header() { printf '\n%s\n%-44s %10s   %10s   %6s\n' "$1" "" "pressvault" "reference" "ratio"; }

# rows SET LABEL FRESH_COPIES: the rows of one data set.
rows() {
    local set=$1 label=$2 copies=$3 pv cp_t rs_t
    warm "$C/$set"
    pv_job "$set"
    if [ "$copies" = 1 ] && { [ "$set" = large ] || [ "$set" = small ]; }; then
        pv=$(time_cmd fresh "pv_run copy")
        cp_t=$(time_cmd fresh "cp -a '$C/$set' '$REF/' && sync -f '$REF'")
        rs_t=$(time_cmd fresh "rsync_run $set")
        report "$label$set: Copy vs cp -a" "$pv" "$cp_t"
        report "$label$set: Copy vs rsync -a" "$pv" "$rs_t"
    fi
    # No change: both backups already equal.
    fresh
    pv_run copy >/dev/null
    rsync_run "$set"
    rs_t=$(time_cmd : "rsync_run $set")
    pv=$(time_cmd : "pv_run copy")
    report "$label$set: no-change Copy vs rsync -a" "$pv" "$rs_t"
    pv=$(time_cmd : "pv_run sync")
    report "$label$set: no-change Sync vs rsync -a" "$pv" "$rs_t"
    if [ "$set" = small ] || [ "$set" = many ]; then
        pv=$(time_cmd "change_one_percent $set" "pv_run sync")
        rs_t=$(time_cmd "change_one_percent $set" "rsync_run $set")
        report "$label$set: 1 % changed, Sync vs rsync -a" "$pv" "$rs_t"
    fi
    fresh
}

echo "building the data sets in $WORK ..." >&2
for set in $SETS; do make_set "$set"; done
sync -f "$C"

header "one filesystem"
for set in $SETS; do rows "$set" "" 1; done

echo
echo "cost per file of each step (small files, microseconds):"
if [ -d "$C/small" ]; then
    rm -rf "$WORK/steps"
    mkdir -p "$WORK/steps"
    "$STEPS" "$C/small" "$WORK/steps" | awk -F'\t' '{ printf "  %-24s %8s\n", $1, $2 }'
    rm -rf "$WORK/steps"
fi

# Source and backups on two ext4 loop volumes.
if [ "$CROSS" != 0 ] && [ "$(id -u)" = 0 ] && command -v mkfs.ext4 >/dev/null; then
    echo "building the loop volumes ..." >&2
    rm -rf "${C:?}"/* "${E:?}"/*
    truncate -s 3G "$WORK/source.img"
    truncate -s 6G "$WORK/backup.img"
    mkfs.ext4 -q -N 400000 "$WORK/source.img"
    mkfs.ext4 -q -N 800000 "$WORK/backup.img"
    mount -o loop "$WORK/source.img" "$C" && MOUNTS+=("$C")
    mount -o loop "$WORK/backup.img" "$E" && MOUNTS+=("$E")
    CROSS_SETS=""
    for set in $SETS; do [ "$set" = large ] || CROSS_SETS="$CROSS_SETS $set"; done
    for set in $CROSS_SETS; do make_set "$set"; done
    sync -f "$C"
    header "two ext4 loop volumes"
    for set in $CROSS_SETS; do rows "$set" "cross " 0; done
fi
