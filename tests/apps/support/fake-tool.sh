#!/bin/sh
# Stands in for a desktop tool (linked under the tool's name): records the
# call in $FAKE_TOOL_LOG as one file of NUL-separated fields (tool, working
# directory, MM_NOTTTY, then the arguments), then answers as the last
# argument asks: "exit-N" exits with N, "signal" is killed by SIGKILL,
# "hold" waits until the file "release" appears in $FAKE_TOOL_LOG (noting
# "released" or "timeout" beside the call); an absolute path that does not
# exist exits with 2, as xdg-open does.
set -u
log="${FAKE_TOOL_LOG:?}"
id="$(date +%s%N)-$$"
last=""
for arg in "$@"; do last="$arg"; done
{
  printf '%s\0' "$(basename "$0")" "$PWD" "${MM_NOTTTY-unset}"
  for arg in "$@"; do printf '%s\0' "$arg"; done
} >"$log/$id.tmp"
mv "$log/$id.tmp" "$log/$id.call"
case "$last" in
  *exit-*)
    code="${last##*exit-}"
    exit "${code%%[!0-9]*}"
    ;;
  *signal*)
    kill -KILL $$
    ;;
  *hold*)
    i=0
    while [ ! -e "$log/release" ]; do
      i=$((i + 1))
      if [ "$i" -gt 400 ]; then
        : >"$log/$id.timeout"
        exit 0
      fi
      sleep 0.05
    done
    : >"$log/$id.released"
    ;;
esac
case "$last" in
  /*) [ -e "$last" ] || exit 2 ;;
esac
exit 0
