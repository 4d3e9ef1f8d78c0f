# Logging of the executable as its switches and variables choose it. The
# line it logs is the content main's error for an unknown process kind,
# which comes after logging is set up.
set -euo pipefail
tmp="$KESTRUNE_TEST_TMP"
unset KESTRUNE_ENABLE_LOGGING KESTRUNE_LOG_FILE
fail() { echo "startup_logging: $*" >&2; exit 1; }

message='Unknown process type "no-such-kind"'

# Runs the executable in the background so that its pid is known; sets rc
# and pid, standard error in $tmp/err.
run() {
  set +e
  "$KESTRUNE_EXE" "$@" >/dev/null 2>"$tmp/err" &
  pid=$!
  wait "$pid"
  rc=$?
  set -e
  [ "$rc" -eq 1 ] || { cat "$tmp/err" >&2; fail "$*: exit $rc, not 1"; }
}

# [PID:MMDD/HHMMSS.uuuuuu:SEVERITY:file(line)] message
check_line() {
  grep -qE "^\[$pid:[0-9]{4}/[0-9]{6}\.[0-9]{6}:ERROR:content_main\.cc\([0-9]+\)\] $message\$" "$1" ||
    { cat "$1" >&2; fail "$2: no log line with pid $pid and timestamp in $1"; }
}

run --enable-logging=stderr --type=no-such-kind
check_line "$tmp/err" "--enable-logging=stderr"

KESTRUNE_ENABLE_LOGGING= run --type=no-such-kind
check_line "$tmp/err" "KESTRUNE_ENABLE_LOGGING="

run --enable-logging=stderr --log-level=3 --type=no-such-kind
[ ! -s "$tmp/err" ] || { cat "$tmp/err" >&2; fail "--log-level=3 still logged an error"; }

# Without enable-logging nothing is written, wherever the file would be.
run --log-file="$tmp/none.log" --type=no-such-kind
[ ! -s "$tmp/err" ] || { cat "$tmp/err" >&2; fail "logged to stderr without --enable-logging"; }
[ ! -e "$tmp/none.log" ] || fail "wrote --log-file without --enable-logging"

# The file name is a path: bytes outside ASCII (here UTF-8 and a lone
# 0xff) name the file as well.
for name in file.log "$(printf 'r\303\251sum\303\251-\377.log')"; do
  run --enable-logging --log-file="$tmp/$name" --type=no-such-kind
  check_line "$tmp/$name" "--enable-logging --log-file=$name"
  [ ! -s "$tmp/err" ] || { cat "$tmp/err" >&2; fail "$name: file logging also wrote to stderr"; }
done

# A log file that cannot be opened is reported; start-up goes on.
run --enable-logging --log-file="$tmp/missing/dir/x.log" --type=no-such-kind
grep -qF "Failed to init logging" "$tmp/err" || { cat "$tmp/err" >&2; fail "no report of the unopenable log file"; }

echo "startup_logging: ok"
