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
#   tree   many small folders: copies of this machine's /usr/share/doc,
#          /usr/include and /usr/share/locale (links among them)
#   links  one file of 100 MiB under ten hard links
# (PRESSVAULT_BENCH_SETS picks some of them, e.g. "small wide"; "many" is
# the slow one.)
#
# Every copy includes flushing its destination to the disk (pressvault-cli
# run flushes before "Copy complete!"; the others are followed by
# `sync -f`), and the removal of the last round's copy is written out before
# the clock starts. Each figure is the median of three runs (PRESSVAULT_BENCH_
# ROUNDS), the tools taking turns round by round, so that a slow moment of
# the shared machine falls on all of them alike. Rows for each set:
#   Copy vs cp -a, Copy vs rsync -a   into fresh destinations (not many)
#   no-change Copy vs rsync -a        both backups already equal
#   no-change Sync vs rsync -a        both backups already equal
#   1 % changed, Sync vs rsync -a     every 100th file rewritten before each
#                                     run (small, many, wide, tree)
#
# Run as root, the sources and the backups are two separate loop volumes, as
# a backup disk is never the source's filesystem: the sources on ext4, the
# backups on each filesystem of PRESSVAULT_BENCH_BACKUP_FS (default ext4;
# e.g. "ext4 xfs btrfs"), one table each. On the first of them come the
# further rows of PRESSVAULT_BENCH_EXTRAS (default all of them):
#   written   bytes written to the backup disk by each no-change run
#   memory    peak memory of a no-change Sync of the largest set
#   parallel  first Copy of small vs 8 cp -a at once and vs tar | tar
#   onecpu    no-change Sync pinned to one CPU
#   busy      no-change runs with a process spinning on each of the four
#             CPUs the run is pinned to
#   cold      caches dropped before every tool: first Copy of small,
#             no-change runs of many and tree
#   exfat     the backup on exFAT (exfat-fuse) when it is installed: first
#             Copy of small vs cp -r -t, no-change runs vs rsync -rt
# A last table works within the source volume (the only one without root,
# or with PRESSVAULT_BENCH_SAME_FS=1; PRESSVAULT_BENCH_WITHIN=0 leaves it out).
set -euo pipefail
BIN=${1:-${PRESSVAULT_BIN_DIR:-build/bin}}
CLI="$BIN/pressvault-cli"
SIM="$BIN/pressvault-sim"
STEPS="$BIN/CopyStepsBench"
for tool in "$CLI" "$SIM" "$STEPS" rsync python3 taskset /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
LARGE_FILES=${PRESSVAULT_BENCH_LARGE_FILES:-4}
LARGE_MIB=${PRESSVAULT_BENCH_LARGE_MIB:-256}
SETS=${PRESSVAULT_BENCH_SETS:-large small many wide tree links}
EXTRAS=${PRESSVAULT_BENCH_EXTRAS:-written memory parallel onecpu busy cold exfat}
BACKUP_FS=${PRESSVAULT_BENCH_BACKUP_FS-ext4}
ROUNDS=${PRESSVAULT_BENCH_ROUNDS:-3}
CPUS=$(nproc)
# The run and the spinning processes share the last four CPUs (or all).
BUSY_CPUS=$(seq -s, $((CPUS > 4 ? CPUS - 4 : 0)) $((CPUS - 1)))
ONE_CPU=$((CPUS - 1))

WORK=$(mktemp -d "${PRESSVAULT_BENCH_DIR:-/tmp}/pressvault-bench-XXXXXX")
MOUNTS=()
LOOPS=()
SPINNERS=()
spin_stop() {
    [ "${#SPINNERS[@]}" = 0 ] && return 0
    kill "${SPINNERS[@]}" 2>/dev/null || true
    wait "${SPINNERS[@]}" 2>/dev/null || true
    SPINNERS=()
}
cleanup() {
    spin_stop
    for m in "${MOUNTS[@]}"; do umount "$m" || umount -l "$m"; done
    for l in "${LOOPS[@]}"; do losetup -d "$l"; done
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

has() { case " $2 " in *" $1 "*) return 0 ;; esac; return 1; }

