#!/usr/bin/env bash
# pressvault-cli: the job round trip, its refusals, the texts listing and the
# drives of a simulated machine.
set -euo pipefail
. "$(dirname "$0")/lib.bash"
CLI="${PRESSVAULT_BIN_DIR:?}/pressvault-cli"
[ -x "$CLI" ] || exit 77
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cli() { "$CLI" --install-folder "$work" "$@"; }

# No job yet.
if cli job show 2>"$work/err"; then fail_now "show without a job succeeded"; fi
[ $? -eq 0 ] || true
grep -q "no job file" "$work/err" || fail_now "missing-job reason: $(cat "$work/err")"

# Written in the order given, shown back the same; job write says what it
# saved and where. Nothing is mounted at /media/e: the target is allowed onto
# the system disk.
s=$work/s
mkdir -p "$s/home/u/Docs" "$s/srv/Ph otos" "$s/home/u/z"
cli job write --allow-system-disk --target "/media/e/Files Backup" "$s/home/u/Docs" "$s/srv/Ph otos" "$s/home/u/z" \
  >"$work/said"
cat >"$work/want" <<OUT
Saved in $work/path.txt: 3 folders into /media/e/Files Backup
  $s/home/u/Docs
  $s/srv/Ph otos
  $s/home/u/z
