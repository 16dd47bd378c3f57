#!/bin/bash
# What follows a run of pressvault-cli watch, on a session bus of its own where
# python-dbusmock plays the desktop's notification service and file manager: a
# notice at the end of the run with its actions, "Open backup folder" chosen on
# it asking the file manager, "Eject disk" detaching the simulated enclosure,
# the settings that switch the notice off and eject after each complete
# backup, and nothing said without a notification service.
set -u
. "$(dirname "$0")/watch_lib.bash"
for tool in dbus-daemon gdbus; do command -v "$tool" >/dev/null || exit 77; done
/usr/bin/python3 -c 'import dbusmock' 2>/dev/null || exit 77

BUS_PID=
MOCK_PID=
FILES_PID=
stop_all() {
    cleanup
    local pid
    for pid in "$FILES_PID" "$MOCK_PID" "$BUS_PID"; do [ -n "$pid" ] && kill "$pid" 2>/dev/null; done
}
trap stop_all EXIT
{ read -r DBUS_SESSION_BUS_ADDRESS; read -r BUS_PID; } < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
[ -n "$DBUS_SESSION_BUS_ADDRESS" ] || exit 77
export DBUS_SESSION_BUS_ADDRESS
NOTICES=$WORK/notifications.log
start_notifications() {
    /usr/bin/python3 -m dbusmock --session -t notification_daemon -l "$NOTICES" &
    MOCK_PID=$!
    gdbus wait --session --timeout 15 org.freedesktop.Notifications || fail "no notification service"
}
notices() {
    local n
    n=$(grep -c '^[0-9.]* Notify ' "$NOTICES" 2>/dev/null)
    echo "${n:-0}"
}
attached() { "$SIM" status "$M" | grep -q '^enclosure 1 .* attached yes'; }
settings() { mkdir -p "$M/config" && printf '[General]\n%s\n' "$@" >"$M/config/pressvault.conf"; }
records() {
    local n
    n=$(end_records "$M/state/runs.tsv" | wc -l)
    echo "${n:-0}"
}
records_at_least() { [ "$(records)" -ge "$1" ]; }
notices_at_least() { [ "$(notices)" -ge "$1" ]; }
# press_and_wait N: presses until the Nth run has ended and its record is
# written, then gives the watcher the moment it takes to act on the record.
press_and_wait() {
    for _ in $(seq 20); do
        "$SIM" press "$M" E >/dev/null
        if wait_for 3 records_at_least "$1"; then
            sleep 0.5
            return 0
        fi
    done
    fail "no run after the presses"
}

make_machine 1
mkdir -p "$WORK/c/docs"
echo "first file" >"$WORK/c/docs/a.txt"
save_job "$WORK/c/docs"

case_name=without_a_notification_service
start_watch
press_and_wait 1
grep -v -P '^Information\tCopy complete!$' "$LOG" && fail "said more: $(cat "$LOG")"

case_name=notice_with_its_actions
start_notifications
printf 'second run!' >"$WORK/c/docs/b.txt"
press_and_wait 2
wait_for 10 notices_at_least 1 || fail "no notice"
notice=$(tr '\n' ' ' <"$NOTICES")
[[ $notice == *'Notify "Pressvault" 0 "pressvault" "Backup complete" "'"$TARGET"* ]] || fail "notice: $notice"
[[ $notice == *'1 file, 11 bytes in '* ]] || fail "figures: $notice"
[[ $notice == *'["open", "Open backup folder", "eject", "Eject disk"]'* ]] || fail "actions: $notice"

case_name=open_folder_from_the_notice
FOLDERS=$WORK/files.log
/usr/bin/python3 -m dbusmock --session -l "$FOLDERS" org.freedesktop.FileManager1 \
    /org/freedesktop/FileManager1 org.freedesktop.FileManager1 &
FILES_PID=$!
gdbus wait --session --timeout 15 org.freedesktop.FileManager1 || fail "no file manager"
gdbus call --session -d org.freedesktop.FileManager1 -o /org/freedesktop/FileManager1 \
    -m org.freedesktop.DBus.Mock.AddMethod '' ShowFolders ass '' '' >/dev/null ||
    fail "the file manager has no ShowFolders"
gdbus call --session -d org.freedesktop.Notifications -o /org/freedesktop/Notifications \
    -m org.freedesktop.DBus.Mock.EmitSignal org.freedesktop.Notifications ActionInvoked us \
    "[<uint32 1>, <'open'>]" >/dev/null || fail "the action was not sent"
shown() { grep -q -F "ShowFolders [\"file://$TARGET\"]" "$FOLDERS" 2>/dev/null; }
wait_for 10 shown || fail "file manager asked: $(cat "$FOLDERS" 2>/dev/null)"
kill "$FILES_PID"
FILES_PID=

case_name=switched_off
settings notifications=false
press_and_wait 3
sleep 0.5
[ "$(notices)" = 1 ] || fail "$(notices) notices"

case_name=eject_from_the_notice
gdbus call --session -d org.freedesktop.Notifications -o /org/freedesktop/Notifications \
    -m org.freedesktop.DBus.Mock.EmitSignal org.freedesktop.Notifications ActionInvoked us \
    "[<uint32 1>, <'eject'>]" >/dev/null || fail "the action was not sent"
wait_for 10 sh -c "! '$SIM' status '$M' | grep -q '^enclosure 1 .* attached yes'" ||
    fail "still attached"
wait_for 5 log_has $'Eject Disk\tThe backup disk (the simulated enclosure 1) is ejected and can be unplugged now.' ||
    fail "messages: $(cat "$LOG")"

case_name=eject_after_each_complete_backup
"$SIM" attach "$M" E >/dev/null
settings ejectAfterCompleteBackup=true
wait_for 10 err_has "backup device present" || true
press_and_wait 4
wait_for 10 sh -c "! '$SIM' status '$M' | grep -q '^enclosure 1 .* attached yes'" ||
    fail "still attached after the complete backup"
[ "$(log_count "Eject Disk")" = 2 ] || fail "messages: $(cat "$LOG")"
stop_watch

[ "$failures" = 0 ]