# volume TYPE IMAGE SIZE AT: a fresh filesystem on a loop device (mount -o
# loop frees it on unmount).
volume() {
    local type=$1 image=$2 size=$3 at=$4
    rm -f "$image"
    truncate -s "$size" "$image"
    case $type in
    ext4) mkfs.ext4 -q -F -N 1000000 "$image" ;;
    xfs) mkfs.xfs -q -f "$image" ;;
    btrfs) mkfs.btrfs -q -f "$image" >/dev/null ;;
    *) echo "unknown filesystem: $type" >&2; exit 1 ;;
    esac
    mount -o loop "$image" "$at"
    MOUNTS=("$at" "${MOUNTS[@]}")
}
unmount() {
    umount "$1"
    local -a kept=()
    for m in "${MOUNTS[@]}"; do [ "$m" = "$1" ] || kept+=("$m"); done
    MOUNTS=("${kept[@]}")
}
ACROSS=0
if [ "$(id -u)" = 0 ] && [ -z "${PRESSVAULT_BENCH_SAME_FS:-}" ] && command -v mkfs.ext4 >/dev/null; then
    # The source volume also takes the last table's backups, so it has room
    # and inodes for every set and two copies of the largest.
    volume ext4 "$WORK/source.img" 10G "$C"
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
    tree)
        mkdir -p "$C/tree"
        for d in /usr/share/doc /usr/include /usr/share/locale; do
            cp -a "$d" "$C/tree/"
        done ;;
    links)
        mkdir -p "$C/links"
        head -c $((100 << 20)) /dev/urandom >"$C/links/link0.bin"
        for i in $(seq 1 9); do ln "$C/links/link0.bin" "$C/links/link$i.bin"; done ;;
    *) echo "unknown set: $1" >&2; exit 1 ;;
    esac
}

