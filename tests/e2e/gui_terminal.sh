#!/usr/bin/env bash
# What the program says on a terminal: --version, --help, the one line when
# there is no desktop session, and the one line on stderr when it starts from
# a terminal with no enclosure attached (and nothing when stderr is no
# terminal). A terminal comes from script(1).
set -euo pipefail
. "$(dirname "$0")/lib.bash"
BIN=${PRESSVAULT_BIN_DIR:?}
command -v script >/dev/null || skip "script(1) is not installed"
export QT_QPA_PLATFORM=offscreen
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT

[ "$("$BIN/pressvault" --version)" = "$("$BIN/pressvault-cli" version)" ] ||
  fail_now "--version differs from pressvault-cli version: $("$BIN/pressvault" --version)"
"$BIN/pressvault" --help | grep -q "^Without an enclosure the program waits in the notification area; --demo shows it with a simulated one.$" ||
  fail_now "--help does not say where the program waits"

# Without a desktop session: one line that says so, and exit 1, not Qt's abort.
rc=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$BIN/pressvault" >"$T/out" 2>"$T/err" || rc=$?
[ "$rc" = 1 ] || fail_now "without a display: exit $rc: $(cat "$T/err")"
[ "$(wc -l <"$T/err")" = 1 ] && grep -q '^pressvault: no desktop session .*pressvault-cli$' "$T/err" ||
  fail_now "without a display it said: $(cat "$T/err")"

export XDG_RUNTIME_DIR=$T/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
export PRESSVAULT_MESSAGE_LOG=$T/messages.log
mkdir -p "$T/c"
"$BIN/pressvault-sim" init "$T/machine" --system-root "$T/c" >/dev/null
RUN=("$BIN/pressvault" --simulate "$T/machine" --install-folder "$T/install")
LINE="no backup enclosure attached; waiting on the task bar"  # offscreen has no notification area

# On a terminal: the line, once.
script -qec "timeout -s INT 4 ${RUN[*]}" /dev/null >"$T/tty.out" || true
[ "$(grep -c "^$LINE" "$T/tty.out" || true)" = 1 ] || fail_now "no notice on the terminal: $(cat "$T/tty.out")"

# Not on a terminal: nothing.
timeout -s INT 4 "${RUN[@]}" 2>"$T/stderr" || true
! grep -q "enclosure" "$T/stderr" || fail_now "a notice without a terminal: $(cat "$T/stderr")"
echo ok
