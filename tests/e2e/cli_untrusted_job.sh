#!/bin/bash
# A job planted by another user is never run: with no ZUB_PATH and no
# ZUB.conf the install folder is the current one, and a run started in a
# folder everybody may write to (as /tmp) refuses its path.txt, naming it and
# why, before anything is copied. As root, a job of another user in a folder
# of root's own is refused too.
set -u
. "$(dirname "$0")/lib.bash"
CLI="${PRESSVAULT_BIN_DIR:?}/pressvault-cli"
[ -x "$CLI" ] || exit 77
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
export HOME=$T/home XDG_STATE_HOME=$T/state XDG_CONFIG_DIRS=$T/no-settings
unset ZUB_PATH PRESSVAULT_SIM
mkdir -p "$HOME" "$T/victim/.ssh" "$T/attacker/keys" "$T/shared" "$T/own"
printf 'the attacker key\n' >"$T/attacker/keys/authorized_keys"
# The job the attacker would plant: Synchronize their folder with the
# victim's .ssh (written here with the cli, then put in place).
"$CLI" --install-folder "$T/attacker" job write --allow-system-disk --target "$T/attacker" \
    "$T/victim/.ssh" >/dev/null 2>&1 || fail_now "job write"
cp "$T/attacker/path.txt" "$T/shared/path.txt"
chmod 1777 "$T/shared"

case_name=world_writable_folder
ERR=$(cd "$T/shared" && "$CLI" run --new-job --style sync 2>&1); RC=$?
[ "$RC" = 1 ] || fail "exit $RC, want 1: $ERR"
grep -qxF "File Not Trusted	The job file $T/shared/path.txt is not used: everybody may write to its folder $T/shared, so another user could have put it there or changed it. Keep it in a folder of your own." <<<"$ERR" ||
    fail "stderr: $ERR"
[ ! -e "$T/victim/.ssh/authorized_keys" ] || fail "the planted job ran"

case_name=another_users_job
if [ "$(id -u)" = 0 ]; then
    cp "$T/attacker/path.txt" "$T/own/path.txt"
    chown 65534 "$T/own/path.txt"
    ERR=$(cd "$T/own" && "$CLI" run --new-job --style sync 2>&1); RC=$?
    [ "$RC" = 1 ] || fail "exit $RC, want 1: $ERR"
    grep -qF "File Not Trusted	The job file $T/own/path.txt is not used: it belongs to another user (uid 65534)" <<<"$ERR" ||
        fail "stderr: $ERR"
    [ ! -e "$T/victim/.ssh/authorized_keys" ] || fail "another user's job ran"
fi
[ "$failures" = 0 ]