now() { date +%s.%N; }
median() { sort -g | sed -n "$(((ROUNDS + 1) / 2))p"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
warm() { find "$1" -type f -exec cat {} + >/dev/null; }
cold() { sync; echo 3 >/proc/sys/vm/drop_caches; }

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

# DEST: the drive root that takes the backups and the references. PIN: a
# taskset prefix for the commands timed, or nothing.
PIN=""
pv_job() {
    "$CLI" --simulate "$M" --install-folder "$INST" job write --target "${DEST}FilesBackup" "${C}$1" >/dev/null
}
pv_run() {
    $PIN "$CLI" --simulate "$M" --install-folder "$INST" run --new-job --style "$1" 2>"$WORK/run.err" ||
        { echo "pressvault-cli run --style $1 failed:" >&2; tail -3 "$WORK/run.err" >&2; }
}
RSYNC_FLAGS=-a
rsync_run() { $PIN rsync $RSYNC_FLAGS "$C/$1" "${DEST}ref/" && sync -f "${DEST}ref"; }
cp_run() { $PIN cp -a "$C/$1" "${DEST}ref/" && sync -f "${DEST}ref"; }
# Eight cp -a at once over the set's folders, and a pipe of two tars: what
# writing several files at once reaches.
cp_parallel() {
    mkdir -p "${DEST}ref/$1"
    find "$C/$1" -mindepth 1 -maxdepth 1 -print0 | xargs -0 -P8 -n4 cp -a -t "${DEST}ref/$1"
    sync -f "${DEST}ref"
}
tar_pipe() { tar -C "$C" -cf - "$1" | tar -C "${DEST}ref" -xf - && sync -f "${DEST}ref"; }
fresh() { rm -rf "${DEST}FilesBackup" "${DEST}ref"; mkdir -p "${DEST}ref"; }
# Both backups equal to the source.
equal() { fresh; pv_run copy >/dev/null; rsync_run "$1"; }

# change_one_percent SET: every 100th file gets new contents and a new time.
change_one_percent() {
    find "$C/$1" -type f | sort | awk 'NR % 100 == 1' | while read -r f; do
        head -c "$(stat -c %s "$f")" /dev/urandom >"$f"
    done
}

report() { printf '%-46s %8.3f s   %8.3f s   %6s\n' "$1" "$2" "$3" "$(ratio "$2" "$3")"; }
header() {
    echo "$1"
    printf '%-46s %10s   %10s   %6s\n' "" "pressvault" "reference" "ratio"
}

# rows SET: every row of one data set.
rows() {
    local set=$1
    local -a t
    warm "$C/$set"
    pv_job "$set"
    if [ "$set" != many ]; then
        mapfile -t t < <(time_rounds fresh "pv_run copy" "cp_run $set" "rsync_run $set")
        report "$set: Copy vs cp -a" "${t[0]}" "${t[1]}"
        report "$set: Copy vs rsync -a" "${t[0]}" "${t[2]}"
    fi
    if [ "$set" = links ]; then
        report_links
        return
    fi
    equal "$set"
    mapfile -t t < <(time_rounds : "pv_run copy" "pv_run sync" "rsync_run $set")
    report "$set: no-change Copy vs rsync -a" "${t[0]}" "${t[2]}"
    report "$set: no-change Sync vs rsync -a" "${t[1]}" "${t[2]}"
    if [ "$set" != large ]; then
        mapfile -t t < <(time_rounds "change_one_percent $set" "pv_run sync" "rsync_run $set")
        report "$set: 1 % changed, Sync vs rsync -a" "${t[0]}" "${t[1]}"
    fi
    if [ -n "$LOOP" ] && has written "$EXTRAS"; then written_rows "$set"; fi
    fresh
}

# The space ten hard links of one file take on the backup.
report_links() {
    fresh
    pv_run copy >/dev/null
    cp_run links
    local pv ref
    pv=$(du -sm "${DEST}FilesBackup" | cut -f1)
    ref=$(du -sm "${DEST}ref" | cut -f1)
    printf '%-46s %8s MiB %8s MiB %6s\n' "links: space on the backup vs cp -a" "$pv" "$ref" \
        "$(ratio "$pv" "$ref")"
    fresh
}

# Sectors written to the backup's loop device while COMMAND runs and its
# writes are flushed.
sectors_written() { awk '{ print $7 }' "/sys/block/$LOOP/stat"; }
bytes_written() {
    sync -f "$DEST"
    local before after
    before=$(sectors_written)
    eval "$1" >/dev/null
    sync -f "$DEST"
    after=$(sectors_written)
    echo $(((after - before) * 512))
}
# The first no-change runs after a copy, and the ones after those: reading
# a folder whose access time is older than its last change writes the
# access time once (relatime).
written_rows() {
    local set=$1 round
    equal "$set"
    for round in first later; do
        printf '%-46s %10s   %10s   (Copy, Sync / rsync -a)\n' \
            "$set: $round no-change runs, bytes written" \
            "$(bytes_written "pv_run copy"), $(bytes_written "pv_run sync")" \
            "$(bytes_written "rsync_run $set")"
    done
}

peak_kib() {
    local out="$WORK/peak"
    $PIN /usr/bin/time -f %M -o "$out" "$@" >/dev/null 2>&1
    cat "$out"
}
memory_rows() {
    local set=many
    has many "$SETS" || set=small
    pv_job "$set"
    equal "$set"
    local pv ref
    pv=$(peak_kib "$CLI" --simulate "$M" --install-folder "$INST" run --new-job --style sync)
    ref=$(peak_kib rsync -a "$C/$set" "${DEST}ref/")
    printf '%-46s %8s KiB %8s KiB %6s\n' "$set: no-change Sync, peak memory vs rsync -a" "$pv" "$ref" \
        "$(ratio "$pv" "$ref")"
    # What any run takes, whatever its size: a job of one empty folder.
    mkdir -p "$C/empty"
    pv_job empty
    pv=$(peak_kib "$CLI" --simulate "$M" --install-folder "$INST" run --new-job --style sync)
    printf '%-46s %8s KiB %8s KiB %6s\n' "empty folder: Sync, peak memory vs rsync -a" "$pv" "$ref" \
        "$(ratio "$pv" "$ref")"
    rmdir "$C/empty"
    fresh
}

parallel_rows() {
    local -a t
    pv_job small
    mapfile -t t < <(time_rounds fresh "pv_run copy" "cp_parallel small" "tar_pipe small")
    report "small: Copy vs 8 cp -a at once" "${t[0]}" "${t[1]}"
    report "small: Copy vs tar | tar" "${t[0]}" "${t[2]}"
    fresh
}

# pinned_rows TITLE SETS...: no-change rows with PIN set by the caller.
pinned_rows() {
    local title=$1 set
    local -a t
    shift
    for set in "$@"; do
        has "$set" "$SETS" || continue
        pv_job "$set"
        equal "$set"
        mapfile -t t < <(time_rounds : "pv_run copy" "pv_run sync" "rsync_run $set")
        report "$title $set: no-change Copy vs rsync -a" "${t[0]}" "${t[2]}"
        report "$title $set: no-change Sync vs rsync -a" "${t[1]}" "${t[2]}"
        fresh
    done
}

onecpu_rows() {
    PIN="taskset -c $ONE_CPU"
    pinned_rows "one CPU," many tree
    PIN=""
}

busy_rows() {
    local cpu
    for cpu in ${BUSY_CPUS//,/ }; do
        taskset -c "$cpu" sh -c 'while :; do :; done' &
        SPINNERS+=($!)
    done
    PIN="taskset -c $BUSY_CPUS"
    pinned_rows "busy," many tree
    PIN=""
    spin_stop
}

cold_rows() {
    local -a t
    local set
    if has small "$SETS"; then
        pv_job small
        mapfile -t t < <(time_rounds "fresh; cold" "pv_run copy" "cp_run small" "rsync_run small")
        report "cold, small: Copy vs cp -a" "${t[0]}" "${t[1]}"
        report "cold, small: Copy vs rsync -a" "${t[0]}" "${t[2]}"
        fresh
    fi
    for set in many tree; do
        has "$set" "$SETS" || continue
        pv_job "$set"
        equal "$set"
        mapfile -t t < <(time_rounds cold "pv_run copy" "pv_run sync" "rsync_run $set")
        report "cold, $set: no-change Copy vs rsync -a" "${t[0]}" "${t[2]}"
        report "cold, $set: no-change Sync vs rsync -a" "${t[1]}" "${t[2]}"
        fresh
    done
}

# The backup on exFAT, which keeps no links, modes or owners: the references
# copy files and times only.
exfat_rows() {
    local -a t
    has small "$SETS" || return 0
    pv_job small
    mapfile -t t < <(time_rounds fresh "pv_run copy" \
        "cp -r -t '${DEST}ref' '$C/small' && sync -f '${DEST}ref'")
    report "exFAT, small: Copy vs cp -r -t" "${t[0]}" "${t[1]}"
    RSYNC_FLAGS=-rt
    equal small
    mapfile -t t < <(time_rounds : "pv_run copy" "pv_run sync" "rsync_run small")
    report "exFAT, small: no-change Copy vs rsync -rt" "${t[0]}" "${t[2]}"
    report "exFAT, small: no-change Sync vs rsync -rt" "${t[1]}" "${t[2]}"
    RSYNC_FLAGS=-a
    fresh
}

# table TITLE DEST [LOOP]
table() {
    DEST=$2
    LOOP=${3:-}
    header "$1"
    for set in $SETS; do rows "$set"; done
    rm -rf "${DEST}ref"
    echo
}

echo "building the data sets in $C ..." >&2
for set in $SETS; do make_set "$set"; done
sync -f "$C"
echo "load before the run: $(cut -d' ' -f1-3 /proc/loadavg)" >&2

if [ "$ACROSS" = 1 ]; then
    first=1
    for fs in $BACKUP_FS; do
        volume "$fs" "$WORK/backup.img" 8G "$E"
        LOOP=$(basename "$(findmnt -n -o SOURCE "$E")")
        table "across filesystems (sources on ext4, backups on $fs):" "$E" "$LOOP"
        if [ "$first" = 1 ]; then
            header "further rows (backups on $fs):"
            for extra in memory parallel onecpu busy cold; do
                if has "$extra" "$EXTRAS"; then "${extra}_rows"; fi
            done
            echo
        fi
        first=0
        unmount "$E"
        rm -f "$WORK/backup.img"
    done
    if has exfat "$EXTRAS" && command -v mount.exfat-fuse >/dev/null && command -v mkfs.exfat >/dev/null; then
        truncate -s 4G "$WORK/exfat.img"
        mkfs.exfat "$WORK/exfat.img" >/dev/null
        # The FUSE driver wants a block device.
        LOOPS=("$(losetup -f --show "$WORK/exfat.img")")
        mount.exfat-fuse "${LOOPS[0]}" "$E" >/dev/null 2>&1
        MOUNTS=("$E" "${MOUNTS[@]}")
        DEST=$E
        header "backups on exFAT (exfat-fuse):"
        exfat_rows
        echo
        unmount "$E"
        losetup -d "${LOOPS[0]}"
        LOOPS=()
        rm -f "$WORK/exfat.img"
    fi
fi
if [ "${PRESSVAULT_BENCH_WITHIN:-1}" != 0 ]; then
    table "within one filesystem:" "$C"
fi
echo "load after the run: $(cut -d' ' -f1-3 /proc/loadavg)" >&2

if [ -d "$C/small" ]; then
    echo "cost per file of each step (small files, microseconds):"
    rm -rf "$WORK/steps"
    mkdir -p "$WORK/steps"
    "$STEPS" "$C/small" "$WORK/steps" | awk -F'\t' '{ printf "  %-24s %8s\n", $1, $2 }'
    rm -rf "$WORK/steps"
fi