OUT
diff -u "$work/want" "$work/said" || fail_now "job write said otherwise"
cat >"$work/want" <<OUT
target	/media/e/Files Backup
item	1	$s/home/u/Docs
item	2	$s/srv/Ph otos
item	3	$s/home/u/z
OUT
cli job show >"$work/got"
diff -u "$work/want" "$work/got" || fail_now "job show differs"
[ "$(stat -c %s "$work/path.txt")" -eq $((76 + 2 * 21 + 28 + 2 * (12 + ${#s}) + 28 + 2 * (12 + ${#s}) + 28 + 2 * (9 + ${#s}))) ] ||
  fail_now "job file size $(stat -c %s "$work/path.txt")"

# Refused jobs: exit 2, a reason, the saved job untouched.
cp "$work/path.txt" "$work/before"
long=$(printf '/%.0s' {1..214})
for args in "--target $long /a" "--target /t" "--target /t $(printf '/a %.0s' {1..100})"; do
  # shellcheck disable=SC2086
  if cli job write $args 2>"$work/err"; then fail_now "accepted: $args"; else rc=$?; fi
  [ "$rc" -eq 2 ] || fail_now "exit $rc for: $args"
  [ -s "$work/err" ] || fail_now "no reason for: $args"
  cmp -s "$work/before" "$work/path.txt" || fail_now "job changed by: $args"
done
if cli job write --target /t "$(printf '/a\nb')" 2>/dev/null; then fail_now "line feed accepted"; fi

# Jobs a run could not back up right: exit 2, the reason naming the argument,
# the saved job untouched.
refused() {  # EXPECTED-REASON ARGS...
  local want=$1
  shift
  if cli job write "$@" 2>"$work/err"; then fail_now "accepted: $*"; else rc=$?; fi
  [ "$rc" -eq 2 ] || fail_now "exit $rc for: $*"
  grep -qF -- "$want" "$work/err" || fail_now "reason for: $* was: $(cat "$work/err")"
  cmp -s "$work/before" "$work/path.txt" || fail_now "job changed by: $*"
}
refused 'job not saved: The target is empty.' --target "" /home/u/Docs
refused 'The target "FilesBackup" is not a full path.' --target FilesBackup /home/u/Docs
refused 'The source "Docs" is not a full path.' --target /t /home/u/Pics Docs
refused 'The source "./Docs" is not a full path.' --target /t ./Docs
refused 'job not saved: "/home/u/Docs" and "/srv/docs" would be backed up into one folder of the target, "Docs". Keep only one of them in the job.' \
  --target /t /home/u/Docs /srv/docs
# Typed paths are checked against the disk: a source that is not there, and a
# target inside a source, which every backup would copy into itself.
refused "job not saved: The source \"$s/home/u/Photos\" does not exist." \
  --target /t "$s/home/u/Docs" "$s/home/u/Photos"
refused "job not saved: The target \"$s/home/u/Docs/Backup\" lies inside the source \"$s/home/u/Docs\"." \
  --target "$s/home/u/Docs/Backup" "$s/srv/Ph otos" "$s/home/u/Docs"
# Paths that lead elsewhere than they name: "Docs/." is the target itself,
# "Docs/.." the folder above; a link to a folder would back up as the link.
refused "job not saved: The source \"$s/home/u/Docs/.\" is not a clean full path: it has a \".\" name." \
  --target /t "$s/home/u/Docs/."
refused "job not saved: The target \"/media/e/../t\" is not a clean full path: it has a \"..\" name." \
  --target /media/e/../t "$s/home/u/Docs"
refused "job not saved: The source \"$s//home/u/Docs\" is not a clean full path: it has an empty name (\"//\")." \
  --target /t "$s//home/u/Docs"
ln -s "$s/home/u/Docs" "$s/home/u/DocsLink"
refused "job not saved: The source \"$s/home/u/DocsLink\" is a link to the folder \"$(realpath "$s/home/u/Docs")\". Links are not followed; give that folder instead." \
  --allow-system-disk --target /t "$s/home/u/DocsLink"

# An unreadable item is named.
printf '[\0T\0A\0R\0G\0E\0T\0_\0P\0A\0T\0H\0]\0\n\0[\0 \0000\0]\0 \0#\0/\0t\0\n\0\n\0[\0S\0O\0U\0R\0C\0E\0_\0P\0A\0T\0H\0_\0 \0002\0]\0\n\0[\0 \0001\0]\0 \0#\0/\0a\0#\0 \0[\0 \0001\0]\0\n\0' >"$work/path.txt"
if cli job show >"$work/got" 2>"$work/err"; then fail_now "short job shown whole"; fi
grep -q "item 2" "$work/err" || fail_now "unreadable item not named: $(cat "$work/err")"
grep -q "^item	1	/a$" "$work/got" || fail_now "readable item not shown"

# Texts: the control keys then the message keys; line feeds printed as \n.
printf '[MAIN]\nUI_String=Test\nMsg_String=Test\n' >"$work/Setup.txt"
printf '[Test]\nMSG_COPY_OVER=Done %%s\n' >"$work/Msg_String(U).txt"
cli texts >"$work/texts"
[ "$(wc -l <"$work/texts")" -eq 24 ] || fail_now "texts lines: $(wc -l <"$work/texts")"
[ "$(head -1 "$work/texts")" = "PATH_SETTING	Path Setting" ] || fail_now "first text line"
[ "$(sed -n 9p "$work/texts")" = "COPY_PRGS	Total copy progress: " ] || fail_now "COPY_PRGS line"
[ "$(sed -n 14p "$work/texts")" = "MSG_NO_SELSECT	Please selsect at least one source item." ] ||
  fail_now "first message line"
grep -qx "MSG_COPY_OVER	Done %s" "$work/texts" || fail_now "message from the language file"
grep -qx "MSG_MKDIR_FAIL	" "$work/texts" || fail_now "empty MSG_MKDIR_FAIL"
# A pipe in place of a language file counts as missing; nothing waits on it.
for name in Setup.txt "Msg_String(U).txt"; do
  mv "$work/$name" "$work/$name.kept"
  mkfifo "$work/$name"
  timeout 20 "$CLI" --install-folder "$work" texts >"$work/texts" || fail_now "texts with a pipe as $name"
  rm "$work/$name"
  mv "$work/$name.kept" "$work/$name"
  grep -qx "MSG_COPY_OVER	Copy complete!" "$work/texts" || fail_now "texts with a pipe as $name"
done
# Drives: one line per present drive, in index order.
SIM="${PRESSVAULT_BIN_DIR}/pressvault-sim"
if [ -x "$SIM" ]; then
  "$SIM" init "$work/m" --system-root "$work/root" >/dev/null
  "$SIM" add-drive "$work/m" N --type network --serial 1a2b3c4d --label "Team share" >/dev/null
  "$SIM" add-drive "$work/m" D --type cdrom --root "$work/cd" >/dev/null
  "$CLI" --simulate "$work/m" drives >"$work/drives"
  [ "$(cut -f1 "$work/drives" | tr '\n' ' ')" = "2 3 13 " ] || fail_now "drive indexes: $(cat "$work/drives")"
  grep -qx "13	$work/m/drives/N/	network	Team share	1A2B3C4D" "$work/drives" ||
    fail_now "network drive line: $(cat "$work/drives")"
  grep -qx "3	$work/cd/	cdrom	[^	]*	[0-9A-F]\{8\}\|3	$work/cd/	cdrom	[^	]*	-" "$work/drives" ||
    fail_now "cdrom line: $(cat "$work/drives")"
fi
if "$CLI" --simulate "$work/none" drives 2>/dev/null; then fail_now "missing machine accepted"; fi
echo "ok"
